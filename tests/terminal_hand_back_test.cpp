/*
 * Checks where the shell's prompt would land once the program gives the terminal back. A
 * TextScreen is filled, hand_back_cursor turns it and a window size into bytes, and land plays
 * those bytes on a tiny cursor model whose Landing is compared with the expected one. A table
 * drives the parameterized test; a separate test pins down which blank cells count as text.
 */
#include "terminal_codec/hand_back.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace guess {
namespace {

// Where a terminal of `size` has its cursor after the bytes, and how many
// lines it scrolled: cursor positioning and the line feed of raw output.
struct Landing {
  int row = 0, col = 0, scrolled = 0;
  friend bool operator==(const Landing&, const Landing&) = default;
  friend void PrintTo(const Landing& l, std::ostream* os) {
    *os << "row " << l.row << ", column " << l.col << ", scrolled " << l.scrolled;
  }
};

// Starts at row 1, column 1 with nothing scrolled, so empty output yields {1, 1, 0}. A malformed
// move is reported by EXPECT, which does not stop the loop.
Landing land(std::string_view bytes, TerminalSize size) {
  Landing l{1, 1, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      // A line feed keeps the column, as raw output adds no carriage return. On the last row it
      // scrolls instead of moving: in 24 rows, row 24 stays 24 and scrolled becomes 1.
      if (l.row == size.rows) ++l.scrolled;
      else ++l.row;
      continue;
    }
    EXPECT_EQ(bytes.substr(i, 2), "\x1b[") << "only cursor moves and line feeds";
    const std::size_t end = bytes.find('H', i);
    EXPECT_NE(end, std::string_view::npos);
    const std::string params(bytes.substr(i + 2, end - i - 2));
    const std::size_t semi = params.find(';');
    l.row = std::stoi(params.substr(0, semi));
    // A move without a semicolon leaves the column at the terminal's default, 1.
    l.col = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
    EXPECT_GE(l.row, 1);
    EXPECT_LE(l.row, size.rows) << "a position the window does not have";
    i = end;
  }
  return l;
}

struct Case {
  const char* name;
  std::vector<int> text_rows;  // rows given a character
  int cursor_row, cursor_col;
  // Row 25 counts only if the window has it: with text down to row 18, 25 rows give {25, 1, 1} but
  // 24 rows give {19, 1, 0}.
  bool key_line;  // row 25 shows the function-key line
  TerminalSize size;
  Landing expected;
};

const Case CASES[] = {
    {"EmptyScreen", {}, 1, 1, false, {25, 80}, {1, 1, 0}},
    {"CursorAboveTheLastText", {1, 2, 3, 4, 5}, 3, 10, false, {25, 80}, {6, 1, 0}},
    {"CursorFurtherDownThanTheText", {1, 2}, 10, 7, false, {25, 80}, {10, 7, 0}},
    {"CursorOnTheRowBelowTheText", {1, 2}, 3, 7, false, {25, 80}, {3, 1, 0}},
    {"CursorInTheLastTextRow", {1, 18}, 18, 3, false, {25, 80}, {19, 1, 0}},
    {"TextOnRow24In25Rows", {1, 24}, 24, 30, false, {25, 80}, {25, 1, 0}},
    {"TextOnRow24In24RowsScrolls", {1, 24}, 24, 30, false, {24, 80}, {24, 1, 1}},
    {"KeyLineIn25RowsScrolls", {1, 18}, 18, 2, true, {25, 80}, {25, 1, 1}},
    {"KeyLineNotShownIn24Rows", {1, 18}, 18, 2, true, {24, 80}, {19, 1, 0}},
    {"TextOnRow25InATallWindow", {25}, 24, 1, false, {50, 132}, {26, 1, 0}},
    {"CursorBelowTheWindow", {1}, 25, 5, false, {24, 80}, {24, 1, 1}},
    {"NoticeInASmallWindow", {1, 20}, 20, 1, false, {10, 40}, {2, 1, 0}},
    {"NoticeInAOneRowWindow", {1, 20}, 20, 1, false, {1, 1}, {1, 1, 1}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HandBack : public ::testing::TestWithParam<Case> {};

TEST_P(HandBack, LandsBelowWhatTheWindowShows) {
  const Case& c = GetParam();
  TextScreen screen;
  screen.state().key_line_shown = c.key_line;
  // Drawn before the cells are put, so that it cannot overwrite a case's own text on row 25.
  screen.draw_row_25();
  for (int r : c.text_rows) screen.put_cell(r, 40, Cell{'x', 0x07});
  screen.state().cursor_row = c.cursor_row;
  screen.state().cursor_col = c.cursor_col;
  EXPECT_EQ(land(hand_back_cursor(screen, c.size), c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, HandBack, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// What counts is what a cell shows: blanks in a colour other than black show,
// blank glyphs in black do not.
TEST(HandBack, BlankCellsCountOnlyWithABackground) {
  const TerminalSize size{25, 80};
  TextScreen screen;
  screen.put_cell(3, 1, Cell{'a', 0x07});
  screen.put_cell(7, 80, Cell{0, 0x0F});
  // 0x8F has its top bit set but background bits 4 to 6 are zero, so it is still black; 0x10 below
  // sets bit 4 and makes a blank show.
  screen.put_cell(8, 2, Cell{0xFF, 0x8F});
  EXPECT_EQ(last_shown_row_with_text(screen, size), 3);
  screen.put_cell(9, 1, Cell{' ', 0x10});
  EXPECT_EQ(last_shown_row_with_text(screen, size), 9);
  EXPECT_EQ(land(hand_back_cursor(screen, size), size), (Landing{10, 1, 0}));
}

}  // namespace
}  // namespace guess
