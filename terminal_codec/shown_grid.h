// What the terminal shows of the text screen, cell by cell, as far as the
// renderer knows, and whether a cell already looks as the screen's does.
#pragma once
#include <array>
#include <cstdint>

#include "console/text_screen.h"

namespace guess {

// What the terminal shows in a cell.
struct ShownCell {
  enum class Kind : std::uint8_t {
    exact,    // the glyph in the attribute
    erased,   // a blank in the attribute's background; its foreground unknown
    unknown,  // the terminal's own colours or nothing known
  };
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  Kind kind = Kind::unknown;
};

constexpr bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }  // 0 shows as a blank
// What shows of a blank: its background, and its blink (some terminals show
// blink in the background); its foreground does not.
constexpr int blank_look(int attr) { return attr & 0xF0; }

class ShownGrid {
 public:
  using Row = std::array<ShownCell, TEXT_COLUMNS>;

  // Rows and columns from 1.
  const ShownCell& at(int row, int col) const { return rows_[row - 1][col - 1]; }
  ShownCell& at(int row, int col) { return rows_[row - 1][col - 1]; }
  const Row& row(int r) const { return rows_[r - 1]; }
  Row& row(int r) { return rows_[r - 1]; }

  // A glyph written in the attribute the terminal draws with.
  void written(int row, int col, std::uint8_t ch, int pen) {
    at(row, col) = ShownCell{ch, static_cast<std::uint8_t>(pen), ShownCell::Kind::exact};
  }
  // What an erase leaves from (r1, c1) to (r2, c2), row by row: blanks in
  // the pen's background where the erase fills with it, else unknown.
  void erased(int r1, int c1, int r2, int c2, bool erase_fills_background, int pen);
  // The window's rows 1 to `window_rows` moved up by n, as line feeds at
  // the bottom of its scroll region move them; the rows that come in at the
  // bottom as an erase leaves them.
  void scrolled(int n, int window_rows, bool erase_fills_background, int pen);

  // Whether the cell shown looks like the screen's `want`; `under_cursor`:
  // the visible cursor stands on it, and then a blank's foreground shows.
  static bool looks_right(const Cell& want, const ShownCell& shown, bool under_cursor);

 private:
  std::array<Row, TEXT_ROWS> rows_{};
};

}  // namespace guess
