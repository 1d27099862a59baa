#include "support/vterm_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace guess::test {
namespace {

// A screen of one green "A" at (2, 3), the cursor after it.
TextScreen one_letter() {
  TextScreen screen;
  screen.put_cell(2, 3, Cell{'A', 0x02});
  screen.state().cursor_row = 2;
  screen.state().cursor_col = 4;
  return screen;
}

// Black blanks everywhere, then the letter; the cursor as asked.
std::string drawing(std::string_view letter, std::string_view cursor = "\x1b[?25l") {
  return "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[2;3H" + std::string(letter) + std::string(cursor);
}

// The reader sees what is sent, not what was meant: each fault is found.
TEST(VtermReader, FindsEachKindOfDifference) {
  struct Case {
    const char* what;
    std::string bytes;
    CursorShape cursor;
    bool differs;
  };
  const Case cases[] = {
      {"right, in 16 colours", drawing("\x1b[32mA"), CursorShape::hidden, false},
      {"right, in 24-bit colour", drawing("\x1b[38;2;0;170;0mA"), CursorShape::hidden, false},
      {"the PC's green is not ANSI's bright green", drawing("\x1b[92mA"), CursorShape::hidden, true},
      {"wrong glyph", drawing("\x1b[32mB"), CursorShape::hidden, true},
      {"wrong background", drawing("\x1b[32;44mA"), CursorShape::hidden, true},
      {"blinking", drawing("\x1b[32;5mA"), CursorShape::hidden, true},
      {"reversed", drawing("\x1b[32;7mA"), CursorShape::hidden, true},
      {"the terminal's own colours", "\x1b[0m\x1b[H\x1b[2J\x1b[2;3H\x1b[32mA\x1b[?25l", CursorShape::hidden, true},
      {"cursor elsewhere", drawing("\x1b[32mA\b"), CursorShape::hidden, true},
      {"cursor shown", drawing("\x1b[32mA", "\x1b[?25h"), CursorShape::hidden, true},
      {"cursor shown as asked", drawing("\x1b[32mA", "\x1b[4 q\x1b[?25h"), CursorShape::underline, false},
      {"wrong shape", drawing("\x1b[32mA", "\x1b[2 q\x1b[?25h"), CursorShape::underline, true},
  };
  for (const Case& c : cases) {
    VtermReader reader({25, 80});
    reader.feed(c.bytes);
    EXPECT_EQ(!reader.differs(one_letter(), c.cursor).empty(), c.differs) << c.what << ": " << reader.differs(one_letter(), c.cursor);
  }
  // Code page 437 glyphs are read back as their characters.
  TextScreen screen;
  screen.put_cell(1, 1, Cell{0x84, 0x07});  // ä
  screen.put_cell(1, 2, Cell{0xDB, 0x07});  // full block
  screen.state().cursor_col = 3;
  VtermReader reader({25, 80});
  reader.feed("\x1b[0;37;40m\x1b[H\x1b[2J\xc3\xa4\xe2\x96\x88\x1b[?25l");
  EXPECT_EQ(reader.differs(screen, CursorShape::hidden), "");
}

}  // namespace
}  // namespace guess::test
