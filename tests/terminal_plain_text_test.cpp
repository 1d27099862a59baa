#include "terminal_codec/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace guess {
namespace {

TEST(PlainText, TextScreenRowsWithoutTheirTrailingBlanks) {
  TextScreen s;
  EXPECT_EQ(plain_text(s), "");
  s.put_cell(1, 1, Cell{'a', 0x07});
  s.put_cell(1, 2, Cell{'b', 0x1F});  // colours do not show
  s.put_cell(3, 3, Cell{0x84, 0x07});  // code page 437 glyphs as UTF-8
  s.put_cell(3, 4, Cell{0x01, 0x07});
  s.put_cell(3, 5, Cell{0, 0x07});     // a blank glyph inside the row
  s.put_cell(3, 6, Cell{'c', 0x07});
  s.put_cell(5, 80, Cell{0, 0x70});    // blanks only: an empty row, dropped at the end
  EXPECT_EQ(plain_text(s), "ab\n\n  \xc3\xa4\xe2\x98\xba c\n");
  s.put_cell(25, 80, Cell{'z', 0x07});
  EXPECT_EQ(plain_text(s).substr(plain_text(s).size() - 82), "\n" + std::string(79, ' ') + "z\n");
}

TEST(PlainText, GraphicsTextGridOfFortyColumns) {
  GraphicsScreen g;
  EXPECT_EQ(plain_text(g), "") << "nothing drawn as text";
  g.locate(2, 5);
  for (char c : std::string("Hi")) g.print_char(static_cast<std::uint8_t>(c));
  g.locate(4, 38);
  for (char c : std::string("wrap")) g.print_char(static_cast<std::uint8_t>(c));  // 40 columns to a row
  g.write_byte(0, 15);  // pixels are no text
  EXPECT_EQ(plain_text(g), "\n    Hi\n\n" + std::string(37, ' ') + "wra\np\n");
}

}  // namespace
}  // namespace guess
