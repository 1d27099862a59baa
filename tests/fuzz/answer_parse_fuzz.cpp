// Any typed line into the two answer parsers. Each answer is checked against
// what must hold for every line, against a plain model for the forms simple
// enough to state here, and against variants of the line that must not change
// the answer (letter case, D for E, blanks inside a number).
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/line_input.h"

using guess::ParseFailure;

namespace {

using TextAnswer = std::variant<std::string, ParseFailure>;
using NumberAnswer = std::variant<float, ParseFailure>;

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "answer parse: %s; line of %zu bytes:", what, line.size());
  for (unsigned char c : line) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

// The text answer as it is defined: blanks skipped, then a quoted value or
// one running to the first comma, with only blanks allowed behind it.
TextAnswer model_text(std::string_view line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::string();
  std::string_view value, rest;
  if (line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    value = line.substr(i + 1, close - i - 1);
    rest = line.substr(close + 1);
  } else {
    const std::size_t comma = line.find(',', i);
    value = line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (comma != std::string_view::npos) return ParseFailure::redo_from_start;
  }
  if (rest.find_first_not_of(' ') != std::string_view::npos) return ParseFailure::redo_from_start;
  return std::string(value);
}

bool same(const NumberAnswer& a, const NumberAnswer& b) {
  if (a.index() != b.index()) return false;
  if (std::holds_alternative<ParseFailure>(a)) return std::get<ParseFailure>(a) == std::get<ParseFailure>(b);
  // Exactly the same single-precision value (0 and -0 alike).
  return std::get<float>(a) == std::get<float>(b);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The expected answer for a plain decimal line: blanks, a sign, digits with at
// most one point, an exponent of up to three digits, a type mark, blanks.
// Nothing for other lines, or where the value lies so close to the limits of
// single precision that rounding decides (tested elsewhere).
std::optional<NumberAnswer> model_decimal(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string normal;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) normal += line[i++];
  std::size_t digits = 0, points = 0;
  std::string mantissa;
  while (i < line.size() && (is_digit(line[i]) || line[i] == '.')) {
    if (line[i] == '.') ++points; else ++digits;
    mantissa += line[i++];
  }
  if (points > 1 || digits > 30) return std::nullopt;
  std::string exponent;
  if (i < line.size() && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    if (digits == 0) return std::nullopt;
    ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) exponent += line[i++];
    std::size_t n = 0;
    while (i < line.size() && is_digit(line[i])) exponent += line[i++], ++n;
    if (n > 3) return std::nullopt;
    if (n == 0) exponent = "0";  // "E" without digits: exponent 0
  }
  char mark = 0;
  if (i < line.size() && (line[i] == '!' || line[i] == '#' || line[i] == '%' || line[i] == '&')) mark = line[i++];
  while (i < line.size() && line[i] == ' ') ++i;
  if (i != line.size()) return std::nullopt;
  if (digits == 0) return exponent.empty() && mark == 0 ? std::optional<NumberAnswer>(0.0f) : std::nullopt;
  normal += mantissa;
  if (!exponent.empty()) normal += "e" + exponent;
  if (mark == '%' || mark == '&') {
    // Whole and within a signed 16-bit (%) or 32-bit (&) integer, else
    // "Type mismatch"; stated here for short plain numbers, which are exact.
    if (!exponent.empty() || digits > 7) return std::nullopt;
    const std::size_t point = mantissa.find('.');
    const bool whole = point == std::string::npos || mantissa.find_first_not_of('0', point + 1) == std::string::npos;
    const double v = std::strtod(normal.c_str(), nullptr);
    const bool fits = mark == '%' ? v >= -32768 && v <= 32767 : v >= -2147483648.0 && v <= 2147483647.0;
    if (!whole || !fits) return ParseFailure::type_mismatch;
    return NumberAnswer(static_cast<float>(v));
  }
  const double wide = std::fabs(std::strtod(normal.c_str(), nullptr));
  if (wide > 3.41e38) return ParseFailure::overflow;
  if (wide >= 3.40e38) return std::nullopt;
  if (wide != 0 && wide < 1e-46) return NumberAnswer(0.0f);
  if (wide != 0 && wide < FLT_MIN) return std::nullopt;
  return NumberAnswer(std::strtof(normal.c_str(), nullptr));
}

// "&H" and hexadecimal digits, or "&O" / "&" and octal digits, between blanks:
// 16-bit values are signed 16-bit numbers, larger ones signed 32-bit numbers.
std::optional<NumberAnswer> model_radix(std::string_view line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos || line[i] != '&') return std::nullopt;
  ++i;
  int base = 8;
  if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) base = 16, ++i;
  else if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) ++i;
  std::uint64_t v = 0;
  std::size_t n = 0;
  for (; i < line.size() && line[i] != ' '; ++i, ++n) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    const int d = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
    if (d >= base || n >= 16) return std::nullopt;
    v = v * base + d;
  }
  if (n == 0 || line.find_first_not_of(' ', i) != std::string_view::npos || v > 0xFFFFFFFFu) return std::nullopt;
  const std::int64_t s = v <= 0xFFFF ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
  return NumberAnswer(static_cast<float>(s));
}

void check_number(std::string_view line) {
  const NumberAnswer got = guess::parse_number_answer(line);
  if (std::holds_alternative<float>(got) && !std::isfinite(std::get<float>(got))) fail("number not finite", line);

  if (auto want = model_decimal(line); want && !same(*want, got)) fail("decimal number differs from the model", line);
  if (auto want = model_radix(line); want && !same(*want, got)) fail("radix number differs from the model", line);

  if (line.find('&') != std::string_view::npos) return;  // hexadecimal digits are letters
  std::string upper(line), lower(line), d_for_e(line);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : d_for_e) {
    if (c == 'E') c = 'D'; else if (c == 'e') c = 'd';
    else if (c == 'D') c = 'E'; else if (c == 'd') c = 'e';
  }
  if (!same(got, guess::parse_number_answer(upper))) fail("upper case changes the number", line);
  if (!same(got, guess::parse_number_answer(lower))) fail("lower case changes the number", line);
  if (!same(got, guess::parse_number_answer(d_for_e))) fail("D and E differ", line);

  // Blanks inside a number are skipped. Left out: lines with a type mark,
  // where a blank before the mark is a question of its own.
  if (line.find_first_of("%!#") != std::string_view::npos || line.size() > 64) return;
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  for (std::size_t at = start + 1; at <= line.size(); ++at) {
    std::string spaced(line);
    spaced.insert(at, 1, ' ');
    if (!same(got, guess::parse_number_answer(spaced))) fail("a blank inside changes the number", spaced);
  }
}

void check_text(std::string_view line) {
  const TextAnswer got = guess::parse_text_answer(line);
  if (std::holds_alternative<ParseFailure>(got)) {
    if (std::get<ParseFailure>(got) != ParseFailure::redo_from_start) fail("text with a number's failure", line);
  } else if (std::get<std::string>(got).size() > line.size()) {
    fail("text answer longer than the line", line);
  }
  if (got != model_text(line)) fail("text answer differs from the model", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  check_text(line);
  check_number(line);
  return 0;
}
