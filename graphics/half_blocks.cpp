#include "graphics/half_blocks.h"

#include <algorithm>

#include "console/cp437.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

constexpr int CELL_W = GRAPHICS_WIDTH / AREA_COLUMNS;  // 4 pixels per half-block cell
constexpr int GLYPH = 8;
constexpr char32_t UPPER_HALF_BLOCK = U'\u2580';
// A cursor move forward by fewer cells than this is shorter relative.
constexpr int RELATIVE_MOVE_LIMIT = 10;

// The mean colour of the pixels [x0, x1) x [y0, y1).
Rgb8 average(const GraphicsScreen& s, const RgbPalette& rgb, int x0, int x1, int y0, int y1) {
  int r = 0, g = 0, b = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb8 c = rgb[s.pixel(x, y)];
      r += c.r;
      g += c.g;
      b += c.b;
    }
  const int n = std::max(1, (x1 - x0) * (y1 - y0));
  return {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n)};
}

// Whether the pixels of a text cell still show the character that was printed there.
bool glyph_intact(const GraphicsScreen& s, int row, int col, const GraphicsTextCell& t) {
  const auto& glyph = font8x8()[t.ch];
  for (int gy = 0; gy < GLYPH; ++gy)
    for (int gx = 0; gx < GLYPH; ++gx) {
      const std::uint8_t want = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) ? t.color : 0;
      if (s.pixel((col - 1) * GLYPH + gx, (row - 1) * GLYPH + gy) != want) return false;
    }
  return true;
}

// The picture in `rows` rows of cells: each cell is two halves of the pixel
// rows, a window shorter than the 25 rows of the picture's area getting
// taller halves, so that the whole picture is seen.
void cell_views(const GraphicsScreen& s, const RgbPalette& rgb, ColorSet& colors, int rows, HalfBlocks::Grid& grid) {
  const auto half_top = [rows](int half) { return half * GRAPHICS_HEIGHT / (2 * rows); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < AREA_COLUMNS; ++c) {
      HalfBlocks::Cell& v = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const int x0 = c * CELL_W, x1 = x0 + CELL_W;
      v.fg = colors.dithered(average(s, rgb, x0, x1, half_top(2 * r), half_top(2 * r + 1)), c, 2 * r);
      v.bg = colors.dithered(average(s, rgb, x0, x1, half_top(2 * r + 1), half_top(2 * r + 2)), c, 2 * r + 1);
      v.glyph = v.fg == v.bg ? U' ' : UPPER_HALF_BLOCK;
    }
  // Text of the graphics mode: each 8 x 8 character covers two cells of one
  // row (in a shorter window, of the row its pixels mostly fall in).
  const SgrColor bg = colors.nearest(rgb[0]);
  for (int row = 1; row <= GRAPHICS_TEXT_ROWS; ++row)
    for (int col = 1; col <= GRAPHICS_TEXT_COLUMNS; ++col) {
      const GraphicsTextCell& t = s.text_cell(row, col);
      if (t.ch == 0 || !glyph_intact(s, row, col, t)) continue;
      const int cell_row = ((row - 1) * GLYPH + GLYPH / 2) * rows / GRAPHICS_HEIGHT;
      HalfBlocks::Cell& left = grid[static_cast<std::size_t>(cell_row)][static_cast<std::size_t>(2 * col - 2)];
      HalfBlocks::Cell& right = grid[static_cast<std::size_t>(cell_row)][static_cast<std::size_t>(2 * col - 1)];
      left = HalfBlocks::Cell{t.ch == ' ' ? U' ' : cp437_to_unicode(t.ch), colors.nearest(rgb[t.color]), bg};
      right = HalfBlocks::Cell{U' ', left.fg, bg};
    }
}

}  // namespace

PicturePlacement HalfBlocksPresenter::place(const GraphicsTarget&, TerminalSize size) const {
  PicturePlacement p;
  p.rows = picture_rows(size);
  p.cols = AREA_COLUMNS;
  return p;
}

std::unique_ptr<PictureView> HalfBlocksPresenter::new_view() const { return std::make_unique<HalfBlocks>(); }

void HalfBlocks::draw(const PictureFrame& frame, std::string& out) {
  const int rows = frame.placement.rows;
  const bool full = frame.full;
  Grid now{};
  cell_views(frame.screen, frame.rgb, frame.colors, rows, now);
  SgrColor cur_fg{}, cur_bg{};
  bool fg_known = false, bg_known = false;
  for (int r = 0; r < rows; ++r) {
    int cursor_col = -1;  // where the terminal's cursor stands on this row, -1: unknown
    for (int c = 0; c < AREA_COLUMNS; ++c) {
      const Cell& v = now[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      Cell& shown = shown_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (!full && v == shown) continue;
      if (cursor_col != c) {
        if (cursor_col >= 0 && c - cursor_col < RELATIVE_MOVE_LIMIT) {
          out += codes::CSI;
          out += std::to_string(c - cursor_col);
          out += 'C';
        } else {
          append_move_to(out, r + 1, c + 1);
        }
      }
      // Foreground and background go in one sequence of at most ten parameters.
      std::string sgr;
      if (v.glyph != ' ' && (!fg_known || v.fg != cur_fg)) {
        append_sgr_color(sgr, v.fg, true);
        cur_fg = v.fg;
        fg_known = true;
      }
      if (!bg_known || v.bg != cur_bg) {
        if (!sgr.empty()) sgr += ';';
        append_sgr_color(sgr, v.bg, false);
        cur_bg = v.bg;
        bg_known = true;
      }
      if (!sgr.empty()) {
        out += codes::CSI;
        out += sgr;
        out += 'm';
      }
      append_utf8(out, v.glyph);
      shown = v;
      cursor_col = c + 1;
    }
  }
}

}  // namespace guess
