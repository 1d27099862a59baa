#include <gtest/gtest.h>

#include "console/number_format.h"

namespace guess {
namespace {

TEST(ListFormat, EveryRowOfTheTable) {
  const std::pair<float, const char*> cases[] = {
      {5, " 5"},
      {666, " 666"},
      {50.5f, " 50.5"},
      {100, " 100"},
      {1000, " 1000"},
      {0, " 0"},
      {-0.0f, " 0"},
      {-3, "-3"},
      {0.1f, " .1"},
      {0.05f, " .05"},
      {2.0f / 3.0f, " .6666667"},
      {1000000, " 1000000"},
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {0.00000001f, " 1E-08"},
      {37.5f, " 37.5"},
      {-0.5f, "-.5"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1234567, " 1234567"},
      {123.456f, " 123.456"},
      {3.4028235e38f, " 3.402823E+38"},
      {1e-45f, " 1.401298E-45"},
      {1e20f, " 1E+20"},
      {-1.25e-30f, "-1.25E-30"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
}

TEST(ListFormat, RoundingCarriesThroughNines) {
  // 9999999.5 is stored as 10000000; 0.99999995 as 0.99999994039...
  EXPECT_EQ(format_number(9999999.5f), " 1E+07");
  EXPECT_EQ(format_number(0.99999995f), " .9999999");
  // 99999.99609375 is exact in single precision: its eighth digit carries.
  EXPECT_EQ(format_number(99999.99609375f), " 100000");
  // 9999999.0 keeps its seven digits.
  EXPECT_EQ(format_number(9999999.0f), " 9999999");
  // 99999996 is exact: the carry reaches the exponent form.
  EXPECT_EQ(format_number(99999996.0f), " 1E+08");
  // 0.0000099999997 carries into a shorter digit string with a higher exponent.
  EXPECT_EQ(format_number(0.0000099999997f), " .00001");
  // The eighth digit alone decides: 1.2345674999 keeps 1.234567.
  EXPECT_EQ(format_number(1.2345674f), " 1.234567");
}

}  // namespace
}  // namespace guess
