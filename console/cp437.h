// Code page 437, the character set of the PC text screen, both ways, and the
// UTF-8 form that the host's texts and keys are written in. One table serves
// the compile-time text literal, the screen output and the key decoder.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace guess {

namespace cp437_detail {

// Glyphs of bytes 0-31; 0 is shown as a blank.
inline constexpr std::array<char32_t, 32> LOW = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

inline constexpr char32_t HOUSE = U'\u2302';  // byte 127

// Glyphs of bytes 128-255.
inline constexpr std::array<char32_t, 128> HIGH = {
    // 80h
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Characters that are not the code page's own glyphs but are typed for them.
inline constexpr std::array<std::pair<char32_t, std::uint8_t>, 4> LOOK_ALIKES = {{
    {U'\u03B2', 0xE1},  // Greek beta for sharp s
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign for Omega
    {U'\u2205', 0xED},  // empty set for phi
}};

consteval std::array<char32_t, 256> make_glyphs() {
  std::array<char32_t, 256> g{};
  for (std::size_t b = 0; b < 256; ++b)
    g[b] = b < 0x20 ? LOW[b] : b < 0x7F ? static_cast<char32_t>(b) : b == 0x7F ? HOUSE : HIGH[b - 0x80];
  return g;
}

using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Every glyph of bytes 1-255 and the look-alikes, sorted by character.
consteval std::array<ReverseEntry, 255 + LOOK_ALIKES.size()> make_reverse(const std::array<char32_t, 256>& glyphs) {
  std::array<ReverseEntry, 255 + LOOK_ALIKES.size()> r{};
  std::size_t n = 0;
  for (std::size_t b = 1; b < 256; ++b) r[n++] = {glyphs[b], static_cast<std::uint8_t>(b)};
  for (auto e : LOOK_ALIKES) r[n++] = e;
  std::sort(r.begin(), r.end());
  for (std::size_t i = 1; i < r.size(); ++i)
    if (r[i].first == r[i - 1].first) throw "two bytes of code page 437 share one glyph";
  return r;
}

}  // namespace cp437_detail

// The glyph of each code page 437 byte, including the symbols of 1-31 and 127
// (a control character on the screen shows as its glyph, as on the PC).
// Byte 0 shows as a blank.
inline constexpr std::array<char32_t, 256> CP437_GLYPHS = cp437_detail::make_glyphs();

constexpr char32_t cp437_to_unicode(std::uint8_t byte) { return CP437_GLYPHS[byte]; }

// The code page 437 byte of a character, or -1 when the code page lacks it.
// ASCII (control characters included) maps to itself; the glyphs of 1-31 and
// 127 map to their bytes; a few look-alikes (Greek beta, micro sign, ohm sign)
// are taken for the letters of the code page they resemble.
constexpr int unicode_to_cp437(char32_t ch) {
  constexpr auto reverse = cp437_detail::make_reverse(CP437_GLYPHS);
  if (ch < 0x80) return static_cast<int>(ch);
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), cp437_detail::ReverseEntry{ch, 0});
  return it != reverse.end() && it->first == ch ? it->second : -1;
}

// One step of UTF-8 decoding from the front of a byte string.
struct Utf8Step {
  enum class Status {
    complete,    // `length` bytes make `code_point`
    incomplete,  // the bytes begin a character that needs more of them
    invalid,     // `length` bytes make no character: drop them
  };
  Status status;
  std::size_t length;
  char32_t code_point;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A
// sequence broken off by a byte that cannot continue it is invalid up to that
// byte, which then starts a step of its own.
constexpr Utf8Step decode_utf8(std::string_view in) {
  using S = Utf8Step::Status;
  if (in.empty()) return {S::incomplete, 0, 0};
  const auto b0 = static_cast<std::uint8_t>(in[0]);
  if (b0 < 0x80) return {S::complete, 1, b0};
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {S::invalid, 1, 0};  // not a lead byte
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= in.size()) return {S::incomplete, k, 0};
    const auto b = static_cast<std::uint8_t>(in[k]);
    const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return {S::invalid, k, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {S::complete, len, cp};
}

// Appends the UTF-8 form of a character (a value that is no Unicode scalar
// value is appended as U+FFFD).
void append_utf8(std::string& out, char32_t ch);

// Appends the glyph of a code page 437 byte as UTF-8.
inline void append_cp437_glyph(std::string& out, std::uint8_t byte) { append_utf8(out, cp437_to_unicode(byte)); }

}  // namespace guess
