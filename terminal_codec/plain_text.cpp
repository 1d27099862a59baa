#include "terminal_codec/plain_text.h"

#include "console/cp437.h"

namespace guess {

namespace {

// `ch(row, col)` gives the code page 437 byte of a cell; 0 is a cell nothing was drawn in.
template <typename CharAt>
std::string grid_text(int rows, int cols, CharAt ch) {
  std::string out;
  std::size_t kept = 0;  // the length of out up to its last row that is not empty
  for (int r = 1; r <= rows; ++r) {
    int last = 0;
    for (int c = 1; c <= cols; ++c) {
      const std::uint8_t b = ch(r, c);
      if (b != ' ' && b != 0) last = c;
    }
    for (int c = 1; c <= last; ++c) append_cp437_glyph(out, ch(r, c));  // 0 shows as a blank
    out += '\n';
    if (last > 0) kept = out.size();
  }
  out.resize(kept);
  return out;
}

}  // namespace

std::string plain_text(const TextScreen& screen) {
  return grid_text(TEXT_ROWS, TEXT_COLUMNS, [&](int r, int c) { return screen.cell(r, c).ch; });
}

std::string plain_text(const GraphicsScreen& screen) {
  return grid_text(GRAPHICS_TEXT_ROWS, GRAPHICS_TEXT_COLUMNS, [&](int r, int c) { return screen.text_cell(r, c).ch; });
}

}  // namespace guess
