#include "console/line_editor.h"

#include <algorithm>

namespace guess {

namespace {

// Control characters that are typed into the line like any character:
// Ctrl+A, Ctrl+D, Ctrl+O, Ctrl+P, Ctrl+Q, Ctrl+S, Ctrl+V to Ctrl+Z.
bool is_typed_control(std::uint8_t c) {
  return c == 1 || c == 4 || c == 15 || c == 16 || c == 17 || c == 19 || (c >= 22 && c <= 26);
}

bool is_word_char(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::uint8_t CTRL_B = 2, CTRL_C = 3, CTRL_E = 5, CTRL_F = 6, BACKSPACE = 8, TAB = 9, CTRL_J = 10,
                       CTRL_K = 11, ENTER = 13, CTRL_N = 14, CTRL_R = 18, CTRL_T = 20, CTRL_U = 21, ESC = 27,
                       CTRL_BACKSLASH = 28, CTRL_BRACKET = 29;

constexpr EditResult BEEP{EditAction::more, true, false};

}  // namespace

EditResult LineEditor::feed(Key key) {
  if (key.is_extended()) return extended_key(key.scan);
  if (key.ch >= 32 || is_typed_control(key.ch)) return type_char(key.ch) ? EditResult{} : BEEP;
  return control_key(key.ch);
}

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

EditResult LineEditor::control_key(std::uint8_t c) {
  switch (c) {
    case ENTER:
      insert_ = false;
      return {EditAction::enter, false, false};
    case CTRL_C:
      insert_ = false;
      return {EditAction::break_key, false, false};
    case BACKSPACE:
      backspace();
      return {};
    case TAB: {
      const int blanks = 8 - pos_ % 8;
      for (int i = 0; i < blanks; ++i) {
        if (!type_char(' ')) return BEEP;
      }
      return {};
    }
    case CTRL_J:
      insert_ = false;
      return {};
    case CTRL_BRACKET:
      return extended_key(scan::LEFT);
    case CTRL_BACKSLASH:
      return extended_key(scan::RIGHT);
    case CTRL_K:
      return extended_key(scan::HOME);
    case CTRL_N:
      return extended_key(scan::END);
    case CTRL_B:
      return extended_key(scan::CTRL_LEFT);
    case CTRL_F:
      return extended_key(scan::CTRL_RIGHT);
    case CTRL_E:
      return extended_key(scan::CTRL_END);
    case ESC:
    case CTRL_U:
      insert_ = false;
      line_.clear();
      pos_ = 0;
      return {};
    case CTRL_R:
      return extended_key(scan::INSERT);
    case CTRL_T:
      return {EditAction::more, false, true};
    default:
      return BEEP;  // Ctrl+G, Ctrl+L and the rest
  }
}

EditResult LineEditor::extended_key(std::uint8_t s) {
  const int length = static_cast<int>(line_.size());
  switch (s) {
    case scan::LEFT:
      insert_ = false;
      if (pos_ > 0) --pos_;
      return {};
    case scan::RIGHT:
      insert_ = false;
      if (pos_ < length) {
        ++pos_;
        return {};
      }
      return type_char(' ') ? EditResult{} : BEEP;  // as if the space bar had been typed
    case scan::HOME:
      insert_ = false;
      pos_ = 0;
      return {};
    case scan::END:
      insert_ = false;
      pos_ = length;
      return {};
    case scan::CTRL_LEFT:
      insert_ = false;
      word_left();
      return {};
    case scan::CTRL_RIGHT:
      insert_ = false;
      word_right();
      return {};
    case scan::CTRL_END:
      insert_ = false;
      line_.erase(static_cast<std::size_t>(pos_));
      return {};
    case scan::INSERT:
      insert_ = !insert_;
      return {};
    case scan::DELETE:
      erase_under_cursor();
      return {};
    case scan::CTRL_BREAK:
      insert_ = false;
      return {EditAction::break_key, false, false};
    default:
      break;
  }
  if ((s >= scan::F1 && s <= scan::F10) || s == scan::F11 || s == scan::F12) return {};
  // Keys the keyboard service never passes on are not keys at all.
  if (!is_reported_scan_code(s)) return {};
  return BEEP;
}

void LineEditor::word_left() {
  while (pos_ > 0 && !is_word_char(line_[pos_ - 1])) --pos_;
  while (pos_ > 0 && is_word_char(line_[pos_ - 1])) --pos_;
}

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

LineView::LineView(TextScreen& screen)
    : screen_(screen), start_row_(screen.state().cursor_row), start_col_(screen.state().cursor_col) {}

LineView::Place LineView::place_of(int index) const {
  const int linear = start_col_ - 1 + index;
  return {start_row_ + linear / TEXT_COLUMNS, linear % TEXT_COLUMNS + 1};
}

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
      --start_row_;
    }
  }
  const std::uint8_t attr = screen_.state().attribute();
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
