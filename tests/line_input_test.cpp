#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "headless/headless_host.h"
#include "console/line_input.h"

namespace guess {
namespace {

// Hands out one key per wait, so that the console shows its display before
// every key, as it does when a person types; each showing is recorded.
class TypingHost : public HeadlessHost {
 public:
  struct Shown {
    CursorShape cursor;
    int row, col;
    std::string rows[TEXT_ROWS];
  };

  std::optional<Key> poll_key() override {
    if (released_ == 0) return std::nullopt;
    auto k = HeadlessHost::poll_key();
    if (k) --released_;
    return k;
  }
  WaitOutcome wait_for_input() override {
    if (keys_left() == 0) return HeadlessHost::wait_for_input();
    ++released_;
    return WaitOutcome::ready;
  }
  void drop_type_ahead() override {
    HeadlessHost::drop_type_ahead();
    released_ = 0;
  }
  void present(const Frame& f) override {
    HeadlessHost::present(f);
    Shown s{f.cursor, f.text->state().cursor_row, f.text->state().cursor_col, {}};
    for (int r = 1; r <= TEXT_ROWS; ++r) s.rows[r - 1] = f.text->row_text(r);
    shown.push_back(std::move(s));
  }

  std::vector<Shown> shown;

 private:
  int released_ = 0;
};

struct LineInputTest : ::testing::Test {
  TypingHost host;
  Console con{host, "GUESS_A "};
  const TextScreen& screen() const { return con.text(); }
  const ConsoleState& st() { return con.state(); }
  void SetUp() override {
    con.clear_screen();
    con.set_color(2);
  }
  std::string row(int r) const { return screen().row_text(r); }
};

TEST_F(LineInputTest, InputTextReturnsTheTrimmedAnswer) {
  struct Case {
    const char* typed;
    const char* value;
  };
  for (Case c : {Case{" 1\r", "1"}, Case{"1 \r", "1"}, Case{"  1  \r", "1"}, Case{"\"1,2\"\r", "1,2"},
                 Case{"\"abc\r", "abc"}, Case{"\r", ""}, Case{"1\x1b[C\r", "1"} /* Right at the end */,
                 Case{"ab\x1b[D\x1b[DX\r", "Xb"}, Case{"Jyv\xc3\xa4skyl\xc3\xa4\r", "Jyv\x84skyl\x84"}}) {
    con.clear_screen();
    host.type(c.typed);
    EXPECT_EQ(input_text(con, "-"), c.value) << c.typed;
    EXPECT_EQ(host.beeps(), 0);
  }
}

TEST_F(LineInputTest, PromptAndLineShareTheRowAndTheCursorEndsBelow) {
  host.type("12\r");
  EXPECT_EQ(input_text(con, "-"), "12");
  EXPECT_EQ(row(1), "-12");
  EXPECT_EQ(st().cursor_row, 2);
  EXPECT_EQ(st().cursor_col, 1);
  // The typed characters take the current colour.
  EXPECT_EQ(screen().cell(1, 2).attr, 0x02);
  EXPECT_EQ(screen().cell(1, 3).attr, 0x02);
}

TEST_F(LineInputTest, InputNumberReadsTheListedForms) {
  struct Case {
    const char* typed;
    float value;
  };
  for (Case c : {Case{"50\r", 50}, Case{" 5 0\r", 50}, Case{"50.5\r", 50.5f}, Case{".5\r", 0.5f},
                 Case{"-3\r", -3}, Case{"1E2\r", 100}, Case{"\r", 0}, Case{"1E-50\r", 0}, Case{"5%\r", 5}}) {
    con.clear_screen();
    host.type(c.typed);
    EXPECT_EQ(input_number(con, "? "), c.value) << c.typed;
    EXPECT_EQ(row(2), "") << c.typed;  // no message
  }
}

TEST_F(LineInputTest, BadAnswersAreAskedAgainWithTheirMessages) {
  struct Case {
    const char* bad;
    std::vector<std::string> rows;  // rows 1.. after the bad line and a good one
  };
  for (const Case& c : {
           Case{"abc", {"? abc", "", "Redo from start", "? 7"}},
           Case{"12abc", {"? 12abc", "", "Redo from start", "? 7"}},
           Case{"1,2", {"? 1,2", "", "Redo from start", "? 7"}},
           Case{"5-", {"? 5-", "", "Redo from start", "? 7"}},
           Case{"1E39", {"? 1E39", "", "Overflow", "Redo from start", "? 7"}},
           Case{"1E400", {"? 1E400", "", "Overflow", "Redo from start", "? 7"}},
           Case{"5.5%", {"? 5.5%", "", "Type mismatch", "Redo from start", "? 7"}},
           Case{"70000%", {"? 70000%", "", "Type mismatch", "Redo from start", "? 7"}},
       }) {
    con.clear_screen();
    host.type(std::string(c.bad) + "\r7\r");
    EXPECT_EQ(input_number(con, "? "), 7.0f) << c.bad;
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]) << c.bad;
    EXPECT_EQ(row(static_cast<int>(c.rows.size()) + 1), "") << c.bad;
    EXPECT_EQ(st().cursor_row, static_cast<int>(c.rows.size()) + 1) << c.bad;
    EXPECT_EQ(st().cursor_col, 1) << c.bad;
  }
  // input_text says the same for a line that is no single value.
  con.clear_screen();
  host.type("1, 2\r1\r");
  EXPECT_EQ(input_text(con, "-"), "1");
  EXPECT_EQ(row(1), "-1, 2");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "-1");
}

