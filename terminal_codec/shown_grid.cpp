/*
 * Keeps the record of the terminal's cells in step with erases and scrolls, and decides which
 * cells already match. Unknown cells never match, so they are drawn again.
 */
#include "terminal_codec/shown_grid.h"

#include <algorithm>

#include "terminal_codec/text_attributes.h"

namespace guess {

void ShownGrid::erased(int r1, int c1, int r2, int c2, bool erase_fills_background, int pen) {
  const ShownCell blank = erase_fills_background
                              ? ShownCell{' ', static_cast<std::uint8_t>(pen == UNKNOWN_PEN ? 0x07 : pen),
                                          ShownCell::Kind::erased}
                              : ShownCell{' ', 0x07, ShownCell::Kind::unknown};
  for (int r = r1; r <= r2; ++r)
    for (int c = (r == r1 ? c1 : 1); c <= (r == r2 ? c2 : TEXT_COLUMNS); ++c) at(r, c) = blank;
}

void ShownGrid::scrolled(int n, int window_rows, bool erase_fills_background, int pen) {
  // n runs from 1 to window_rows: with n = 2 of 24, row 3 lands in row 1, and rows 23 and 24 are
  // then erased.
  std::move(rows_.begin() + n, rows_.begin() + window_rows, rows_.begin());
  erased(window_rows - n + 1, 1, window_rows, TEXT_COLUMNS, erase_fills_background, pen);
}

bool ShownGrid::looks_right(const Cell& want, const ShownCell& shown, bool under_cursor) {
  using Kind = ShownCell::Kind;
  if (shown.kind == Kind::unknown) return false;
  // Under a visible cursor the foreground may show (the cursor's colour).
  if (is_blank(want.ch) && !under_cursor) {
    // A pen of 0x1E leaves a blank that suits 0x17 but not the blinking 0x97.
    if (shown.kind == Kind::erased) return blank_look(want.attr) == background_of(shown.attr) << 4;  // erased: no blink
    return is_blank(shown.ch) && blank_look(shown.attr) == blank_look(want.attr);
  }
  // Blanks under the cursor come here too: an erased one fails, its foreground being unknown.
  return shown.kind == Kind::exact && (shown.ch == want.ch || (is_blank(shown.ch) && is_blank(want.ch))) &&
         shown.attr == want.attr;
}

}  // namespace guess
