#include "graphics/placement.h"

#include <algorithm>
#include <numeric>

#include "console/graphics_screen.h"
#include "graphics/sixel.h"
#include "terminal/terminal_codes.h"

namespace guess {

namespace {

// Assumed when the terminal does not tell its size in pixels.
constexpr int GUESSED_CELL_W = 8, GUESSED_CELL_H = 16;

}  // namespace

PicturePlacement place_picture(const GraphicsTarget& target, TerminalSize size) {
  PicturePlacement p;
  const int rows = std::max(1, std::min(AREA_ROWS, size.rows));
  Presenter presenter = target.presenter;
  if (presenter == Presenter::sixel && !sixel_available()) presenter = Presenter::blocks;
  switch (presenter) {
    case Presenter::blocks:
      p.rows = rows;
      p.cols = AREA_COLUMNS;
      return p;
    case Presenter::kitty:
      // The terminal scales each band into its cells; a shorter window gets a
      // narrower picture of the same shape.
      p.rows = rows;
      p.cols = rows == AREA_ROWS ? AREA_COLUMNS : (AREA_COLUMNS * rows + AREA_ROWS / 2) / AREA_ROWS;
      p.col = 1 + (AREA_COLUMNS - p.cols) / 2;
      p.band_rows = 1;
      return p;
    case Presenter::sixel: {
      const int cw = target.cell_width > 0 ? target.cell_width : GUESSED_CELL_W;
      const int ch = target.cell_height > 0 ? target.cell_height : GUESSED_CELL_H;
      // A picture that reaches the last line makes the terminal scroll.
      p.rows = std::max(1, std::min(AREA_ROWS, size.rows - 1));
      p.cols = AREA_COLUMNS;
      p.cell_width = cw;
      p.cell_height = ch;
      p.scale = std::max(1, std::min(p.cols * cw / GRAPHICS_WIDTH, p.rows * ch / GRAPHICS_HEIGHT));
      p.x = std::max(0, (p.cols * cw - GRAPHICS_WIDTH * p.scale) / 2);
      p.y = std::max(0, (p.rows * ch - GRAPHICS_HEIGHT * p.scale) / 2);
      // Bands start on a cell row and span whole sixel rows of six pixels, so
      // that a band never paints into its neighbour.
      p.band_rows = 6 / std::gcd(ch, 6);
      return p;
    }
  }
  return p;
}

int band_count(const PicturePlacement& p) { return p.band_rows > 0 ? (p.rows + p.band_rows - 1) / p.band_rows : 0; }

std::pair<int, int> band_source_rows(const PicturePlacement& p, Presenter presenter, int band) {
  if (presenter == Presenter::kitty) return {GRAPHICS_HEIGHT * band / p.rows, GRAPHICS_HEIGHT * (band + 1) / p.rows};
  const int top = band * p.band_rows * p.cell_height - p.y;
  const int bottom = std::min(p.rows, (band + 1) * p.band_rows) * p.cell_height - p.y;
  const int first = std::clamp(top < 0 ? 0 : top / p.scale, 0, GRAPHICS_HEIGHT);
  const int last = std::clamp(bottom <= 0 ? 0 : (bottom + p.scale - 1) / p.scale, 0, GRAPHICS_HEIGHT);
  return {first, std::max(first, last)};
}

void append_move_to(std::string& out, int row, int col) {
  out += codes::CSI;
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

}  // namespace guess
