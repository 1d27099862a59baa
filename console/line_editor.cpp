/*
 * Turns keys into edits of one line held in memory, and paints that line onto the text screen. A
 * key goes to feed(), which looks it up in one table and either runs the edit found there, types a
 * character or asks for a beep; the result tells the caller whether to go on, stop or break off.
 * The editor's state is the text, a cursor index from 0 to the text's length, and the insert flag.
 * The view shares none of it: the caller passes text and position to show() after a key, and the
 * view remembers only where the line begins and how much it drew last.
 */
#include "console/line_editor.h"

#include <algorithm>

namespace guess {

namespace {

bool is_word_char(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Refuses a key without ending the line: the action stays "more", so the caller goes on reading
// keys.
constexpr EditResult BEEP{EditAction::more, true, false};

constexpr Key ch(std::uint8_t c) { return Key::character(c); }
constexpr Key ext(std::uint8_t s) { return Key::extended(s); }

constexpr bool KEEPS = true, LEAVES = false;

// The first matching row decides what a key does. The order counts as well: EDIT_KEYS is cut from
// the front of this table, up to the first row of Edit::type.
constexpr EditKey KEYS[] = {
    {ext(scan::LEFT), Edit::left, LEAVES, "Left"},
    {ch(29), Edit::left, LEAVES, "Ctrl+]"},
    {ext(scan::RIGHT), Edit::right, LEAVES, "Right"},
    {ch(28), Edit::right, LEAVES, "Ctrl+\\"},
    {ext(scan::HOME), Edit::home, LEAVES, "Home"},
    {ch(11), Edit::home, LEAVES, "Ctrl+K"},
    {ext(scan::END), Edit::end, LEAVES, "End"},
    {ch(14), Edit::end, LEAVES, "Ctrl+N"},
    {ext(scan::CTRL_LEFT), Edit::word_left, LEAVES, "Ctrl+Left"},
    {ch(2), Edit::word_left, LEAVES, "Ctrl+B"},
    {ext(scan::CTRL_RIGHT), Edit::word_right, LEAVES, "Ctrl+Right"},
    {ch(6), Edit::word_right, LEAVES, "Ctrl+F"},
    {ch(8), Edit::backspace, KEEPS, "Backspace"},
    {ext(scan::DELETE), Edit::delete_char, KEEPS, "Delete"},
    {ext(scan::CTRL_END), Edit::erase_to_end, LEAVES, "Ctrl+End"},
    {ch(5), Edit::erase_to_end, LEAVES, "Ctrl+E"},
    {ch(27), Edit::erase_line, LEAVES, "Esc"},
    {ch(21), Edit::erase_line, LEAVES, "Ctrl+U"},
    {ch(9), Edit::tab, KEEPS, "Tab"},
    {ext(scan::INSERT), Edit::toggle_insert, KEEPS, "Insert"},
    {ch(18), Edit::toggle_insert, KEEPS, "Ctrl+R"},
    {ch(20), Edit::key_line, KEEPS, "Ctrl+T"},
    {ch(10), Edit::nothing, LEAVES, "Ctrl+J"},
    {ch(13), Edit::enter, LEAVES, "Enter"},
    {ch(3), Edit::break_key, LEAVES, "Ctrl+C"},
    {ext(scan::CTRL_BREAK), Edit::break_key, LEAVES, "Ctrl+Break"},
    // The control characters typed into the line like any character (their
    // glyphs show). The last rows: EDIT_KEYS, the keys that edit, leaves them out.
    {ch(1), Edit::type, KEEPS, "Ctrl+A"},
    {ch(4), Edit::type, KEEPS, "Ctrl+D"},
    {ch(15), Edit::type, KEEPS, "Ctrl+O"},
    {ch(16), Edit::type, KEEPS, "Ctrl+P"},
    {ch(17), Edit::type, KEEPS, "Ctrl+Q"},
    {ch(19), Edit::type, KEEPS, "Ctrl+S"},
    {ch(22), Edit::type, KEEPS, "Ctrl+V"},
    {ch(23), Edit::type, KEEPS, "Ctrl+W"},
    {ch(24), Edit::type, KEEPS, "Ctrl+X"},
    {ch(25), Edit::type, KEEPS, "Ctrl+Y"},
    {ch(26), Edit::type, KEEPS, "Ctrl+Z"},
};

constexpr std::size_t editing_rows() {
  std::size_t n = 0;
  while (n < std::size(KEYS) && KEYS[n].edit != Edit::type) ++n;
  return n;
}

// A typed row further up would end EDIT_KEYS there and hide the editing rows behind it, although
// feed() would still obey them.
constexpr bool typed_rows_last() {
  for (std::size_t i = editing_rows(); i < std::size(KEYS); ++i)
    if (KEYS[i].edit != Edit::type) return false;
  return true;
}
static_assert(typed_rows_last(), "the typed control characters stand last in the editing key table");

// find_key() stops at the first match, so a second row for the same key would never take effect.
constexpr bool each_key_once() {
  for (std::size_t i = 0; i < std::size(KEYS); ++i)
    for (std::size_t j = i + 1; j < std::size(KEYS); ++j)
      if (KEYS[i].key == KEYS[j].key) return false;
  return true;
}
static_assert(each_key_once(), "a key stands twice in the editing key table");

// Null means the key has no row, which is the normal case for printable characters. The comparison
// covers both character and scan code, so character 27 (Esc) and an extended key with scan code 27
// stay apart.
const EditKey* find_key(Key key) {
  for (const EditKey& k : KEYS)
    if (k.key == key) return &k;
  return nullptr;
}

// F11 and F12 are tested singly because their codes, 133 and 134, do not follow F10's 68. Only the
// plain codes count: Shift+F1 (84) is not among them and beeps in feed().
bool is_function_key(std::uint8_t s) { return (s >= scan::F1 && s <= scan::F10) || s == scan::F11 || s == scan::F12; }

}  // namespace

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to this file.
const std::span<const EditKey> EDIT_KEYS{KEYS, editing_rows()};

// The switch has no default, so a compiler can warn when a new Edit lacks its text; the empty
// string is left for values outside the enumeration.
std::string_view describe(Edit edit) {
  switch (edit) {
    case Edit::left: return "one character left";
    case Edit::right: return "one character right (at the end: types a blank)";
    case Edit::home: return "to the start of the line";
    case Edit::end: return "to the end of the line";
    case Edit::word_left: return "to the start of the word before";
    case Edit::word_right: return "to the start of the next word";
    case Edit::backspace: return "erases the character before the cursor";
    case Edit::delete_char: return "erases the character under the cursor";
    case Edit::erase_to_end: return "erases to the end of the line";
    case Edit::erase_line: return "erases the whole line";
    case Edit::tab: return "blanks to the next multiple of eight";
    case Edit::toggle_insert: return "switches between overwrite and insert";
    case Edit::key_line: return "shows or hides the function-key line on row 25";
    case Edit::enter: return "ends the line";
    case Edit::break_key: return "breaks off the program";
    case Edit::nothing: return "nothing";
    case Edit::type: return "types its character";
  }
  return "";
}

EditResult LineEditor::feed(Key key) {
  const EditKey* k = find_key(key);
  if (k && k->edit != Edit::type) {
    if (!k->keeps_insert) insert_ = false;
    return apply(k->edit);
  }
  if (key.is_extended()) return is_function_key(key.scan) ? EditResult{} : BEEP;
  // A control character gets here with a row only if that row is Edit::type, so a non-null k lets
  // it through although it is below 32.
  if (key.ch >= 32 || k) return type_char(key.ch) ? EditResult{} : BEEP;
  return BEEP;  // Ctrl+G, Ctrl+L and the rest
}

// Overwriting in the middle works even on a full line, since the length stays the same. At the end
// both modes append, and there, as with any insertion, the limit of 255 applies.
bool LineEditor::type_char(std::uint8_t c) {
  const char ch = static_cast<char>(c);
  const int length = static_cast<int>(line_.size());
  if (!insert_ && pos_ < length) {
    line_[pos_++] = ch;
    return true;
  }
  if (length >= INPUT_MAX_LENGTH) return false;
  line_.insert(line_.begin() + pos_, ch);
  ++pos_;
  return true;
}

EditResult LineEditor::apply(Edit edit) {
  const int length = static_cast<int>(line_.size());
  switch (edit) {
    case Edit::left:
      if (pos_ > 0) --pos_;
      return {};
    case Edit::right:
      if (pos_ < length) {
        ++pos_;
        return {};
      }
      return type_char(' ') ? EditResult{} : BEEP;  // as if the space bar had been typed
    case Edit::home:
      pos_ = 0;
      return {};
    case Edit::end:
      pos_ = length;
      return {};
    case Edit::word_left:
      word_left();
      return {};
    case Edit::word_right:
      word_right();
      return {};
    case Edit::backspace:
      backspace();
      return {};
    case Edit::delete_char:
      erase_under_cursor();
      return {};
    case Edit::erase_to_end:
      // Needs pos_ no greater than the length, or std::string::erase throws; at the end of the
      // line it removes nothing.
      line_.erase(static_cast<std::size_t>(pos_));
      return {};
    case Edit::erase_line:
      line_.clear();
      pos_ = 0;
      return {};
    case Edit::tab:
      // From position 5 this types 3 blanks, from position 8 a full 8. They follow the current
      // mode, so in overwrite mode they replace characters. If the line fills up on the way, the
      // blanks already typed stay.
      for (int blanks = 8 - pos_ % 8; blanks > 0; --blanks)
        if (!type_char(' ')) return BEEP;
      return {};
    case Edit::toggle_insert:
      insert_ = !insert_;
      return {};
    case Edit::key_line:
      return {EditAction::more, false, true};
    case Edit::enter:
      return {EditAction::enter, false, false};
    case Edit::break_key:
      return {EditAction::break_key, false, false};
    case Edit::nothing:
    case Edit::type:  // typed by feed(), which has the character
      return {};
  }
  return {};
}

// Skips separators first, then the word itself: in "ab, cd" with the cursor on "c" (4) it passes
// the blank and the comma to 2, then "ab" to 0.
void LineEditor::word_left() {
  while (pos_ > 0 && !is_word_char(line_[pos_ - 1])) --pos_;
  while (pos_ > 0 && is_word_char(line_[pos_ - 1])) --pos_;
}

// The mirror order, word first and then separators: in "ab, cd" it goes from 0 to 2 and on to 4,
// the "c". Without a further word it stops at the end of the line.
void LineEditor::word_right() {
  const int length = static_cast<int>(line_.size());
  while (pos_ < length && is_word_char(line_[pos_])) ++pos_;
  while (pos_ < length && !is_word_char(line_[pos_])) ++pos_;
}

void LineEditor::backspace() {
  if (pos_ > 0) {
    line_.erase(static_cast<std::size_t>(--pos_), 1);
  } else if (!line_.empty()) {
    line_.erase(0, 1);  // at the start: the character under the cursor
  }
}

void LineEditor::erase_under_cursor() {
  if (pos_ < static_cast<int>(line_.size())) line_.erase(static_cast<std::size_t>(pos_), 1);
}

// The cursor is read once, here, so the view must be made before anything moves the cursor away
// from where the line begins.
LineView::LineView(TextScreen& screen)
    : screen_(screen), start_row_(screen.state().cursor_row), start_col_(screen.state().cursor_col) {}

// Counts cells from column 1 of the start row. Begun in column 11, index 70 gives 80: the next
// row, column 1. A start column of 81 puts index 0 there too.
LineView::Place LineView::place_of(int index) const {
  const int linear = start_col_ - 1 + index;
  return {start_row_ + linear / TEXT_COLUMNS, linear % TEXT_COLUMNS + 1};
}

// Begun in column 11, a line of 70 characters has its end cursor at column 81 of the start row,
// not on the next one. The test for linear > 0 keeps an empty line begun in column 1 from landing
// a row too high.
LineView::Place LineView::cursor_place(int index, int length) const {
  // Behind the last character of a full row the cursor waits in column 81,
  // as it does after printing: the wrap comes with the next character.
  const int linear = start_col_ - 1 + index;
  if (index == length && linear > 0 && linear % TEXT_COLUMNS == 0) return {start_row_ + linear / TEXT_COLUMNS - 1, 81};
  return place_of(index);
}

void LineView::show(const std::string& line, int position) {
  const int length = static_cast<int>(line.size());
  int last_row = cursor_place(position, length).row;
  if (length > 0) last_row = std::max(last_row, place_of(length - 1).row);
  // A line begun inside the window scrolls it; one begun on row 25 (outside
  // the window) is clipped there.
  if (start_row_ <= WINDOW_LAST_ROW) {
    for (; last_row > WINDOW_LAST_ROW; --last_row) {
      screen_.scroll_window();
      // The start moves up with the scrolled text, so the places computed below, and in later
      // calls, still match the screen.
      --start_row_;
    }
  }
  const std::uint8_t attr = screen_.state().attribute();
  // Covers the longer of the old and new text: after 10 characters shrink to 7, cells 7 to 9 are
  // overwritten with blanks.
  const int drawn = std::max(length, shown_length_);
  for (int i = 0; i < drawn; ++i) {
    const Place p = place_of(i);
    if (p.row < 1 || p.row > TEXT_ROWS) continue;
    const std::uint8_t ch = i < length ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{' '};
    screen_.put_cell(p.row, p.col, Cell{ch, attr});
  }
  shown_length_ = length;
  Place c = cursor_place(position, length);
  if (c.row > TEXT_ROWS) c = {TEXT_ROWS, 81};
  screen_.state().cursor_row = c.row;
  screen_.state().cursor_col = c.col;
}

}  // namespace guess
