// What a screenshot of a terminal window shows: character cells with their
// ink and background, and where a picture sits, at what scale, how closely
// it matches its file and what surrounds it. Pure: images in, findings out.
#pragma once
#include <string>

#include "x11/image.h"

namespace guess::x11 {

// The window's character cells: all of one size, from the top left.
struct CellGrid {
  int cell_width = 0, cell_height = 0;
  int columns = 0, rows = 0;
};
CellGrid grid_of(const Image& window, int columns, int rows);

// What one character cell shows.
struct CellLook {
  Rgb background;      // the cell's commonest colour
  Rgb ink;             // the colour farthest from the background
  int ink_pixels = 0;  // pixels clearly different from the background
  bool blank() const { return ink_pixels == 0; }
};
CellLook look_at(const Image& window, const CellGrid& grid, int row, int col);  // counted from 1
// The same without `inset` pixel rows at the cell's top and bottom, where a
// neighbour's tall glyph (an accent above a capital) may reach in.
CellLook look_inside(const Image& window, const CellGrid& grid, int row, int col, int inset);
bool same_look(const CellLook& a, const CellLook& b);

// Colour families, loose enough for any terminal's palette entries of
// the ANSI colours and for the PC's own values.
bool is_green(Rgb c);
bool is_red(Rgb c);

// How a picture was found in a window.
struct PictureFinding {
  bool found = false;
  double left = 0, top = 0;            // the screen pixel where the picture's top-left corner lies
  double scale_x = 0, scale_y = 0;     // screen pixels per picture pixel
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the picture's whole area on the screen, x1 and y1 past its end
  bool inside_window = false;
  long pixels = 0;         // screen pixels of the picture inside the window
  long mismatched = 0;     // of those, how many differ from the file beyond the tolerance
  long border_pixels = 0;  // window pixels outside the picture
  long border_off = 0;     // of those, how many are not colour register 0's colour
  Rgb worst_border;        // the border colour farthest from register 0
  std::string describe() const;
  // Picture pixels that match, less the border pixels that do not.
  long score() const { return pixels - mismatched - border_off; }
  long allowed_mismatched = 0;  // of those, how many may differ (PictureExpectation::allowed_off)
  bool whole_and_exact() const {
    return found && inside_window && mismatched <= allowed_mismatched && border_off == 0;
  }
};

struct PictureExpectation {
  // The area of the file that one element of the screen may stand for: 1 for
  // pixels shown as pixels, 4 where a character cell's half shows the average
  // of 4 x 4 pixels.
  int footprint = 1;
  int tolerance = 12;        // per channel, for the picture's pixels
  // Where colours are dithered from a palette: the picture judged by the
  // average colour of blocks of this many file pixels square (0: pixel by
  // pixel), each within `tolerance` of the file's.
  int average_block = 0;
  // The share of the picture's pixels that may differ: where a palette's
  // blocks cannot keep a lone bright pixel's average.
  double allowed_off = 0;
  int border_tolerance = 6;  // per channel, for the area around it
  Rgb terminal_background;   // never taken for part of the picture
  // A pixel this far from both colour register 0 and the terminal's own
  // background belongs to the picture's visible content.
  int content_threshold = 16;
};

// Finds the picture by the extent of what differs from colour register 0,
// derives its scale and place from that, and compares every pixel.
PictureFinding find_picture(const Image& window, const IndexedPicture& picture, const PictureExpectation& e);

// The window with every pixel that failed the comparison painted magenta.
Image mark_mismatches(const Image& window, const IndexedPicture& picture, const PictureExpectation& e,
                      const PictureFinding& f);

}  // namespace guess::x11
