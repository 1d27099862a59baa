#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <string>

#include "console/font8x16.h"

namespace guess {
namespace {

using Glyph = std::array<std::uint8_t, 16>;

std::string picture(const Glyph& g) {
  std::string s;
  for (std::uint8_t row : g) {
    for (int x = 0; x < 8; ++x) s += (row & (0x80 >> x)) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// The first and last rows with a lit dot (16, -1 for a blank glyph).
int top_row(const Glyph& g) {
  for (int y = 0; y < 16; ++y)
    if (g[y]) return y;
  return 16;
}

bool rows_equal(const Glyph& a, const Glyph& b, int from, int to) {
  for (int y = from; y <= to; ++y)
    if (a[y] != b[y]) return false;
  return true;
}

TEST(Font8x16, EveryCodeHasItsOwnGlyph) {
  const auto& f = font8x16();
  const std::set<int> blanks{0x00, 0x20, 0xFF};
  std::set<Glyph> seen;
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = f[code];
    const bool lit = std::any_of(g.begin(), g.end(), [](std::uint8_t row) { return row != 0; });
    EXPECT_EQ(lit, !blanks.contains(code)) << std::hex << code;
    if (lit) {
      EXPECT_TRUE(seen.insert(g).second) << "glyph of " << std::hex << code << " repeats another";
    }
  }
}

// Letters and digits leave column 7 (with the blank ninth: two dots between
// neighbours) and the first and last rows (a dot between lines) free;
// capitals and digits stand on rows 3 to 11, the small letters without
// ascenders from row 5.
TEST(Font8x16, LettersKeepTheirRowsAndColumns) {
  const auto& f = font8x16();
  for (int code = 0; code < 128; ++code) {
    const bool capital = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    const bool small = code >= 'a' && code <= 'z';
    if (!capital && !small) continue;
    const Glyph& g = f[code];
    const std::string what = std::string(1, static_cast<char>(code)) + "\n" + picture(g);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(g[y] & 1, 0) << what << "row " << y;
    EXPECT_EQ(g[0] | g[15], 0) << what;
    if (capital) {
      EXPECT_EQ(top_row(g), 3) << what;
      if (code != 'Q') {
        EXPECT_TRUE(g[12] == 0 && g[13] == 0 && g[14] == 0) << what;
      }
    }
  }
  for (char c : std::string("acemnorsuvwxz")) EXPECT_EQ(top_row(f[static_cast<unsigned char>(c)]), 5) << c;
  for (char c : std::string("bdhklf")) EXPECT_EQ(top_row(f[static_cast<unsigned char>(c)]), 3) << c;
  for (char c : std::string("gjpqy")) EXPECT_NE(f[static_cast<unsigned char>(c)][14], 0) << c << " descends";
}

// A capital with a mark is its plain capital at full height with the mark
// above it (or the cedilla below); the small letter is the plain small letter
// with its mark lower down, so that the two never read alike.
TEST(Font8x16, CapitalsWithMarksDifferFromTheirSmallLetters) {
  const auto& f = font8x16();
  struct Pair {
    std::uint8_t capital, small;
    char plain_capital, plain_small;  // 0: a letter of its own
    const char* name;
  } pairs[] = {
      {0x8E, 0x84, 'A', 'a', "A diaeresis"}, {0x8F, 0x86, 'A', 'a', "A ring"},  {0x99, 0x94, 'O', 'o', "O diaeresis"},
      {0x9A, 0x81, 'U', 'u', "U diaeresis"}, {0x90, 0x82, 'E', 'e', "E acute"}, {0x80, 0x87, 'C', 'c', "C cedilla"},
      {0xA5, 0xA4, 'N', 'n', "N tilde"},     {0x92, 0x91, 0, 0, "AE"},
  };
  for (const Pair& p : pairs) {
    const Glyph &cap = f[p.capital], &small = f[p.small];
    const std::string what = std::string(p.name) + "\n" + picture(cap) + "against\n" + picture(small);
    EXPECT_NE(cap, small) << what;
    if (p.plain_capital == 0) {
      EXPECT_EQ(top_row(cap), 3) << what;
      EXPECT_EQ(top_row(small), 5) << what;
      continue;
    }
    const Glyph &plain_cap = f[static_cast<unsigned char>(p.plain_capital)],
                &plain_small = f[static_cast<unsigned char>(p.plain_small)];
    const bool cedilla = p.capital == 0x80;
    // The letter itself untouched, the mark outside it.
    EXPECT_TRUE(rows_equal(cap, plain_cap, 3, 11)) << what;
    EXPECT_TRUE(rows_equal(small, plain_small, 5, 11)) << what;
    if (cedilla) {
      EXPECT_TRUE(rows_equal(cap, plain_cap, 0, 2) && !rows_equal(cap, plain_cap, 12, 14)) << what;
      EXPECT_TRUE(rows_equal(small, plain_small, 0, 4) && !rows_equal(small, plain_small, 12, 14)) << what;
    } else {
      EXPECT_TRUE(rows_equal(cap, plain_cap, 12, 15) && !rows_equal(cap, plain_cap, 0, 2)) << what;
      EXPECT_LE(top_row(cap), 1) << what;
      EXPECT_TRUE(rows_equal(small, plain_small, 12, 15) && !rows_equal(small, plain_small, 1, 4)) << what;
      EXPECT_GE(top_row(small), 1) << what;
      // The capital's mark ends above where the small letter's begins to rise.
      EXPECT_LT(top_row(cap), top_row(small)) << what;
    }
  }
}

// Line drawing: each glyph's lines leave the cell where its neighbour's lines
// enter, a single line as two dots, a double line as two lines of one dot.
TEST(Font8x16, LineDrawingJoinsAcrossCells) {
  enum Arm { none, single, twin };
  struct Box {
    std::uint8_t code;
    Arm up, down, left, right;
  } boxes[] = {
      {0xB3, single, single, none, none},   {0xB4, single, single, single, none}, {0xB5, single, single, twin, none},
      {0xB6, twin, twin, single, none},     {0xB7, none, twin, single, none},     {0xB8, none, single, twin, none},
      {0xB9, twin, twin, twin, none},       {0xBA, twin, twin, none, none},       {0xBB, none, twin, twin, none},
      {0xBC, twin, none, twin, none},       {0xBD, twin, none, single, none},     {0xBE, single, none, twin, none},
      {0xBF, none, single, single, none},   {0xC0, single, none, none, single},   {0xC1, single, none, single, single},
      {0xC2, none, single, single, single}, {0xC3, single, single, none, single}, {0xC4, none, none, single, single},
      {0xC5, single, single, single, single}, {0xC6, single, single, none, twin}, {0xC7, twin, twin, none, single},
      {0xC8, twin, none, none, twin},       {0xC9, none, twin, none, twin},       {0xCA, twin, none, twin, twin},
      {0xCB, none, twin, twin, twin},       {0xCC, twin, twin, none, twin},       {0xCD, none, none, twin, twin},
      {0xCE, twin, twin, twin, twin},       {0xCF, single, none, twin, twin},     {0xD0, twin, none, single, single},
      {0xD1, none, single, twin, twin},     {0xD2, none, twin, single, single},   {0xD3, twin, none, none, single},
      {0xD4, single, none, none, twin},     {0xD5, none, single, none, twin},     {0xD6, none, twin, none, single},
      {0xD7, twin, twin, single, single},   {0xD8, single, single, twin, twin},   {0xD9, single, none, single, none},
      {0xDA, none, single, none, single},
  };
  // The dots on an edge: columns 3-4 or 2 and 5 on the top and bottom rows,
  // rows 7-8 or 6 and 9 on the left and right columns.
  constexpr std::uint8_t across[] = {0x00, 0x18, 0x24};
  constexpr std::uint16_t down[] = {0x0000, 0x0180, 0x0240};  // bit y: row y
  const auto column = [](const Glyph& g, int x) {
    std::uint16_t bits = 0;
    for (int y = 0; y < 16; ++y)
      if (g[y] & (0x80 >> x)) bits |= static_cast<std::uint16_t>(1u << y);
    return bits;
  };
  const auto& f = font8x16();
  for (const Box& b : boxes) {
    const Glyph& g = f[b.code];
    const std::string what = "code " + std::to_string(b.code) + "\n" + picture(g);
    EXPECT_EQ(g[0], across[b.up]) << what;
    EXPECT_EQ(g[15], across[b.down]) << what;
    EXPECT_EQ(column(g, 0), down[b.left]) << what;
    EXPECT_EQ(column(g, 7), down[b.right]) << what;
    // A line to the right goes on through the ninth dot into the next cell.
    if (b.right != none) {
      EXPECT_TRUE(ninth_column_repeats(b.code)) << what;
    }
  }

  // Shades repeat every two rows at a quarter, half and three quarters; blocks are exact.
  const int density[] = {25, 50, 75};
  for (int i = 0; i < 3; ++i) {
    const Glyph& g = f[0xB0 + i];
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
      lit += std::popcount(g[y]);
      EXPECT_EQ(g[y], g[(y + 2) % 16]) << "shade " << i << " row " << y;
    }
    EXPECT_EQ(lit * 100 / 128, density[i]) << "shade " << i;
  }
}

// The 9-dot cell: the eight dots of the glyph, then the ninth, which repeats
// the eighth for C0h to DFh only (a lit eighth dot elsewhere stays apart).
TEST(Font8x16, TheNinthDotRepeatsTheEighthForLineDrawingOnly) {
  const auto& f = font8x16();
  for (int code = 0; code < 256; ++code) {
    const auto ch = static_cast<std::uint8_t>(code);
    const bool repeats = code >= 0xC0 && code <= 0xDF;
    EXPECT_EQ(ninth_column_repeats(ch), repeats) << code;
    for (int y = 0; y < 16; ++y) {
      const std::uint16_t row = nine_dot_row(ch, y);
      EXPECT_EQ(row >> 1, f[code][y]) << code << " row " << y;
      EXPECT_EQ(row & 1, repeats ? f[code][y] & 1 : 0) << code << " row " << y;
    }
  }
  // Cases that tell the two apart: a horizontal line on each side of the range, shades and blocks.
  EXPECT_EQ(nine_dot_row(0xC4, 7), 0x1FF);  // ─ joins its neighbour
  EXPECT_EQ(nine_dot_row(0xDB, 0), 0x1FF);  // █ fills the whole cell
  EXPECT_EQ(nine_dot_row(0xDE, 3), 0x01F);  // ▐ five dots wide
  EXPECT_EQ(nine_dot_row(0xDD, 3), 0x1E0);  // ▌ four
  EXPECT_EQ(nine_dot_row(0xB2, 0) & 1, 0);  // ▓ keeps its gap column
  EXPECT_EQ(nine_dot_row('_', 14), 0x1FE);  // an underscore stays apart from the next
}

}  // namespace
}  // namespace guess