TEST_F(LineInputTest, RedoRowsCountWithinTheScrollingWindow) {
  con.locate(23, 1);
  host.type("x\r9\r");
  EXPECT_EQ(input_number(con, "? "), 9.0f);
  // Typed on row 23: the empty row, the message, the new prompt and the
  // final line end scroll the window three times.
  EXPECT_EQ(row(20), "? x");
  EXPECT_EQ(row(21), "");
  EXPECT_EQ(row(22), "Redo from start");
  EXPECT_EQ(row(23), "? 9");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(st().cursor_row, 24);
  EXPECT_EQ(row(25), "");
}

TEST_F(LineInputTest, APromptThatDoesNotFitWrapsWithoutThePrintRule) {
  con.locate(5, 78);
  host.type("1\r");
  input_text(con, "abcde");
  EXPECT_EQ(screen().row_text(5).substr(77), "abc");
  EXPECT_EQ(row(6), "de1");
}

TEST_F(LineInputTest, ALongLineWrapsAtColumn80AndScrollsTheWindow) {
  con.locate(25, 1);
  con.print_text("bottom");
  con.locate(23, 1);
  con.print_text("above");  // stays: the window scrolls under it
  con.locate(24, 1);
  const std::string typed = std::string(78, 'a') + std::string(22, 'b');
  host.type(typed + "\r");
  EXPECT_EQ(input_text(con, "? "), typed);
  // The line reached row 25 and scrolled the window once while it was typed,
  // and Enter on its second row scrolled it once more.
  EXPECT_EQ(row(21), "above");
  EXPECT_EQ(row(22), "? " + std::string(78, 'a'));
  EXPECT_EQ(row(23), std::string(22, 'b'));
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "bottom");
  // While it was typed, the cursor followed the edit position onto the new row.
  const TypingHost::Shown& before_enter = host.shown.back();
  EXPECT_EQ(before_enter.row, 24);
  EXPECT_EQ(before_enter.col, 23);
  // Behind the 78th character the row is full: the cursor waits in column 81
  // and the window scrolls only with the next character.
  EXPECT_EQ(host.shown.at(78).row, 24);
  EXPECT_EQ(host.shown.at(78).col, 81);
  EXPECT_EQ(host.shown.at(78).rows[22], "above");
  EXPECT_EQ(before_enter.rows[22], "? " + std::string(78, 'a'));
}

TEST_F(LineInputTest, EditingAcrossTheRowEndRedrawsBothRowsAndBlanksRemovedCharacters) {
  // 85 characters from column 2: a full first row, 6 on the second.
  const std::string typed = std::string(79, 'a') + "bcdefg";
  // Home, Delete three times: everything moves left across the row end.
  host.type(typed + "\x1b[H\x1b[3~\x1b[3~\x1b[3~\r");
  EXPECT_EQ(input_text(con, "-"), typed.substr(3));
  EXPECT_EQ(row(1), "-" + std::string(76, 'a') + "bcd");
  EXPECT_EQ(row(2), "efg");
  // Enter with the cursor at the start: the row below the cursor's row.
  EXPECT_EQ(st().cursor_row, 2);
}

