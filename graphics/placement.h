// Where the picture lands on the terminal: its cells, and for sixel its
// scale and device pixels; the bands it is sent in. Each presenter places
// its own (PresenterKind::place).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "graphics/target.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// The PC's screen as cells: the picture's area at the top left.
inline constexpr int AREA_COLUMNS = 80;
inline constexpr int AREA_ROWS = 25;

struct PicturePlacement {
  int row = 1, col = 1;     // top left cell of the picture's area
  int rows = 0, cols = 0;   // cells of the picture's area
  int scale = 0;            // sixel: whole-number scale of the 320 x 200 pixels
  int x = 0, y = 0;         // sixel: the picture's offset inside the area, device pixels
  int cell_width = 0, cell_height = 0;  // sixel: the cell size used
  int band_rows = 0;        // cells of rows per band (sixel, kitty)
};

// The picture fills the 80 x 25 cell area at the top left, as on the PC, and
// never reaches a row that would make the terminal scroll; as the target's
// presenter places it, a presenter not built in as the fallback.
PicturePlacement place_picture(const GraphicsTarget& target, TerminalSize size);

// The rows of cells the picture takes in a window: all of the area's that
// the window has, at least one.
int picture_rows(TerminalSize size);

// The bands of a placement in bands (kitty, sixel).
int band_count(const PicturePlacement& p);

// One image of a band: the whole band, or (sixel) a run of its cell columns
// where the whole band would be more pixels than one frame may encode.
struct BandPiece {
  int band = 0;
  int first_col = 0, last_col = 0;    // cells [first, last) of the area's columns (sixel)
  int width = 0, height = 0;          // the image's pixels (sixel: device pixels, whole sixel rows)
  int src_x0 = 0, src_x1 = 0;         // the source pixels it shows: [x0, x1) x [y0, y1)
  int src_y0 = 0, src_y1 = 0;
  std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

// The pieces of a placement of one band per cell row, each band one piece
// as wide as the picture: the source rows shared out among the bands.
std::vector<BandPiece> cell_row_pieces(const PicturePlacement& p);

// The cursor to a cell (1-based).
void append_move_to(std::string& out, int row, int col);

}  // namespace guess
