#include "terminal_codec/hand_back.h"

#include <algorithm>
#include <string>

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// A cell shows something: a glyph that is not blank, or a background that is
// not black (the key line's bars).
bool shows_something(Cell c) {
  const bool blank_glyph = c.ch == ' ' || c.ch == 0 || c.ch == 0xFF;
  return !blank_glyph || (c.attr & 0x70) != 0;
}

}  // namespace

int last_shown_row_with_text(const TextScreen& screen, TerminalSize size) {
  if (!fits(size)) return size.rows > 0 && size.cols > 0 ? 1 : 0;
  for (int r = std::min(size.rows, TEXT_ROWS); r >= 1; --r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c)
      if (shows_something(screen.cell(r, c))) return r;
  return 0;
}

std::string hand_back_cursor(const TextScreen& screen, TerminalSize size) {
  int row = last_shown_row_with_text(screen, size) + 1, col = 1;
  const ConsoleState& st = screen.state();
  if (fits(size) && st.cursor_row > row) {
    row = st.cursor_row;
    col = std::clamp(st.cursor_col, 1, TEXT_COLUMNS);
  }
  const int rows = std::max(size.rows, 1);
  if (row > rows) return std::string(codes::CSI) + std::to_string(rows) + ";1H\n";
  return std::string(codes::CSI) + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace guess
