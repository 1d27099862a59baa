// The line being typed: the keys that edit it, and its picture on the text
// screen. The editor knows nothing of the screen; the view only draws.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "console/key.h"
#include "console/text_screen.h"

namespace guess {

inline constexpr int INPUT_MAX_LENGTH = 255;

enum class EditAction { more, enter, break_key };

// What one key asks of the console besides the edit itself.
struct EditResult {
  EditAction action = EditAction::more;
  bool beep = false;
  bool toggle_key_line = false;
};

// What an editing key does to the line.
enum class Edit {
  left, right, home, end, word_left, word_right,    // moves
  backspace, delete_char, erase_to_end, erase_line,  // erases
  tab, toggle_insert, key_line, enter, break_key,
  nothing,  // a key that only leaves insert mode, or is ignored
  type,     // a control character typed into the line like any character
};

// One editing key: what it does and whether insert mode stays on after it.
// Every key not listed types itself (characters from 32 up, and the control
// characters that are typed like any character), is ignored (function keys)
// or beeps.
struct EditKey {
  Key key;
  Edit edit;
  bool keeps_insert;
  const char* name;  // as the README's key table names it
};

extern const std::span<const EditKey> EDIT_KEYS;

// What an edit does, as the README, --help and the manual page say it.
std::string_view describe(Edit edit);

class LineEditor {
 public:
  EditResult feed(Key key);

  const std::string& line() const { return line_; }
  int position() const { return pos_; }
  bool insert_mode() const { return insert_; }

 private:
  // Types one character in the current mode; false when the line is full.
  bool type_char(std::uint8_t c);
  EditResult apply(Edit edit);

  void word_left();
  void word_right();
  void backspace();
  void erase_under_cursor();

  std::string line_;
  int pos_ = 0;
  bool insert_ = false;
};

// Shows a line on the text screen from the place where its editing began,
// wrapping at column 80 and scrolling the window when it reaches past row 24.
class LineView {
 public:
  // Starts at the screen cursor.
  explicit LineView(TextScreen& screen);

  // Draws the line, blanks the cells of characters removed since the last
  // call, and puts the screen cursor at the edit position.
  void show(const std::string& line, int position);

  int start_row() const { return start_row_; }
  int start_col() const { return start_col_; }

 private:
  struct Place {
    int row, col;
  };
  Place place_of(int index) const;
  Place cursor_place(int index, int length) const;

  TextScreen& screen_;
  int start_row_;
  int start_col_;  // 81 when the row was full: the line begins on the next row
  int shown_length_ = 0;
};

}  // namespace guess
