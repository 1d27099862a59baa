// Any key sequence into the line editor and its view on the text screen,
// then into the whole line input of a headless console.
//
// Input: the row and column where editing starts, then keys: a byte other
// than 0 is that character, a 0 is an extended key whose scan code is the
// next byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "headless/headless_host.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/program_end.h"
#include "console/text_screen.h"

using namespace guess;

namespace {

[[noreturn]] void fail(const char* what, std::size_t key_index) {
  std::fprintf(stderr, "line editor: %s (after key %zu)\n", what, key_index);
  std::abort();
}

bool is_word(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The editing keys as they are defined, written out on their own.
struct Model {
  std::string line;
  int pos = 0;
  bool insert = false;
  bool beep = false, toggle = false;
  EditAction action = EditAction::more;

  int length() const { return static_cast<int>(line.size()); }

  bool type(std::uint8_t c) {
    if (!insert && pos < length()) {
      line[pos++] = static_cast<char>(c);
      return true;
    }
    if (length() >= INPUT_MAX_LENGTH) return false;
    line.insert(line.begin() + pos++, static_cast<char>(c));
    return true;
  }
  void left() { insert = false; pos = std::max(pos - 1, 0); }
  void right() {
    insert = false;
    if (pos < length()) ++pos;
    else if (!type(' ')) beep = true;
  }
  void home() { insert = false; pos = 0; }
  void end() { insert = false; pos = length(); }
  void word_left() {
    insert = false;
    while (pos > 0 && !is_word(line[pos - 1])) --pos;
    while (pos > 0 && is_word(line[pos - 1])) --pos;
  }
  void word_right() {
    insert = false;
    while (pos < length() && is_word(line[pos])) ++pos;
    while (pos < length() && !is_word(line[pos])) ++pos;
  }
  void erase_to_end() { insert = false; line.erase(pos); }
  void erase_line() { insert = false; line.clear(); pos = 0; }

  void key(Key k) {
    beep = toggle = false;
    action = EditAction::more;
    if (k.is_extended()) {
      switch (k.scan) {
        case scan::LEFT: return left();
        case scan::RIGHT: return right();
        case scan::HOME: return home();
        case scan::END: return end();
        case scan::CTRL_LEFT: return word_left();
        case scan::CTRL_RIGHT: return word_right();
        case scan::CTRL_END: return erase_to_end();
        case scan::INSERT: insert = !insert; return;
        case scan::DELETE: if (pos < length()) line.erase(pos, 1); return;
        case scan::CTRL_BREAK: insert = false; action = EditAction::break_key; return;
      }
      if ((k.scan >= scan::F1 && k.scan <= scan::F10) || k.scan == scan::F11 || k.scan == scan::F12) return;
      beep = true;
      return;
    }
    const std::uint8_t c = k.ch;
    if (c >= 32 || c == 1 || c == 4 || c == 15 || c == 16 || c == 17 || c == 19 || (c >= 22 && c <= 26)) {
      if (!type(c)) beep = true;
      return;
    }
    switch (c) {
      case 13: insert = false; action = EditAction::enter; return;
      case 3: insert = false; action = EditAction::break_key; return;
      case 8:
        if (pos > 0) line.erase(--pos, 1);
        else if (!line.empty()) line.erase(0, 1);
        return;
      case 9:
        for (int n = 8 - pos % 8; n > 0; --n)
          if (!type(' ')) { beep = true; return; }
        return;
      case 10: insert = false; return;
      case 29: return left();
      case 28: return right();
      case 11: return home();
      case 14: return end();
      case 2: return word_left();
      case 6: return word_right();
      case 5: return erase_to_end();
      case 27: case 21: return erase_line();
      case 18: insert = !insert; return;
      case 20: toggle = true; return;
      default: beep = true; return;
    }
  }
};

std::vector<Key> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) keys.push_back(Key::character(data[i]));
    // Scan codes that the keyboard service drops never reach the editor.
    else if (i + 1 < size && (data[i + 1] == scan::CTRL_BREAK || is_reported_scan_code(data[i + 1])))
      keys.push_back(Key::extended(data[++i]));
    else ++i;
  }
  return keys;
}

// A screen whose rows can be told apart, to see what scrolling moved.
Cell pattern(int row, int col) {
  return Cell{static_cast<std::uint8_t>('A' + (row * 7 + col) % 26), static_cast<std::uint8_t>(row % 16)};
}

