#include "graphics/placement.h"

#include <algorithm>
#include <numeric>

#include "console/graphics_screen.h"
#include "graphics/sixel.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

constexpr int SIXEL_ROW_PIXELS = 6;  // pixel rows one sixel row paints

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
      p.band_rows = SIXEL_ROW_PIXELS / std::gcd(ch, SIXEL_ROW_PIXELS);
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

std::vector<BandPiece> band_pieces(const PicturePlacement& p, Presenter presenter, std::size_t max_pixels) {
  std::vector<BandPiece> pieces;
  for (int b = 0; b < band_count(p); ++b) {
    const auto [first, last] = band_source_rows(p, presenter, b);
    if (presenter == Presenter::kitty) {
      // A band of 320 pixels by a few rows: never near a frame's budget.
      pieces.push_back(BandPiece{b, 0, p.cols, GRAPHICS_WIDTH, last - first, 0, GRAPHICS_WIDTH, first, last});
      continue;
    }
    const int cell_rows = std::min(p.band_rows, p.rows - b * p.band_rows);
    const int height = cell_rows * p.cell_height / SIXEL_ROW_PIXELS * SIXEL_ROW_PIXELS;  // whole sixel rows only
    const std::size_t column_pixels = static_cast<std::size_t>(std::max(1, height)) * static_cast<std::size_t>(p.cell_width);
    const int step = static_cast<int>(std::clamp<std::size_t>(max_pixels / column_pixels, 1, static_cast<std::size_t>(p.cols)));
    for (int c = 0; c < p.cols; c += step) {
      const int end = std::min(p.cols, c + step);
      const int x0 = c * p.cell_width - p.x, x1 = end * p.cell_width - p.x;
      const int sx0 = std::clamp(x0 < 0 ? 0 : x0 / p.scale, 0, GRAPHICS_WIDTH);
      const int sx1 = std::clamp(x1 <= 0 ? 0 : (x1 + p.scale - 1) / p.scale, 0, GRAPHICS_WIDTH);
      pieces.push_back(BandPiece{b, c, end, (end - c) * p.cell_width, height, sx0, std::max(sx0, sx1), first, last});
    }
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
