/*
 * Checks a 320 by 200 graphics screen from the palette and font tables up to text printed through
 * the console. Tests that build a screen themselves call reset() before using it. Printing has to
 * change the pixels, the grid of character cells and the cursor together, so the text tests look
 * at all three. Pixels are turned back into font rows by cell_bits, which makes the font table
 * itself the expected picture.
 */
#include <gtest/gtest.h>

#include <set>

#include "console/console.h"
#include "console/graphics_screen.h"
#include "headless/headless_host.h"

namespace guess {
namespace {

TEST(GraphicsPalette, StandardDefaultColours) {
  const auto& p = GraphicsScreen::default_palette();
  struct Case {
    int index;
    Rgb6 rgb;
  } cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {4, {42, 0, 0}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {9, {21, 21, 63}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {24, {28, 28, 28}}, {25, {32, 32, 32}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},    {34, {31, 0, 63}},   {36, {63, 0, 63}},
      {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},    {52, {0, 63, 63}},   {55, {0, 16, 63}},
      {56, {31, 31, 63}},  {80, {45, 45, 63}},  {104, {0, 0, 28}},   {112, {28, 0, 0}},   {176, {0, 0, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(p[c.index], c.rgb) << c.index;
  // Starts at 17 because each entry is compared with the one before it, and 16 is the black foot
  // of the ramp. Comparing red alone is enough, since the next check demands equal red, green and
  // blue.
  for (int i = 17; i < 32; ++i) {
    EXPECT_GT(p[i].r, p[i - 1].r) << i;  // the grey ramp rises
    EXPECT_TRUE(p[i].r == p[i].g && p[i].g == p[i].b) << i;
  }
  // Also covers the entries the table above skips. A colour level has six bits, so 63 is full
  // brightness.
  for (const Rgb6& c : p) EXPECT_TRUE(c.r <= 63 && c.g <= 63 && c.b <= 63);
}

TEST(GraphicsFont, EveryCodeHasItsOwnGlyph) {
  const auto& f = font8x8();
  // These three codes must have an empty glyph and every other code a lit pixel. They are kept out
  // of the set below, where identical empty glyphs would count as repeats.
  const std::set<int> blanks{0x00, 0x20, 0xFF};
  std::set<std::array<std::uint8_t, 8>> seen;
  for (int code = 0; code < 256; ++code) {
    const auto& g = f[code];
    const bool lit = std::any_of(g.begin(), g.end(), [](std::uint8_t row) { return row != 0; });
    EXPECT_EQ(lit, !blanks.contains(code)) << std::hex << code;
    if (lit) {
      EXPECT_TRUE(seen.insert(g).second) << "glyph of " << std::hex << code << " repeats another";
    }
  }
}

TEST(GraphicsFont, LettersAndDigitsKeepTheRightColumnFree) {
  const auto& f = font8x8();
  for (int code = 0; code < 256; ++code) {
    const bool alnum = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    if (!alnum) continue;
    // Bit 0 is the rightmost pixel of a glyph row. Cells touch each other on the screen, so this
    // free column is what separates neighbouring letters.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(f[code][row] & 1, 0) << static_cast<char>(code) << " row " << row;
  }
}

// The pixels of the text cell at (row, col), row by row: 8 bytes of 8 bits.
std::array<std::uint8_t, 8> cell_bits(const GraphicsScreen& s, int row, int col, std::uint8_t color) {
  std::array<std::uint8_t, 8> bits{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Rows and columns count from 1 but pixels from 0: cell (25, 40) begins at x = 312, y = 192.
      const std::uint8_t px = s.pixel((col - 1) * 8 + x, (row - 1) * 8 + y);
      // A third value would otherwise pass silently as an unlit pixel. The caller must give a
      // colour other than 0, or the background would count as lit.
      EXPECT_TRUE(px == 0 || px == color) << int(px);
      // The leftmost pixel is the top bit, as in the font: x = 0 gives 0x80, x = 7 gives 0x01.
      if (px == color) bits[y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  return bits;
}

TEST(GraphicsText, CharactersAreDrawnInTheTextColourOnColourZero) {
  GraphicsScreen s;
  s.reset();
  s.write_byte(0, 99);  // under the first cell: a glyph cell is drawn whole
  s.print_char('A');
  EXPECT_EQ(cell_bits(s, 1, 1, 15), font8x8()['A']);
  EXPECT_EQ(s.text_cell(1, 1).ch, 'A');
  EXPECT_EQ(s.text_cell(1, 1).color, 15);
  EXPECT_EQ(s.cursor_col(), 2);

  s.set_text_color(0x84);
  s.locate(25, 40);
  s.print_char(0x94);
  // Filling the last column does not scroll yet: the character is still on row 25 until another
  // one is printed.
  EXPECT_EQ(cell_bits(s, 25, 40, 0x84), font8x8()[0x94]);
  EXPECT_EQ(s.text_cell(25, 40).color, 0x84);
  // The row is full: the next character starts the next row, here by scrolling.
  s.print_char('x');
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.text_cell(24, 40).ch, 0x94);
  EXPECT_EQ(s.text_cell(25, 1).ch, 'x');
  EXPECT_EQ(cell_bits(s, 24, 40, 0x84), font8x8()[0x94]);
  EXPECT_EQ(cell_bits(s, 25, 1, 0x84), font8x8()['x']);
}

TEST(GraphicsText, LineEndOnTheLastRowScrollsEverything) {
  GraphicsScreen s;
  s.reset();
  s.locate(1, 1);
  s.print_char('T');
  // Marks every pixel row at x = 300 with its own value from 1 to 200. None is 0, so a marked row
  // differs from a blanked one.
  for (int y = 0; y < 200; ++y) s.write_byte(y * 320 + 300, static_cast<std::uint8_t>(y + 1));
  s.locate(25, 5);
  s.line_end();
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
  // Scrolling moves the picture up by one text row of 8 pixels. Pixel row 0 now shows what row 8
  // held, 8 + 1 = 9, and row 191 shows 200.
  for (int y = 0; y < 192; ++y) EXPECT_EQ(s.pixel(300, y), y + 9) << y;
  for (int y = 192; y < 200; ++y) EXPECT_EQ(s.pixel(300, y), 0) << y;
  EXPECT_EQ(s.text_cell(1, 1).ch, 0);  // row 1 went off the top

  // Away from the last row it is the cursor that goes down, from row 3 to row 4.
  s.locate(3, 7);
  s.line_end();
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(GraphicsText, ClearKeepsTheRegisters) {
  GraphicsScreen s;
  s.reset();
  // Differs from the default black, so the checks can tell clear(), which keeps it, from reset(),
  // which restores it.
  s.set_register(0, Rgb6{10, 20, 30});
  s.print_char('Q');
  // The last byte of the screen, 320 * 200 - 1, so that a clear stopping short is noticed.
  s.write_byte(63999, 7);
  s.clear();
  EXPECT_EQ(s.palette()[0], (Rgb6{10, 20, 30}));
  EXPECT_TRUE(std::all_of(s.pixels().begin(), s.pixels().end(), [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ(s.text_cell(1, 1).ch, 0);
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 1);
  s.reset();
  EXPECT_EQ(s.palette(), GraphicsScreen::default_palette());
  EXPECT_EQ(s.text_color(), 15);
}

TEST(GraphicsText, ConsoleTextAfterTheModeSwitchIsWhite) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.set_screen_mode(13);
  con.print_text("Hi");
  // Held by reference, so the register change made further down shows up through it.
  const GraphicsScreen& g = con.graphics();
  EXPECT_EQ(g.text_cell(1, 1).color, 15);
  EXPECT_EQ(g.palette()[15], (Rgb6{63, 63, 63}));
  EXPECT_EQ(cell_bits(g, 1, 2, 15), font8x8()['i']);
  con.set_color_register(0, 1, 2, 3);
  EXPECT_EQ(g.palette()[0], (Rgb6{1, 2, 3}));
}

}  // namespace
}  // namespace guess
