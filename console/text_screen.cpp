/*
 * Keeps a 25-row grid of cells in step with a cursor that counts from 1, while the arrays count
 * from 0. Text passes from print_line through print_text to print_char, and line_end moves down or
 * scrolls. Only rows 1-24 scroll; row 25 changes through draw_row_25 or put_cell. Printed and
 * blanked cells take the colour in state_ at that moment.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace guess {

TextScreen::TextScreen() {
  for (auto& row : cells_) row.fill(Cell{});
}

std::string TextScreen::row_text(int row) const {
  std::string s;
  for (const Cell& c : cells_[row - 1]) s.push_back(static_cast<char>(c.ch));
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void TextScreen::clear() {
  const Cell blank{' ', state_.attribute()};
  for (int r = 0; r < WINDOW_LAST_ROW; ++r) cells_[r].fill(blank);
  draw_row_25();
  state_.cursor_row = 1;
  state_.cursor_col = 1;
}

void TextScreen::print_char(std::uint8_t c) {
  // The wrap waits for the next character, so a full row followed by line_end() moves down one
  // row, not two.
  if (state_.cursor_col > TEXT_COLUMNS) line_end();
  put_cell(state_.cursor_row, state_.cursor_col, Cell{c, state_.attribute()});
  ++state_.cursor_col;
}

void TextScreen::line_end() {
  state_.cursor_col = 1;
  if (state_.cursor_row >= WINDOW_LAST_ROW) {
    state_.cursor_row = WINDOW_LAST_ROW;
    scroll_window();
  } else {
    ++state_.cursor_row;
  }
}

void TextScreen::scroll_window() {
  std::move(cells_.begin() + 1, cells_.begin() + WINDOW_LAST_ROW, cells_.begin());
  cells_[WINDOW_LAST_ROW - 1].fill(Cell{' ', state_.attribute()});
  ++window_scrolls_;
}

void TextScreen::print_text(std::string_view t) {
  // At column 71 ten columns are left: ten characters stay, eleven start on the next row. From
  // column 1 a longer text simply wraps.
  const int left = TEXT_COLUMNS - (state_.cursor_col - 1);
  if (static_cast<int>(t.size()) > left && state_.cursor_col > 1) line_end();
  for (char c : t) print_char(static_cast<std::uint8_t>(c));
}

void TextScreen::print_line(std::string_view t) {
  print_text(t);
  line_end();
}

void TextScreen::draw_row_25() {
  auto& row = cells_[TEXT_ROWS - 1];
  const std::uint8_t normal = state_.attribute();
  row.fill(Cell{' ', normal});
  if (!state_.key_line_shown) return;
  // Ten fields of eight columns: the key number, then its (empty) key text
  // shown as a reversed bar so that the line reads as a key legend.
  const std::uint8_t reversed = static_cast<std::uint8_t>(((state_.foreground % 8) << 4) | (state_.background % 8));
  for (int key = 1; key <= 10; ++key) {
    // Key 10 starts at index 72: two digits, the bar in 74-78, and 79 stays blank.
    int col = (key - 1) * 8;
    const std::string number = std::to_string(key);
    for (char c : number) row[col++] = Cell{static_cast<std::uint8_t>(c), normal};
    const int field_end = key * 8 - 1;  // one blank stays between the fields
    while (col < field_end) row[col++] = Cell{' ', reversed};
  }
}

}  // namespace guess
