// The 80 x 25 text screen model: cells, cursor, colour and the print rule.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace guess {

inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int WINDOW_LAST_ROW = 24;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(Cell, Cell) = default;
};

struct ConsoleState {
  int cursor_row = 1;  // 1..25
  int cursor_col = 1;  // 1..81; 81: the row is full, the next character goes to the next row
  int foreground = 7;  // 0..31; 16..31 blink
  int background = 0;  // 0..15
  bool key_line_shown = false;

  std::uint8_t attribute() const {
    return static_cast<std::uint8_t>((background % 8) * 16 + (foreground % 16) + (foreground >= 16 ? 128 : 0));
  }
};

class TextScreen {
 public:
  TextScreen();

  ConsoleState& state() { return state_; }
  const ConsoleState& state() const { return state_; }

  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  void put_cell(int row, int col, Cell c) { cells_[row - 1][col - 1] = c; }
  // The characters of a row, blanks at its end dropped (code page 437 bytes).
  std::string row_text(int row) const;

  // Blanks rows 1-24 and row 25 (or draws the key line there) and homes the cursor.
  void clear();
  // Printing one character at the cursor, wrapping at the row end.
  void print_char(std::uint8_t c);
  void line_end();
  void scroll_window();
  // How many times the window (rows 1-24) has scrolled by a row since the
  // screen was made; a renderer compares it between frames.
  std::uint64_t window_scrolls() const { return window_scrolls_; }
  // The print rule: a text that does not fit the rest of the row starts on the next one.
  void print_text(std::string_view t);
  void print_line(std::string_view t);
  // Row 25: the function-key line while key_line_shown is on, blanks otherwise.
  void draw_row_25();

 private:
  std::array<std::array<Cell, TEXT_COLUMNS>, TEXT_ROWS> cells_;
  ConsoleState state_;
  std::uint64_t window_scrolls_ = 0;
};

}  // namespace guess
