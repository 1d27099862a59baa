// The terminal model that checks the renderer and reads ncurses' output back
// in the renderer benchmark: each sequence it reads for an xterm, on a small
// terminal, and the same sequences as faults where it reads what the renderer
// may send.
#include "support/terminal_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace guess {
namespace {

using test::TerminalModel;
using Reading = TerminalModel::Reading;

constexpr TerminalSize SMALL{4, 6};

// The rows as characters; blanks at a row's end kept.
std::vector<std::string> rows_of(const TerminalModel& term) {
  std::vector<std::string> rows;
  for (int r = 1; r <= SMALL.rows; ++r) {
    std::string row;
    for (int c = 1; c <= SMALL.cols; ++c) row += static_cast<char>(term.at(r, c).ch);
    rows.push_back(row);
  }
  return rows;
}

// The first row's backgrounds: '.' the terminal's own, else the PC colour's digit.
std::string backgrounds_of_row_1(const TerminalModel& term) {
  std::string bg;
  for (int c = 1; c <= SMALL.cols; ++c) {
    const int b = term.at(1, c).bg;
    bg += b == TerminalModel::DEFAULT ? '.' : static_cast<char>('0' + b);
  }
  return bg;
}

// Rows "1" to "4", the cursor on row 1 column 1.
const char* const NUMBERED = "1\r\n2\r\n3\r\n4\x1b[H";

struct XtermCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;
  int row, col;  // the cursor after them
  std::string backgrounds = "";  // of row 1, where the case erases in a colour
};

TEST(TerminalModel, ReadsWhatAProgramSendsAnXterm) {
  const std::string blue = "\x1b[44m";
  const XtermCase cases[] = {
      {"wrap at the row end", "abcdefgh", {"abcdef", "gh    ", "      ", "      "}, 2, 3},
      {"carriage return drops the wrap", "abcdef\rX", {"Xbcdef", "      ", "      ", "      "}, 1, 2},
      {"line feed drops the wrap", "abcdef\nX", {"abcdef", "     X", "      ", "      "}, 2, 6},
      {"a move drops the wrap", "abcdef\x1b[2GX", {"aXcdef", "      ", "      ", "      "}, 1, 3},
      {"erase to the line start", "abcdef\x1b[1;3H" + blue + "\x1b[1K", {"   def", "      ", "      ", "      "}, 1, 3,
       "111..."},
      {"erase the line", "abcdef\x1b[1;3H" + blue + "\x1b[2K", {"      ", "      ", "      ", "      "}, 1, 3, "111111"},
      {"erase characters", "abcdef\x1b[1;2H" + blue + "\x1b[2X", {"a  def", "      ", "      ", "      "}, 1, 2, ".11..."},
      {"erase characters past the row end", "abcdef\x1b[1;5H\x1b[9X", {"abcd  ", "      ", "      ", "      "}, 1, 5},
      {"repeat", "ab\x1b[3b", {"abbbb ", "      ", "      ", "      "}, 1, 6},
      {"repeat across the row end", "ab\x1b[5b", {"abbbbb", "b     ", "      ", "      "}, 2, 2},
      {"insert characters", "abcdef\x1b[1;2H" + blue + "\x1b[2@", {"a  bcd", "      ", "      ", "      "}, 1, 2, ".11..."},
      {"delete characters", "abcdef\x1b[1;2H" + blue + "\x1b[2P", {"adef  ", "      ", "      ", "      "}, 1, 2, "....11"},
      {"insert mode", "abcd\x1b[1;2H\x1b[4hXY\x1b[4lZ", {"aXYZcd", "      ", "      ", "      "}, 1, 5},
      {"insert a line", std::string(NUMBERED) + "\x1b[2;3H\x1b[L", {"1     ", "      ", "2     ", "3     "}, 2, 1},
      {"delete lines", std::string(NUMBERED) + "\x1b[2;1H\x1b[2M", {"1     ", "4     ", "      ", "      "}, 2, 1},
      {"delete lines within the region", std::string(NUMBERED) + "\x1b[1;3r\x1b[2;1H\x1b[M",
       {"1     ", "3     ", "      ", "4     "}, 2, 1},
      {"line feed in the region", std::string(NUMBERED) + "\x1b[2;3r\x1b[3;1H\n", {"1     ", "3     ", "      ", "4     "}, 3, 1},
      {"reverse index at the region's top", std::string(NUMBERED) + "\x1b[2;3r\x1b[2;1H\x1bM",
       {"1     ", "      ", "2     ", "4     "}, 2, 1},
      {"reverse index below the top", std::string(NUMBERED) + "\x1b[4;2H\x1bM", {"1     ", "2     ", "3     ", "4     "}, 3, 2},
      {"scroll up", std::string(NUMBERED) + "\x1b[S", {"2     ", "3     ", "4     ", "      "}, 1, 1},
      {"scroll down two", std::string(NUMBERED) + "\x1b[2T", {"      ", "      ", "1     ", "2     "}, 1, 1},
      {"scroll more than the screen", std::string(NUMBERED) + "\x1b[9S", {"      ", "      ", "      ", "      "}, 1, 1},
      {"character sets, keypad, modes, window and saved lines change no cell", "\x1b(B\x1b)B\x1b=a\x1b>\x1b[?1049h\x1b[22;0;0t\x1b[3J",
       {"a     ", "      ", "      ", "      "}, 1, 2},
      {"f places like H", "\x1b[3;4fx", {"      ", "      ", "   x  ", "      "}, 3, 5},
      {"grave accent places the column", "\x1b[4`x", {"   x  ", "      ", "      ", "      "}, 1, 5},
  };
  for (const XtermCase& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalModel term(SMALL, TextColors::ansi16, true, Reading::xterm);
    ASSERT_EQ(term.feed(c.bytes), "");
    EXPECT_EQ(rows_of(term), c.rows);
    EXPECT_EQ(term.row(), c.row);
    EXPECT_EQ(term.col(), c.col);
    if (!c.backgrounds.empty()) {
      EXPECT_EQ(backgrounds_of_row_1(term), c.backgrounds);
    }
  }
}

