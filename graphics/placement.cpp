/*
 * Turns a window size into the cells the picture covers and the bands it is sent in, and writes
 * the cursor moves that reach them.
 */
#include "graphics/placement.h"

#include <algorithm>

#include "console/graphics_screen.h"
#include "graphics/presenter.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

PicturePlacement place_picture(const GraphicsTarget& target, TerminalSize size) {
  const GraphicsTarget drawn = built_in(target);
  return presenter_kind(drawn.presenter).place(drawn, size);
}

int picture_rows(TerminalSize size) { return std::max(1, std::min(AREA_ROWS, size.rows)); }

// Rounds up: 25 rows in bands of 3 make 9 bands.
int band_count(const PicturePlacement& p) { return p.band_rows > 0 ? (p.rows + p.band_rows - 1) / p.band_rows : 0; }

std::vector<BandPiece> cell_row_pieces(const PicturePlacement& p) {
  std::vector<BandPiece> pieces;
  for (int b = 0; b < band_count(p); ++b) {
    // Bands meet exactly, so uneven shares lose no source row: with 24 rows, band 1 takes [8, 16)
    // and band 2 [16, 25).
    const int first = GRAPHICS_HEIGHT * b / p.rows, last = GRAPHICS_HEIGHT * (b + 1) / p.rows;
    pieces.push_back(BandPiece{b, 0, p.cols, GRAPHICS_WIDTH, last - first, 0, GRAPHICS_WIDTH, first, last});
  }
  return pieces;
}

void append_move_to(std::string& out, int row, int col) {
  out += codes::CSI;
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

}  // namespace guess
