// The answer of a finished input line: a text, or a number in the decimal,
// hexadecimal or octal form, converted to single precision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "console/line_input.h"

namespace guess {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Unsigned big integer, little-endian 32-bit limbs; just what an exact
// decimal-to-binary conversion needs.
class BigUint {
 public:
  BigUint() = default;
  explicit BigUint(std::uint32_t v) {
    if (v != 0) limbs_.push_back(v);
  }

  void multiply_add(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb) * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply_pow10(std::int64_t n) {
    for (; n >= 9; n -= 9) multiply_add(1000000000u, 0);
    static constexpr std::uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (n > 0) multiply_add(small[n], 0);
  }

  void shift_left(std::int64_t bits) {
    if (limbs_.empty() || bits <= 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  std::int64_t bit_length() const {
    if (limbs_.empty()) return 0;
    std::int64_t n = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++n;
    return n;
  }

  bool is_zero() const { return limbs_.empty(); }

  friend int compare(const BigUint& a, const BigUint& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // *this -= b; requires *this >= b.
  void subtract(const BigUint& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// Digits kept for the conversion; beyond them only "something non-zero was
// dropped" matters. Far more than the 112 digits that can decide a rounding
// of single precision.
constexpr std::size_t MAX_KEPT_DIGITS = 768;

// A decimal number: digits (no leading zeros) × 10^exponent, plus whether
// non-zero digits were dropped behind the kept ones.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
  bool dropped_nonzero = false;
};

struct Converted {
  bool overflow = false;
  float value = 0.0f;
};

// Correctly rounded (to nearest, ties to even) conversion, from the exact
// digits: no intermediate rounding through a wider type.
Converted to_single(const Decimal& d) {
  if (d.digits.empty()) return {};
  const auto n = static_cast<std::int64_t>(d.digits.size());
  // value < 10^(n + exponent): below 1E-46, under half the smallest subnormal.
  if (n + d.exponent <= -46) return {};
  // value >= 10^(n - 1 + exponent): from 1E39 on, above the largest single.
  if (n - 1 + d.exponent >= 39) return {true, 0.0f};

  BigUint num;
  for (char c : d.digits) num.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
  BigUint den(1);
  if (d.exponent >= 0) {
    num.multiply_pow10(d.exponent);
  } else {
    den.multiply_pow10(-d.exponent);
  }

  // Find k with 2^23 <= num * 2^k / den < 2^24, or k = 149 for subnormals.
  const std::int64_t b = num.bit_length() - den.bit_length();  // value in [2^(b-1), 2^(b+1))
  std::int64_t k = 24 - b;
  auto quotient = [&](std::int64_t shift, BigUint& remainder, BigUint& divisor) {
    remainder = num;
    divisor = den;
    if (shift >= 0) {
      remainder.shift_left(shift);
    } else {
      divisor.shift_left(-shift);
    }
    std::uint32_t q = 0;
    for (int bit = 25; bit >= 0; --bit) {
      BigUint part = divisor;
      part.shift_left(bit);
      if (compare(remainder, part) >= 0) {
        remainder.subtract(part);
        q |= 1u << bit;
      }
    }
    return q;
  };
  BigUint rem, div;
  std::uint32_t q = quotient(k, rem, div);
  if (q >= (1u << 24)) q = quotient(--k, rem, div);
  if (k > 149) {
    k = 149;  // subnormal: the scale of the smallest one
    q = quotient(k, rem, div);
  }

  // Round to nearest, ties to even; dropped digits put the value above a tie.
  BigUint twice_rem = rem;
  twice_rem.shift_left(1);
  const int c = compare(twice_rem, div);
  const bool above_half = c > 0 || (c == 0 && d.dropped_nonzero);
  if (above_half || (c == 0 && (q & 1u) != 0)) ++q;
  if (q == (1u << 24)) {
    q >>= 1;
    --k;
  }
  // The largest single is (2^24 - 1) * 2^104: k = -104 at most.
  if (k < -104) return {true, 0.0f};
  const float magnitude = std::ldexp(static_cast<float>(q), static_cast<int>(-k));
  return {false, q == 0 ? 0.0f : (d.negative ? -magnitude : magnitude)};
}

// Reads characters of a line, skipping blanks where the form allows them.
class Scanner {
 public:
  explicit Scanner(std::string_view line) : line_(line) {}
  void skip_blanks() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  bool at_end() const { return pos_ >= line_.size(); }
  char peek() const { return at_end() ? '\0' : line_[pos_]; }
  // The next character after blanks, without taking it.
  char peek_past_blanks() {
    skip_blanks();
    return peek();
  }
  void take() { ++pos_; }
  bool only_blanks_left() {
    skip_blanks();
    return at_end();
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// The decimal form; blanks between its characters are skipped.
Decimal scan_decimal(Scanner& s) {
  Decimal d;
  if (char c = s.peek_past_blanks(); c == '+' || c == '-') {
    d.negative = c == '-';
    s.take();
  }
  bool point = false;
  for (;;) {
    const char c = s.peek_past_blanks();
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      if (d.digits.empty() && c == '0') {
        if (point) --d.exponent;  // a leading zero only moves the scale
      } else if (d.digits.size() < MAX_KEPT_DIGITS) {
        d.digits.push_back(c);
        if (point) --d.exponent;
      } else {
        if (c != '0') d.dropped_nonzero = true;
        if (!point) ++d.exponent;
      }
    } else {
      break;
    }
    s.take();
  }
  if (char c = upper(s.peek_past_blanks()); c == 'E' || c == 'D') {
    s.take();
    bool negative = false;
    if (char sign = s.peek_past_blanks(); sign == '+' || sign == '-') {
      negative = sign == '-';
      s.take();
    }
    // Saturates: anything this large already decides overflow or zero.
    constexpr std::int64_t EXPONENT_LIMIT = 1'000'000'000'000;
    std::int64_t e = 0;
    while (is_digit(s.peek_past_blanks())) {
      e = std::min(EXPONENT_LIMIT, e * 10 + (s.peek() - '0'));
      s.take();
    }
    d.exponent += negative ? -e : e;
  }
  return d;
}

// The whole value of a decimal, when it is whole and within [lo, hi].
bool whole_within(Decimal d, std::int64_t lo, std::int64_t hi) {
  if (d.dropped_nonzero) return false;
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) return true;
  if (d.exponent < 0) return false;
  if (static_cast<std::int64_t>(d.digits.size()) + d.exponent > 10) return false;
  std::int64_t v = 0;
  for (char c : d.digits) v = v * 10 + (c - '0');
  for (std::int64_t i = 0; i < d.exponent; ++i) v *= 10;
  if (d.negative) v = -v;
  return v >= lo && v <= hi;
}

constexpr std::int64_t INT16_LO = -32768, INT16_HI = 32767;
constexpr std::int64_t INT32_LO = -2147483648LL, INT32_HI = 2147483647LL;

}  // namespace

std::variant<std::string, ParseFailure> parse_text_answer(std::string_view line) {
  std::size_t pos = line.find_first_not_of(' ');
  if (pos == std::string_view::npos) return std::string();
  std::string value;
  std::string_view rest;
  if (line[pos] == '"') {
    const std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) return std::string(line.substr(pos + 1));
    value = std::string(line.substr(pos + 1, close - pos - 1));
    rest = line.substr(close + 1);
  } else {
    const std::size_t comma = line.find(',', pos);
    const std::string_view raw = line.substr(pos, comma == std::string_view::npos ? line.npos : comma - pos);
    value = std::string(raw.substr(0, raw.find_last_not_of(' ') + 1));
    rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma);
  }
  if (rest.find_first_not_of(' ') != std::string_view::npos) return ParseFailure::redo_from_start;
  return value;
}

std::variant<float, ParseFailure> parse_number_answer(std::string_view line) {
  Scanner s(line);
  s.skip_blanks();

  if (s.peek() == '&') {
    // Whole numbers in base 16 or 8; no blanks inside.
    s.take();
    int base = 8;
    if (char c = upper(s.peek()); c == 'H' || c == 'O') {
      base = c == 'H' ? 16 : 8;
      s.take();
    }
    std::uint64_t v = 0;
    bool too_large = false;
    for (;;) {
      const char c = upper(s.peek());
      int digit = -1;
      if (c >= '0' && c <= '7') digit = c - '0';
      if (base == 16 && (c == '8' || c == '9')) digit = c - '0';
      if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      if (v > 0xFFFFFFFFu) {
        too_large = true;
        v = 0xFFFFFFFFu;  // stays in range while the rest of the digits are read
      }
      s.take();
    }
    // A value of 16 bits is a signed 16-bit number, a larger one a signed 32-bit one.
    std::int64_t value = static_cast<std::int64_t>(v);
    if (v <= 0xFFFFu) {
      if (v >= 0x8000u) value -= 0x10000;
    } else if (v >= 0x80000000u) {
      value -= std::int64_t{1} << 32;
    }
    const char mark = s.peek();
    bool mismatch = false;
    if (mark == '!' || mark == '#' || mark == '%' || mark == '&') {
      s.take();
      mismatch = mark == '%' && (value < INT16_LO || value > INT16_HI);
    }
    if (!s.only_blanks_left()) return ParseFailure::redo_from_start;
    if (too_large) return ParseFailure::overflow;
    if (mismatch) return ParseFailure::type_mismatch;
    return static_cast<float>(static_cast<double>(value));
  }

  const Decimal d = scan_decimal(s);
  const char mark = s.peek();  // blanks before it were skipped by the scan
  bool mismatch = false;
  if (mark == '!' || mark == '#' || mark == '%' || mark == '&') {
    s.take();
    if (mark == '%') mismatch = !whole_within(d, INT16_LO, INT16_HI);
    if (mark == '&') mismatch = !whole_within(d, INT32_LO, INT32_HI);
  }
  if (!s.only_blanks_left()) return ParseFailure::redo_from_start;
  if (mismatch) return ParseFailure::type_mismatch;
  const Converted c = to_single(d);
  if (c.overflow) return ParseFailure::overflow;
  return c.value;
}

}  // namespace guess
