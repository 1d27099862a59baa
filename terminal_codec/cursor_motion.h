// The terminal's cursor moved by control sequences and control characters
// alone: the shortest bytes from one cell to another.
#pragma once
#include <string>

namespace guess {

// A cell of the terminal, rows and columns from 1; row 0: where the cursor
// is, is not known (a full row written, a scroll region set).
struct CursorPlace {
  int row = 0, col = 0;
  bool known() const { return row > 0; }
  friend constexpr bool operator==(CursorPlace, CursorPlace) = default;
};

// The shortest bytes that move the cursor up or down a column from one row
// to another: relative (line feeds going down, where they are shorter) or
// absolute; empty for the same row.
std::string vertical_move(int from_row, int to_row);

// The shortest bytes from `from` to `to` by absolute or relative moves, line
// feed and carriage return; from an unknown place, the absolute move.
std::string cursor_move(CursorPlace from, CursorPlace to);

// The same, appended; from_row 0: the cursor's place is unknown. Never
// scrolls: moving down by line feed stays above the terminal's last row
// when the target does.
void append_cursor_move(std::string& out, int from_row, int from_col, int row, int col);

}  // namespace guess
