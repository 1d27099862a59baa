/*
 * Checks how one finished line of input turns into a text value or a single-precision number,
 * calling the two parsers directly with no console or host. Tables pair a line with its expected
 * value or failure; a test first asserts which alternative the returned variant holds and only
 * then unpacks it. Table numbers are compared by bit pattern, so a result off by one unit in the
 * last place, or a zero with the wrong sign, fails. The last test compares random decimal lines
 * with the C library's conversion.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "console/line_input.h"

namespace guess {
namespace {

// Turns a parse result into text for failure messages. A number is shown twice: nine significant
// digits are enough to tell any two singles apart, and the hexadecimal form shows the exact binary
// value when two decimals look alike.
std::string describe(const std::variant<float, ParseFailure>& r) {
  if (std::holds_alternative<float>(r)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g (%a)", static_cast<double>(std::get<float>(r)),
                  static_cast<double>(std::get<float>(r)));
    return buf;
  }
  switch (std::get<ParseFailure>(r)) {
    case ParseFailure::redo_from_start:
      return "Redo from start";
    case ParseFailure::overflow:
      return "Overflow";
    case ParseFailure::type_mismatch:
      return "Type mismatch";
  }
  // Reached only for a value outside the three enumerators; it keeps every path returning a
  // string.
  return "?";
}

// Gives the stored bits of a float, so that comparisons are stricter than ==, which takes -0 and
// +0 as equal. Copying with memcpy avoids reading a float through an integer pointer, which the
// aliasing rules forbid. 1.0f gives 0x3F800000.
std::uint32_t bits_of(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// --- Text answers -----------------------------------------------------------

TEST(TextAnswer, TrimsUnquotedValuesAndKeepsQuotedOnesWhole) {
  struct Case {
    const char* line;
    const char* value;
  };
  for (Case c : {
           Case{"1", "1"},
           Case{" 1", "1"},
           Case{"1 ", "1"},
           Case{"  1  ", "1"},
           Case{"", ""},
           Case{"     ", ""},
           Case{"Matti Meikäläinen", "Matti Meikäläinen"},
           Case{"a  b", "a  b"},                // blanks inside stay
           Case{"\"1,2\"", "1,2"},             // the five characters " 1 , 2 "
           Case{"  \" a, b \"  ", " a, b "},   // blanks inside quotes stay
           Case{"\"abc", "abc"},                // no closing quote: the rest of the line
           Case{"\"a,b  ", "a,b  "},
           Case{"\"\"", ""},
           Case{"ab\"c", "ab\"c"},              // a quote inside an unquoted value is a character
           Case{"1 ", "1"},                     // Right at the end of "1" adds a blank
       }) {
    auto r = parse_text_answer(c.line);
    // std::get throws when the variant holds the other alternative, so this has to be an ASSERT:
    // it leaves the test before the next line can throw, and the remaining cases are not run.
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.line;
    EXPECT_EQ(std::get<std::string>(r), c.value) << c.line;
  }
}

// A comma ends an unquoted value, even an empty one, so "," alone fails although an empty line is
// accepted. After a closing quote only blanks may follow: "a"b fails at the b.
TEST(TextAnswer, AnythingButBlanksAfterTheValueIsRedo) {
  for (const char* line : {"1,", "1, 2", ",", " ,", "\"a\"b", "\"a\" ,", "\"a\",\"b\"", "a,\"b\""}) {
    auto r = parse_text_answer(line);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(r)) << line;
    EXPECT_EQ(std::get<ParseFailure>(r), ParseFailure::redo_from_start) << line;
  }
}

// --- Number answers ---------------------------------------------------------

struct NumberCase {
  const char* line;
  float value;
};

TEST(NumberAnswer, DecimalForms) {
  // Expected zeros are +0, and the comparison by bits insists on it: "-1E-50" and "-" must not
  // come back as -0. Above 2^24 singles lie 2 apart, so 16777217 sits between 16777216 and
  // 16777218 and goes to the first, whose significand is even, while 16777219 goes up to 16777220
  // for the same reason.
  for (NumberCase c : {
           NumberCase{"50", 50.0f},
           NumberCase{" 5 0", 50.0f},  // blanks inside are skipped
           NumberCase{"50.5", 50.5f},
           NumberCase{".5", 0.5f},
           NumberCase{"5.", 5.0f},
           NumberCase{"-3", -3.0f},
           NumberCase{"+3", 3.0f},
           NumberCase{"- 3", -3.0f},
           NumberCase{"1E2", 100.0f},
           NumberCase{"1e2", 100.0f},
           NumberCase{"1D2", 100.0f},
           NumberCase{"1d+2", 100.0f},
           NumberCase{"1E-2", 0.01f},
           NumberCase{"1 E 2", 100.0f},
           NumberCase{"1 . 5", 1.5f},
           NumberCase{"1E", 1.0f},   // an E without digits is exponent 0
           NumberCase{"1E+", 1.0f},
           NumberCase{"1E-", 1.0f},
           NumberCase{"000000000000000000005", 5.0f},
           NumberCase{"0.1", 0.1f},
           NumberCase{"12345678", 12345678.0f},
           NumberCase{"16777217", 16777216.0f},  // halfway: ties to even
           NumberCase{"16777219", 16777220.0f},
           NumberCase{"  42  ", 42.0f},
           NumberCase{"1E-50", 0.0f},            // too small to be held
           NumberCase{"-1E-50", 0.0f},
           NumberCase{"0E99999", 0.0f},
           // Lines without any digit give 0.
           NumberCase{"", 0.0f},
           NumberCase{"   ", 0.0f},
           NumberCase{"-", 0.0f},
           NumberCase{"+", 0.0f},
           NumberCase{".", 0.0f},
           NumberCase{"-.", 0.0f},
           // The exponent belongs to the form even after an empty mantissa.
           NumberCase{"E5", 0.0f},
       }) {
    auto r = parse_number_answer(c.line);
    ASSERT_TRUE(std::holds_alternative<float>(r)) << c.line << " gave " << describe(r);
    EXPECT_EQ(bits_of(std::get<float>(r)), bits_of(c.value)) << c.line << " gave " << describe(r);
  }
}

TEST(NumberAnswer, HexAndOctalFormsAreSigned16Or32Bit) {
  // A value up to FFFF is read as 16-bit two's complement, a larger one up to FFFFFFFF as 32-bit.
  // So &H8000 is 32768 - 65536 = -32768, &H10000 stays 65536, and &HFFFF0000 is 4294901760 -
  // 4294967296 = -65536. Octal follows the same rule: &177777 is 65535 and gives -1. With a % mark
  // the range applies after this step, which is why &HFFFF% passes as -1.
  for (NumberCase c : {
           NumberCase{"&HFFFF", -1.0f},
           NumberCase{"&hffff", -1.0f},
           NumberCase{"&H7FFF", 32767.0f},
           NumberCase{"&H8000", -32768.0f},
           NumberCase{"&H0000FFFF", -1.0f},  // the value decides, not the digit count
           NumberCase{"&H10000", 65536.0f},
           NumberCase{"&H7FFFFFFF", 2147483647.0f},
           NumberCase{"&H80000000", -2147483648.0f},
           NumberCase{"&HFFFFFFFF", -1.0f},
           NumberCase{"&HFFFF0000", -65536.0f},
           NumberCase{"&O17", 15.0f},
           NumberCase{"&o17", 15.0f},
           NumberCase{"&17", 15.0f},
           NumberCase{"&177777", -1.0f},
           NumberCase{"&37777777777", -1.0f},
           NumberCase{"  &H10  ", 16.0f},
           NumberCase{"&", 0.0f},  // no digits
           NumberCase{"&H", 0.0f},
           NumberCase{"&O", 0.0f},
           NumberCase{"&HFFFF%", -1.0f},
           NumberCase{"&H10&", 16.0f},
           NumberCase{"&H10!", 16.0f},
           NumberCase{"&H10#", 16.0f},
       }) {
    auto r = parse_number_answer(c.line);
    ASSERT_TRUE(std::holds_alternative<float>(r)) << c.line << " gave " << describe(r);
    EXPECT_EQ(bits_of(std::get<float>(r)), bits_of(c.value)) << c.line << " gave " << describe(r);
  }
}

// The % mark demands a whole number from -32768 to 32767, the & mark one from -2147483648 to
// 2147483647. Both are judged on the value as written, before rounding: 2147483647& is accepted
// although the nearest single is 2147483648, one past the limit. "5.00%" is whole because its
// fraction digits are zeros.
TEST(NumberAnswer, TypeMarks) {
  for (NumberCase c : {
           NumberCase{"5%", 5.0f},
           NumberCase{"5 %", 5.0f},  // blanks inside the decimal form are skipped, up to the mark
           NumberCase{"5% ", 5.0f},
           NumberCase{"5.0%", 5.0f},
           NumberCase{"5.00%", 5.0f},
           NumberCase{"32767%", 32767.0f},
           NumberCase{"-32768%", -32768.0f},
           NumberCase{"3.2767E4%", 32767.0f},
           NumberCase{"%", 0.0f},
           NumberCase{"2147483647&", 2147483648.0f},  // whole and in range; then rounded to single
           NumberCase{"-2147483648&", -2147483648.0f},
           NumberCase{"5!", 5.0f},
           NumberCase{"5#", 5.0f},
           NumberCase{"0.1#", 0.1f},  // no effect: still single precision
       }) {
    auto r = parse_number_answer(c.line);
    ASSERT_TRUE(std::holds_alternative<float>(r)) << c.line << " gave " << describe(r);
    EXPECT_EQ(bits_of(std::get<float>(r)), bits_of(c.value)) << c.line << " gave " << describe(r);
  }
}

// The order of the checks shows in the cases that break two rules. Form comes first, so "1E39x"
// asks again instead of overflowing. The range of a % or & mark comes before the range of a
// single, so "1E40%" is a type mismatch and "1E39" an overflow. The # mark does not widen the
// range: "1E39#" still overflows. "1E-40%" is a mismatch because the value is not whole, however
// close to 0.
TEST(NumberAnswer, Failures) {
  struct Case {
    const char* line;
    ParseFailure failure;
  };
  const auto redo = ParseFailure::redo_from_start, overflow = ParseFailure::overflow,
             mismatch = ParseFailure::type_mismatch;
  for (Case c : {
           Case{"abc", redo},
           Case{"12abc", redo},
           Case{"1,2", redo},
           Case{"5-", redo},
           Case{"1.2.3", redo},
           Case{"--5", redo},
           Case{"1E2.5", redo},
           Case{"1E2E3", redo},
           Case{"5%%", redo},
           Case{"5%x", redo},
           Case{"5%1", redo},
           Case{"&H 10", redo},  // no blanks inside the hexadecimal form
           Case{"&H10 %", redo},
           Case{"&8", redo},
           Case{"&HG", redo},
           Case{"-&H10", redo},
           Case{"1 2x", redo},
           Case{"1E39", overflow},
           Case{"1E400", overflow},
           Case{"-1E39", overflow},
           Case{"1E39#", overflow},
           Case{"&H100000000", overflow},
           Case{"&H123456789ABCDEF0123", overflow},
           Case{"5.5%", mismatch},
           Case{"70000%", mismatch},
           Case{"32768%", mismatch},
           Case{"-32769%", mismatch},
           Case{"0.5%", mismatch},
           Case{"1E40%", mismatch},
           Case{"1E-40%", mismatch},
           Case{"&H10000%", mismatch},
           Case{"&HFFFF0000%", mismatch},
           Case{"2147483648&", mismatch},
           Case{"-2147483649&", mismatch},
           Case{"1.5&", mismatch},
           // A bad form is reported before a value that cannot be held.
           Case{"1E39x", redo},
           Case{"5.5%x", redo},
       }) {
    auto r = parse_number_answer(c.line);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(r)) << c.line << " gave " << describe(r);
    EXPECT_EQ(std::get<ParseFailure>(r), c.failure) << c.line << " gave " << describe(r);
  }
}

TEST(NumberAnswer, SinglePrecisionBoundaries) {
  // Just below 2^-150, the midpoint between 0 and the smallest subnormal.
  const std::string midpoint_low =
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625E-46";
  // (2^24 - 1/2) * 2^104, the midpoint between the largest single and 2^128.
  const std::string midpoint_high = "340282356779733661637539395458142568448";
  // 2^-149, the smallest positive single. ldexp builds it exactly, without relying on a decimal
  // literal being rounded correctly.
  const float smallest = std::ldexp(1.0f, -149);
  // The lines are std::string because several are assembled here. Cutting midpoint_low at its E
  // and appending "1E-46" adds one more digit to the mantissa, which tips the value over the
  // midpoint and up to the smallest subnormal; with 1000 zeros in between, the digit must still
  // count. In the last case 1000 ones with exponent -990 leave ten digits before the point, so a
  // long mantissa alone is no overflow.
  for (auto [line, value] : std::initializer_list<std::pair<std::string, float>>{
           {"3.4028235E+38", FLT_MAX},
           {"-3.4028235E+38", -FLT_MAX},
           {"340282356779733661637539395458142568447", FLT_MAX},
           {"340282356779733661637539395458142568447.999999999999", FLT_MAX},
           {"1.17549435E-38", FLT_MIN},
           {"1.4E-45", smallest},
           {"1.401298E-45", smallest},
           {"-1.4E-45", -smallest},
           {"7.1E-46", smallest},
           {"7E-46", 0.0f},
           {midpoint_low, 0.0f},  // a tie goes to the even neighbour, 0
           {midpoint_low.substr(0, midpoint_low.find('E')) + "1E-46", smallest},
           // A tie far beyond the kept digits is still seen as above it.
           {midpoint_low.substr(0, midpoint_low.find('E')) + std::string(1000, '0') + "1E-46", smallest},
           // Exactly between 1 and the next single, then a hair above: rounding
           // through double would land on the tie and give 1.
           {"1.000000059604644775390625", 1.0f},
           {"1.0000000596046447753906250000000001", std::nextafter(1.0f, 2.0f)},
           {"1E-999999999", 0.0f},
           {"1E-99999999999999999999999", 0.0f},
           {"0." + std::string(300, '0') + "1", 0.0f},
           {std::string(1000, '1') + "E-990", 1111111111.1111111f},
       }) {
    auto r = parse_number_answer(line);
    ASSERT_TRUE(std::holds_alternative<float>(r)) << line.substr(0, 60) << " gave " << describe(r);
    // Some lines are over a thousand characters long, so the messages quote just the first 60.
    EXPECT_EQ(bits_of(std::get<float>(r)), bits_of(value)) << line.substr(0, 60) << " gave " << describe(r);
  }
  // At midpoint_high the even neighbour would be 2^128, which a single cannot hold, so the tie is
  // an overflow, while the same number less 1 gave FLT_MAX above. The last line has an exponent
  // too large for a 64-bit integer; it must count as huge instead of wrapping round to some small
  // value.
  for (const std::string& line : {std::string("3.4028236E+38"), std::string("-3.4028236E+38"), midpoint_high,
                                  midpoint_high + ".0000000000001", "1" + std::string(300, '0'),
                                  std::string("1E999999999"), std::string("1E99999999999999999999999")}) {
    auto r = parse_number_answer(line);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(r)) << line << " gave " << describe(r);
    EXPECT_EQ(std::get<ParseFailure>(r), ParseFailure::overflow) << line;
  }
}

// The C library's strtof is correctly rounded; on the forms both accept the
// results must agree bit for bit.
TEST(NumberAnswer, AgreesWithCorrectlyRoundedLibraryConversion) {
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 gen(20261223);
  // Makes n random decimal digits, leading zeros included. For n = 0 the result is empty, which
  // below produces lines with a bare point such as "12.E5".
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + gen() % 10));
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    if (gen() % 2) line += '-';
    // At least one digit, at most 40: far more than a single can hold, so the rounding has to take
    // the surplus digits into account.
    line += digits(1 + static_cast<int>(gen() % 40));
    if (gen() % 2) line += "." + digits(static_cast<int>(gen() % 30));
    // Gives -90 to 49. The cast comes before the subtraction because the generator's values are
    // unsigned and would wrap below 0. The span reaches both ends of the range: one digit with
    // E-90 becomes 0, and 40 digits with E49 usually overflow.
    const int e = static_cast<int>(gen() % 140) - 90;
    line += "E" + std::to_string(e);

    // strtof sets errno on a range error but does not clear it on success, so a value left from an
    // earlier line would be taken for this one's.
    errno = 0;
    const float expected = std::strtof(line.c_str(), nullptr);
    // ERANGE alone is not enough, since strtof may also set it for results too small to be held
    // normally; only an infinite result is an overflow.
    const bool overflow = errno == ERANGE && std::isinf(expected);
    auto r = parse_number_answer(line);
    if (overflow) {
      ASSERT_TRUE(std::holds_alternative<ParseFailure>(r)) << line << " gave " << describe(r);
      EXPECT_EQ(std::get<ParseFailure>(r), ParseFailure::overflow) << line;
      // The variant holds no float here, so the comparisons below must be skipped.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<float>(r)) << line << " gave " << describe(r);
    // For a negative line too small to be held strtof gives -0, while the parser gives +0, as the
    // tables above require. The bits differ, so zeros are compared by value.
    if (expected == 0.0f) {
      EXPECT_EQ(std::get<float>(r), 0.0f) << line;
    } else {
      ASSERT_EQ(bits_of(std::get<float>(r)), bits_of(expected)) << line << " gave " << describe(r);
    }
  }
}

}  // namespace
}  // namespace guess
