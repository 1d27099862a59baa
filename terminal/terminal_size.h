// The terminal's window as the session reads it: cells, and pixels where the
// terminal tells them.
#pragma once
#include "console/text_screen.h"

namespace guess {

struct TerminalSize {
  int rows = TEXT_ROWS;
  int cols = TEXT_COLUMNS;
  int pixel_width = 0, pixel_height = 0;  // of the whole window; 0: the terminal does not tell
  friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

// The smallest terminal that shows the game (row 25 is only the key line).
inline constexpr TerminalSize MIN_TERMINAL_SIZE{WINDOW_LAST_ROW, TEXT_COLUMNS};

constexpr bool fits(TerminalSize s) { return s.rows >= MIN_TERMINAL_SIZE.rows && s.cols >= MIN_TERMINAL_SIZE.cols; }

}  // namespace guess