TEST_F(LineInputTest, TheScreenFollowsEveryEdit) {
  // Typing, moving, inserting and deleting, as the screen shows it after each key.
  host.type("abc\x1b[D\x1b[DX\x1b[2~Y\x7f\x1b[3~\x1b[F\x1b[C");
  host.press(Key::character(27));  // Esc
  host.type("\r");
  EXPECT_EQ(input_text(con, "-"), "");
  struct Expect {
    const char* row;
    int col;
    CursorShape cursor;
  };
  const auto U = CursorShape::underline, B = CursorShape::block;
  const std::vector<Expect> expected = {
      {"-", 2, U},       {"-a", 3, U},      {"-ab", 4, U},     {"-abc", 5, U},   {"-abc", 4, U},
      {"-abc", 3, U},    {"-aXc", 4, U},    {"-aXc", 4, B},    {"-aXYc", 5, B},  {"-aXc", 4, B},
      {"-aX", 4, B},     {"-aX", 4, U},     {"-aX", 5, U},     {"-", 2, U},
  };
  ASSERT_EQ(host.shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host.shown[i].rows[0], expected[i].row) << "after key " << i;
    EXPECT_EQ(host.shown[i].col, expected[i].col) << "after key " << i;
    EXPECT_EQ(host.shown[i].cursor, expected[i].cursor) << "after key " << i;
  }
  // Blanked, not just dropped from the row text: the cells hold blanks in the colour.
  EXPECT_EQ(screen().cell(1, 3).ch, ' ');
  EXPECT_EQ(screen().cell(1, 3).attr, 0x02);
  con.update_display();
  EXPECT_EQ(host.shown.back().cursor, CursorShape::hidden);
}

TEST_F(LineInputTest, TheLineHolds255CharactersAndThe256thBeeps) {
  host.type(std::string(256, 'n') + "\r");
  EXPECT_EQ(input_text(con, "-"), std::string(255, 'n'));
  EXPECT_EQ(host.beeps(), 1);
  // 1 + 255 cells: rows 1-3 full, 16 on row 4.
  EXPECT_EQ(row(3), std::string(80, 'n'));
  EXPECT_EQ(row(4), std::string(16, 'n'));
}

TEST_F(LineInputTest, BeepKeysBeepAndFunctionKeysDoNot) {
  host.type("1\x1b[A\x1b[B\x07\x1bOP\x1b[24~2\r");  // Up, Down, Ctrl+G, F1, F12
  EXPECT_EQ(input_text(con, "-"), "12");
  EXPECT_EQ(host.beeps(), 3);
}

// Alt with a key that is no letter arrives as Esc and the key. The PC's codes
// for most of them are ones poll_key drops: the line is neither erased nor
// ended by them, and nothing beeps. Alt with a digit is a key the line refuses.
TEST_F(LineInputTest, AltWithKeysThatAreNoLettersLeavesTheLine) {
  host.type("12\x1b\r\x1b\x7f\x1b,\x1b\t\x1b\x1b[D3\x1b" "4\r");  // Enter, Backspace, comma, Tab, Left, 4
  EXPECT_EQ(input_text(con, "-"), "123");
  EXPECT_EQ(host.beeps(), 1);
  EXPECT_EQ(row(1), "-123");
  EXPECT_EQ(row(2), "");
}

TEST_F(LineInputTest, CtrlTSwitchesTheKeyLineOnRow25) {
  host.type("a\x14" "b\x14\x14\r");
  EXPECT_EQ(input_text(con, "-"), "ab");
  EXPECT_TRUE(st().key_line_shown);
  EXPECT_NE(row(25), "");
  const std::size_t after_first_toggle = 2;  // the empty line, "a", then Ctrl+T
  EXPECT_NE(host.shown.at(after_first_toggle).rows[24], "");
  EXPECT_EQ(host.shown.at(after_first_toggle + 2).rows[24], "");  // switched off again
  EXPECT_EQ(host.shown.at(after_first_toggle - 1).rows[24], "");
}

TEST_F(LineInputTest, BreakAfterTypingLeavesTheLineAndTheBreakEnding) {
  struct Case {
    const char* what;
    std::string typed;
    std::string line;
  };
  for (const Case& c : {
           Case{"Ctrl+C", "12\x03", "-12*Break*"},
           Case{"Ctrl+C with the cursor at the start", "123\x1b[H\x03", "-123*Break*"},
       }) {
    con.clear_screen();
    host.type(c.typed + "more keys typed ahead");
    try {
      input_number(con, "-");
      ADD_FAILURE() << c.what << ": returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.kind, ProgramEnd::Kind::break_key) << c.what;
      EXPECT_EQ(end.exit_code, 0) << c.what;
    }
    EXPECT_EQ(row(1), c.line) << c.what;
    EXPECT_EQ(row(2), "Hit any key to return to system") << c.what;
    EXPECT_EQ(host.keys_left(), 0u) << c.what;
  }
}

TEST_F(LineInputTest, CtrlBreakBreaksToo) {
  host.type("12");
  host.press(Key::extended(scan::CTRL_BREAK));
  EXPECT_THROW(input_text(con, "-"), ProgramEnd);
  EXPECT_EQ(row(1), "-12*Break*");
  EXPECT_EQ(row(2), "Hit any key to return to system");
}

}  // namespace
}  // namespace guess
