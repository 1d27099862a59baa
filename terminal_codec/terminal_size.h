// The terminal's window as the session reads it: cells, and pixels where the
// terminal tells them.
#pragma once
#include <cstddef>
#include <string>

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

// The one-line request for a larger window, clipped to the terminal's width:
// shown by the text and the graphics renderers alike.
inline std::string size_notice(TerminalSize size) {
  std::string s = "Please make the window at least " + std::to_string(MIN_TERMINAL_SIZE.cols) + " x " +
                  std::to_string(MIN_TERMINAL_SIZE.rows) + " (now " + std::to_string(size.cols) + " x " +
                  std::to_string(size.rows) + ").";
  if (size.cols >= 0 && s.size() > static_cast<std::size_t>(size.cols)) s.resize(static_cast<std::size_t>(size.cols));
  return s;
}

}  // namespace guess