// The screen after key k: the line where it stands, what was around it, the cursor.
void check_view(const TextScreen& screen, const LineView& view, const std::string& line, int pos, int start_row,
                int& widest, int& last_scrolled, bool last, std::size_t k) {
  const int length = static_cast<int>(line.size());
  const int row0 = view.start_row(), col0 = view.start_col();
  const int scrolled = start_row - row0;
  if (scrolled < 0 || (start_row > WINDOW_LAST_ROW && scrolled != 0)) fail("line start moved down", k);
  // Every character of the line where the line stands, in the text colour;
  // the cells of characters removed since are blanks.
  widest = std::max(widest, length);
  for (int i = 0; i < widest; ++i) {
    const int linear = col0 - 1 + i;
    const int r = row0 + linear / TEXT_COLUMNS, c = linear % TEXT_COLUMNS + 1;
    if (r > TEXT_ROWS) break;  // a line begun on row 25 is cut off there
    const Cell want{i < length ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{' '}, 0x02};
    if (screen.cell(r, c) != want) fail("screen does not show the line", k);
  }
  // What stood above the line has moved up with the window, untouched
  // (looked at when it moves, and at the end).
  if (scrolled != last_scrolled || last) {
    last_scrolled = scrolled;
    for (int r = 1; r < std::min(row0, WINDOW_LAST_ROW + 1); ++r)
      for (int c = 1; c <= TEXT_COLUMNS; ++c)
        if (screen.cell(r, c) != pattern(r + scrolled, c)) fail("rows above the line changed", k);
  }
  for (int c = 1; c < std::min(col0, TEXT_COLUMNS + 1); ++c)
    if (screen.cell(row0, c) != pattern(start_row, c)) fail("the prompt's row changed before the line", k);
  // The cursor stands on the edit position (behind a full row: column 81).
  const ConsoleState& st = screen.state();
  if (st.cursor_row < 1 || st.cursor_row > TEXT_ROWS || st.cursor_col < 1 || st.cursor_col > 81)
    fail("cursor off the screen", k);
  const int linear = col0 - 1 + pos;
  const int r = row0 + linear / TEXT_COLUMNS, c = linear % TEXT_COLUMNS + 1;
  const bool behind_full_row = pos == length && linear > 0 && linear % TEXT_COLUMNS == 0 &&
                               st.cursor_row == r - 1 && st.cursor_col == 81;
  if (r <= TEXT_ROWS && !(st.cursor_row == r && st.cursor_col == c) && !behind_full_row)
    fail("cursor not at the edit position", k);
}

void edit_on_screen(int start_row, int start_col, const std::vector<Key>& keys) {
  TextScreen screen;
  for (int r = 1; r <= TEXT_ROWS; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) screen.put_cell(r, c, pattern(r, c));
  screen.state().cursor_row = start_row;
  screen.state().cursor_col = start_col;
  screen.state().foreground = 2;

  LineEditor editor;
  LineView view(screen);
  view.show(editor.line(), editor.position());
  Model model;
  int widest = 0;  // the longest line shown so far: its cells must be blanks now
  int last_scrolled = -1;

  for (std::size_t k = 0; k < keys.size(); ++k) {
    const EditResult result = editor.feed(keys[k]);
    model.key(keys[k]);
    const std::string& line = editor.line();
    const int length = static_cast<int>(line.size());
    const int pos = editor.position();
    if (length > INPUT_MAX_LENGTH) fail("line over 255 characters", k);
    if (pos < 0 || pos > length) fail("edit position outside the line", k);
    if (line != model.line) fail("line differs from the key table", k);
    if (pos != model.pos) fail("edit position differs from the key table", k);
    if (editor.insert_mode() != model.insert) fail("insert mode differs from the key table", k);
    if (result.action != model.action) fail("key action differs from the key table", k);
    if (result.beep != model.beep) fail("beep differs from the key table", k);
    if (result.toggle_key_line != model.toggle) fail("key line toggle differs from the key table", k);
    if (result.action == EditAction::break_key) return;

    view.show(line, pos);
    check_view(screen, view, line, pos, start_row, widest, last_scrolled,
               k + 1 == keys.size() || result.action == EditAction::enter, k);
    if (result.action == EditAction::enter) return;
  }
}

// The same keys through the whole line input: it returns a value or ends the
// program, and leaves the console in a sound state.
void input_on_console(int start_row, int start_col, const std::vector<Key>& keys, bool number) {
  HeadlessHost host;
  Console console(host, "GUESS_A ");
  console.clear_screen();
  console.set_color(2);
  if (start_row <= WINDOW_LAST_ROW && start_col <= TEXT_COLUMNS) console.locate(start_row, start_col);
  for (Key k : keys) host.press(k);
  try {
    for (int answers = 0; answers < 64; ++answers) {
      if (number) {
        const float v = input_number(console, "?");
        if (v != v) fail("number answer is not a number", keys.size());
      } else if (input_text(console, "-").size() > static_cast<std::size_t>(INPUT_MAX_LENGTH)) {
        fail("text answer over 255 characters", keys.size());
      }
      const ConsoleState& st = console.state();
      if (st.cursor_col != 1) fail("cursor not in column 1 after an answer", keys.size());
    }
  } catch (const ProgramEnd& end) {
    // Break, or the end of the scripted keys (which ends as the regular end does).
    if (end.kind != ProgramEnd::Kind::break_key && end.kind != ProgramEnd::Kind::normal)
      fail("line input ended the program in an unexpected way", keys.size());
  }
  const ConsoleState& st = console.state();
  if (st.cursor_row < 1 || st.cursor_row > TEXT_ROWS || st.cursor_col < 1 || st.cursor_col > 81)
    fail("cursor off the screen at the end", keys.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A full line and its editing take a few hundred keys; longer inputs only slow the search.
  if (size < 2 || size > 1024) return 0;
  const int start_row = 1 + data[0] % TEXT_ROWS;
  const int start_col = 1 + data[1] % (TEXT_COLUMNS + 1);
  const std::vector<Key> keys = keys_of(data + 2, size - 2);
  edit_on_screen(start_row, start_col, keys);
  input_on_console(start_row, start_col, keys, (data[0] / TEXT_ROWS) % 2 == 1);
  return 0;
}
