/*
 * Checks the console's text screen, its refusal of bad arguments and its key input. The screen
 * cases share a fixture and follow the cursor as text is printed: where it wraps, when rows 1 to
 * 24 scroll and which attribute cells take. The failure cases catch the ProgramEnd that a refused
 * call throws and read the report off the screen, while the key cases queue keys on the host and
 * see what the console hands out.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "headless/headless_host.h"

namespace guess {
namespace {

// The host is declared before the console because members are built in that order and the console
// is given the host. SetUp picks colour 2 after clearing, so the clear itself does not use it.
struct ScreenTest : ::testing::Test {
  HeadlessHost host;
  Console con{host, "GUESS_A "};
  ConsoleState& st() { return con.state(); }
  void SetUp() override {
    con.clear_screen();
    con.set_color(2);
  }
};

TEST_F(ScreenTest, TwentyFourLinesScrollTheWindowButNotRow25) {
  con.locate(25, 1);
  con.print_text("bottom");
  con.locate(1, 1);
  const std::uint64_t scrolls = con.text().window_scrolls();
  for (int i = 1; i <= 24; ++i) con.print_line("line " + std::to_string(i));
  EXPECT_EQ(con.text().window_scrolls() - scrolls, 1u) << "the screen says by how many rows it scrolled";
  EXPECT_EQ(con.text().row_text(1), "line 2");
  EXPECT_EQ(con.text().row_text(23), "line 24");
  EXPECT_EQ(con.text().row_text(24), "");
  EXPECT_EQ(con.text().row_text(25), "bottom");
  EXPECT_EQ(st().cursor_row, 24);
  EXPECT_EQ(st().cursor_col, 1);
  // The new row 24 takes the current attribute.
  EXPECT_EQ(con.text().cell(24, 1).attr, 0x02);
}

TEST_F(ScreenTest, FullRowWaitsForTheNextCharacterBeforeWrapping) {
  con.print_text(std::string(80, 'x'));
  EXPECT_EQ(st().cursor_row, 1);
  // Column 81 stands for a full row whose wrap is still pending, so the line end below goes to row
  // 2, not 3.
  EXPECT_EQ(st().cursor_col, 81);
  con.print_text("");  // an empty text never ends the row
  EXPECT_EQ(st().cursor_col, 81);
  con.print_line("");
  EXPECT_EQ(st().cursor_row, 2);
  EXPECT_EQ(st().cursor_col, 1);
  con.print_text(std::string(80, 'y'));
  con.print_text("z");  // the full row wraps at the next character
  EXPECT_EQ(con.text().row_text(3), "z");
}

TEST_F(ScreenTest, PrintRuleMovesATextThatDoesNotFitToTheNextRow) {
  struct Case {
    int length;
    int row, col_after;
  };
  // From column 60, 30 characters would reach column 89 and so move to row 2; 21 end exactly in
  // column 80 and stay.
  for (Case c : {Case{30, 2, 31}, Case{21, 1, 81}}) {
    con.clear_screen();
    con.locate(1, 60);
    con.print_text(std::string(c.length, 'a'));
    EXPECT_EQ(st().cursor_row, c.row) << c.length;
    EXPECT_EQ(st().cursor_col, c.col_after) << c.length;
  }
  // A text longer than a row is not moved when it starts in column 1.
  con.clear_screen();
  con.print_text(std::string(100, 'b'));
  EXPECT_EQ(con.text().row_text(1), std::string(80, 'b'));
  EXPECT_EQ(con.text().row_text(2), std::string(20, 'b'));
}

TEST_F(ScreenTest, NumberInColumn79GoesToTheNextRow) {
  con.locate(3, 79);
  // A number is printed with a trailing blank: 7 needs three columns, and only 79 and 80 are left.
  con.print_number(7);
  EXPECT_EQ(con.text().row_text(3), "");
  EXPECT_EQ(con.text().row_text(4), " 7");
  EXPECT_EQ(st().cursor_col, 4);
  con.print_number_line(-3);
  EXPECT_EQ(con.text().row_text(4), " 7 -3");
  EXPECT_EQ(st().cursor_row, 5);
}

TEST_F(ScreenTest, ColourChangesOnlyLaterText) {
  con.print_text("green");
  con.set_color(20);
  con.print_text("blink");
  EXPECT_EQ(con.text().cell(1, 1).attr, 0x02);
  // Colour 20 is 16 + 4: the 16 becomes the blink bit 80h, the 4 stays as the colour.
  EXPECT_EQ(con.text().cell(1, 6).attr, 0x84);
  con.clear_screen();
  EXPECT_EQ(con.text().cell(10, 10).attr, 0x84);
}

TEST_F(ScreenTest, TextModeAgainChangesNothing) {
  con.print_text("keep");
  con.set_screen_mode(0);
  EXPECT_EQ(con.text().row_text(1), "keep");
  EXPECT_EQ(st().cursor_col, 5);
  EXPECT_EQ(st().foreground, 2);
}

TEST_F(ScreenTest, KeyLineOccupiesRow25AndSurvivesClear) {
  st().key_line_shown = true;
  con.clear_screen();
  const std::string row = con.text().row_text(25);
  EXPECT_EQ(row.substr(0, 1), "1");
  EXPECT_EQ(row.substr(8, 1), "2");
  // The key numbers stand 8 columns apart, so the tenth starts at index 9 * 8 = 72.
  EXPECT_EQ(row.substr(72, 2), "10");
  EXPECT_NE(con.text().cell(25, 2).attr, con.text().cell(25, 1).attr);
  st().key_line_shown = false;
  con.text().draw_row_25();
  EXPECT_EQ(con.text().row_text(25), "");
}

TEST(ConsoleFailures, RefusedArgumentsEndWithIllegalFunctionCall) {
  struct Case {
    const char* what;
    void (*call)(Console&);
  };
  const Case cases[] = {
      {"colour 32", [](Console& c) { c.set_color(32); }},
      {"colour -1", [](Console& c) { c.set_color(-1); }},
      {"row 0", [](Console& c) { c.locate(0, 1); }},
      {"row 26", [](Console& c) { c.locate(26, 1); }},
      {"column 81", [](Console& c) { c.locate(1, 81); }},
      {"row 25 under the key line",
       [](Console& c) {
         c.state().key_line_shown = true;
         c.locate(25, 1);
       }},
      {"mode 1", [](Console& c) { c.set_screen_mode(1); }},
  };
  for (const Case& c : cases) {
    HeadlessHost host;
    Console con(host, "GUESS_B ");
    con.clear_screen();
    // The error report pauses for a key, so one must be waiting before the call.
    host.type("x");
    try {
      c.call(con);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.kind, ProgramEnd::Kind::fatal_error) << c.what;
      EXPECT_EQ(end.exit_code, 1);
      const std::string row = con.text().row_text(2);
      EXPECT_EQ(row.rfind("Illegal function call in module GUESS_B  at address ", 0), 0u) << row;
      EXPECT_EQ(con.text().row_text(4), "Hit any key to return to system");
    }
  }
  // Row 25 and column 80 are fine without the key line.
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.locate(25, 80);
  con.set_color(31);
  EXPECT_EQ(con.state().cursor_row, 25);
}

TEST(ConsoleKeys, PollKeyValues) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  EXPECT_EQ(con.poll_key(), "");
  host.press(Key::extended(scan::UP));
  host.press(Key::character('a'));
  host.press(Key::extended(scan::CTRL_BREAK));
  host.press(Key::character(3));
  host.press(Key::extended(200));  // an extended key the keyboard service does not report
  // An extended key comes as a zero byte and its scan code; the explicit length 2 keeps the zero
  // from ending the string.
  EXPECT_EQ(con.poll_key(), std::string("\0\x48", 2));
  EXPECT_EQ(con.poll_key(), "a");
  EXPECT_EQ(con.poll_key(), "\x03");  // Ctrl+Break is dropped and the buffer looked at again
  // Code 200 yields no text but is still taken from the buffer, as the count of keys left shows.
  EXPECT_EQ(con.poll_key(), "");
  EXPECT_EQ(host.keys_left(), 0u);
}

TEST(ConsoleKeys, KeysTypedAheadEndWaitsAtOnce) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  host.type("ab");
  con.wait_key();
  con.wait_key();
  EXPECT_EQ(host.waits(), 0);
  EXPECT_THROW(con.wait_key(), ProgramEnd);  // no key left: the input has ended
}

}  // namespace
}  // namespace guess