TEST(TerminalModel, ReadsAnXtermsColoursAndModes) {
  TerminalModel term(SMALL, TextColors::ansi16, true, Reading::xterm);
  // Red on blue; reversed; the own foreground; the own background and bright
  // red as a 256-colour index; blinking.
  ASSERT_EQ(term.feed("\x1b[31;44mA\x1b[7mB\x1b[27;39mC\x1b[49;38;5;9mD\x1b[5mE\x1b[0mF"), "");
  struct Want {
    int fg, bg;
    bool blink;
  };
  const Want want[] = {{4, 1, false}, {1, 4, false}, {TerminalModel::DEFAULT, 1, false},
                       {12, TerminalModel::DEFAULT, false}, {12, TerminalModel::DEFAULT, true},
                       {TerminalModel::DEFAULT, TerminalModel::DEFAULT, false}};
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(term.at(1, c).ch, "ABCDEF"[c - 1]);
    EXPECT_EQ(term.at(1, c).fg, want[c - 1].fg);
    EXPECT_EQ(term.at(1, c).bg, want[c - 1].bg);
    EXPECT_EQ(term.at(1, c).blink, want[c - 1].blink);
  }
  // Private modes in one sequence: the cursor's visibility is read among them.
  ASSERT_EQ(term.feed("\x1b[?12;25l"), "");
  EXPECT_FALSE(term.cursor_visible());
  ASSERT_EQ(term.feed("\x1b[?25h\x1b[4 q"), "");
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.shape(), CursorShape::underline);
}

TEST(TerminalModel, ReportsWhatNoXtermReadingCovers) {
  for (const char* bytes : {"\x1b[38;5;196m", "\x1b)0", "\x1bP", "\x1b[1;2;3;4;5;6;7;8;9;10;11m", "\x0e", "\x1b[4J",
                            "\x1b[5K", "\x1b[1;9r", "\x1b[3;2r", "\x1b[Z", "\xe2\x82", "\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    TerminalModel term(SMALL, TextColors::ansi16, true, Reading::xterm);
    EXPECT_NE(term.feed(bytes), "");
  }
}

// What only the xterm reading takes: each a fault from the renderer, in either
// colour form.
TEST(TerminalModel, TheRenderersReadingTakesNoneOfTheXtermsExtras) {
  for (TextColors colors : {TextColors::ansi16, TextColors::truecolor}) {
    for (const char* bytes : {"abcdefg", "abcdef\r", "abcdef\x1b[2G", "\x1b[1K", "\x1b[2K", "\x1b[2X", "a\x1b[3b", "\x1b[2@",
                              "\x1b[2P", "\x1b[4h", "\x1b[L", "\x1b[M", "\x1b[S", "\x1b[T", "\x1bM", "\x1b(B", "\x1b=",
                              "\x1b[7m", "\x1b[39m", "\x1b[49m", "\x1b[38;5;9m", "\x1b[?1049h", "\x1b[?12;25l",
                              "\x1b[1;1f", "\x1b[4`", "\x1b[22;0;0t", "\x1b[0 q", "\x1b[3J"}) {
      SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
      TerminalModel term(SMALL, colors, true);
      EXPECT_NE(term.feed(bytes), "");
    }
  }
}

// The renderer's comparison asks for the cursor's shape and for the
// foreground of the blank under it; the lenient one leaves both out, and
// nothing else.
TEST(TerminalModel, LenientComparisonLeavesOutTheShapeAndTheBlankUnderTheCursor) {
  TextScreen screen;
  screen.put_cell(1, 1, Cell{'x', 0x07});
  screen.state().cursor_row = 1;
  screen.state().cursor_col = 2;
  const TerminalModel::Leniency lenient{.any_shape = true, .any_foreground_under_cursor = true};
  struct Case {
    const char* name;
    std::string bytes;  // after the screen drawn in black with the cursor at row 1 col 2
    bool strict_same, lenient_same;
  };
  const Case cases[] = {
      {"all as wanted", "\x1b[4 q", true, true},
      {"block instead of underline", "\x1b[2 q", false, true},
      {"the blank under the cursor erased", "\x1b[4 q\x1b[K", false, true},
      {"the cursor elsewhere", "\x1b[4 q\x1b[1;3H", false, false},
      {"a wrong character", "\x1b[4 q\x1b[1;1Hy\x1b[1;2H", false, false},
      {"the cursor hidden", "\x1b[4 q\x1b[?25l", false, false},
      {"a scroll region left set", "\x1b[4 q\x1b[1;20r\x1b[1;2H", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalModel term({25, 80}, TextColors::ansi16, true, Reading::xterm);
    ASSERT_EQ(term.feed("\x1b[37;40m\x1b[2Jx\x1b[K" + std::string(" \x1b[1;2H") + c.bytes), "");
    EXPECT_EQ(term.differs(screen, CursorShape::underline).empty(), c.strict_same) << term.differs(screen, CursorShape::underline);
    EXPECT_EQ(term.differs(screen, CursorShape::underline, lenient).empty(), c.lenient_same)
        << term.differs(screen, CursorShape::underline, lenient);
  }
}

}  // namespace
}  // namespace guess
