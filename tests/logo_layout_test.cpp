/*
 * Checks the arithmetic behind the logo with tables of worked cases, with no screen or file
 * involved. Header bytes become signed 16-bit words, halves round to the even neighbour, and a
 * parsed header turns into padding, stride, last indexes and screen offsets. compute_layout
 * reports trouble through a fault argument, so its tests look at that as well as at the layout.
 */
#include <gtest/gtest.h>

#include "logo/logo.h"

namespace guess {
namespace {

// The high byte counts 256 and its top bit carries the sign: 0x38, 0xFF is 65336, and less 65536
// that is -200.
TEST(LogoHeaderWord, SixteenBitsWidenedWithTheirSign) {
  struct Case {
    std::uint8_t low, high;
    std::int32_t value;
  } cases[] = {
      {0x00, 0x00, 0},      {0x40, 0x01, 320},    {0xFF, 0x7F, 32767}, {0x00, 0x80, -32768},
      {0x38, 0xFF, -200},   {0xFF, 0xFF, -1},     {0x36, 0x04, 1078},
  };
  for (const Case& c : cases) EXPECT_EQ(header_word(c.low, c.high), c.value) << int(c.low) << "," << int(c.high);
}

TEST(LogoRounding, ExactHalvesGoToTheEvenNeighbour) {
  struct Case {
    double in, out;
  } cases[] = {{15.5, 16}, {16.5, 16}, {109.5, 110}, {108.5, 108}, {49.5, 50}, {-0.5, 0}, {-1.5, -2},
               {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {3.02, 3}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
}

// The rows fit 21 minus half the length, rounded half to even: 11 gives 15.5 and so 16, 41 gives
// 0.5 and so 0.
TEST(LogoCursor, ColumnFromTheNameLength) {
  struct Case {
    std::size_t length;
    int column;
  } cases[] = {{11, 16}, {1, 20}, {40, 1}, {39, 2}, {41, 0}, {42, 0}, {44, -1}, {0, 21}};
  for (const Case& c : cases) EXPECT_EQ(logo_cursor_column(c.length), c.column) << c.length;
}

struct LayoutCase {
  const char* what;
  LogoHeader header;  // file_size, data_offset, width, height, bits_per_pixel
  LogoLayout layout;  // row_padding, row_stride, last_row, last_column, x_offset, y_offset
};

// Padding comes from the file size, not from the width: (11582 - 1078) / 101 is 104, less the
// width 101 leaves 3.
TEST(LogoLayoutTable, EdgeCases) {
  const LayoutCase cases[] = {
      {"full screen", {65078, 1078, 320, 200, 8}, {0, 320, 199, 319, 0, 0}},
      {"101 x 101", {11582, 1078, 101, 101, 8}, {3, 104, 100, 100, 110, 50}},
      {"103 wide", {1078 + 104 * 10, 1078, 103, 10, 8}, {1, 104, 9, 102, 108, 95}},
      {"640 x 480", {1078 + 640 * 480, 1078, 640, 480, 8}, {0, 640, 199, 319, 0, 0}},
      {"two stray bytes", {1078 + 100 * 100 + 2, 1078, 100, 100, 8}, {0, 100, 99, 99, 110, 50}},
      {"top-down", {1078 + 320 * 200, 1078, 320, -200, 8}, {-640, -320, -201, 319, 0, 200}},
      {"negative width", {2000, 1078, -5, 10, 8}, {97, 92, 9, -6, 162, 95}},
      {"offset past the end", {1000, 5000, 10, 10, -8}, {-410, -400, 9, 9, 155, 95}},
      {"width 32767", {1078 + 32768 * 2, 1078, 32767, 2, 8}, {1, 32768, 1, 319, 0, 99}},
  };
  for (const LayoutCase& c : cases) {
    // Starts as a fault, so the check below fails unless compute_layout itself writes none.
    LayoutFault fault = LayoutFault::overflow;
    const LogoLayout l = compute_layout(c.header, fault);
    EXPECT_EQ(fault, LayoutFault::none) << c.what;
    EXPECT_EQ(l.row_padding, c.layout.row_padding) << c.what;
    EXPECT_EQ(l.row_stride, c.layout.row_stride) << c.what;
    EXPECT_EQ(l.last_row, c.layout.last_row) << c.what;
    EXPECT_EQ(l.last_column, c.layout.last_column) << c.what;
    EXPECT_EQ(l.x_offset, c.layout.x_offset) << c.what;
    EXPECT_EQ(l.y_offset, c.layout.y_offset) << c.what;
  }
}

// With height 0 the bytes behind the offset decide: 922 / 0 is a division by zero, 0 / 0 an
// overflow.
TEST(LogoLayoutTable, Faults) {
  struct Case {
    const char* what;
    LogoHeader header;
    LayoutFault fault;
  } cases[] = {
      {"height 0", {2000, 1078, 10, 0, 8}, LayoutFault::division_by_zero},
      {"height 0 and nothing behind the offset", {1078, 1078, 10, 0, 8}, LayoutFault::overflow},
      {"size minus offset leaves 32 bits", {2147483647, -32768, 10, 10, 8}, LayoutFault::overflow},
      {"padding leaves 32 bits", {2147483647, 0, -32768, 1, 8}, LayoutFault::overflow},
  };
  for (const Case& c : cases) {
    LayoutFault fault = LayoutFault::none;
    compute_layout(c.header, fault);
    EXPECT_EQ(fault, c.fault) << c.what;
  }
}

}  // namespace
}  // namespace guess
