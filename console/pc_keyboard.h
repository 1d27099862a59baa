// The PC keyboard's codes, as the keyboard service reports them: one table
// for every host that turns its own keys into PC keys (the terminal's key
// decoder, the web page).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace guess {

// The keys that type no character of their own, and the keypad's keys, which
// type theirs (with Num Lock; terminals send them as sequences of their own).
enum class PcKey : std::uint8_t {
  up, down, left, right, home, end, page_up, page_down, insert, del, center,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  back_tab, keypad_enter,
  keypad_0, keypad_1, keypad_2, keypad_3, keypad_4, keypad_5, keypad_6, keypad_7, keypad_8, keypad_9,
  keypad_star, keypad_plus, keypad_minus, keypad_point, keypad_slash, keypad_equals, keypad_comma,
  count  // not a key: the number of keys
};

// The codes of a key: a character, or the scan code alone, with Shift, Ctrl
// and Alt. 0 is a combination the PC keyboard does not report. A key with a
// character gives it plain; with Shift or Ctrl its code there, if it has one
// (Shift turns a keypad digit into its cursor key, as Num Lock off does).
struct PcKeyCodes {
  PcKey key;
  std::uint8_t ch, plain, shift, ctrl, alt;
};

inline constexpr PcKeyCodes PC_KEY_CODES[] = {
    {PcKey::up, 0, 72, 72, 141, 152},
    {PcKey::down, 0, 80, 80, 145, 160},
    {PcKey::left, 0, 75, 75, 115, 155},
    {PcKey::right, 0, 77, 77, 116, 157},
    {PcKey::home, 0, 71, 71, 119, 151},
    {PcKey::end, 0, 79, 79, 117, 159},
    {PcKey::page_up, 0, 73, 73, 132, 153},
    {PcKey::page_down, 0, 81, 81, 118, 161},
    {PcKey::insert, 0, 82, 82, 146, 162},
    {PcKey::del, 0, 83, 83, 147, 163},
    {PcKey::center, 0, 76, 76, 143, 0},  // keypad 5
    {PcKey::f1, 0, 59, 84, 94, 104},
    {PcKey::f2, 0, 60, 85, 95, 105},
    {PcKey::f3, 0, 61, 86, 96, 106},
    {PcKey::f4, 0, 62, 87, 97, 107},
    {PcKey::f5, 0, 63, 88, 98, 108},
    {PcKey::f6, 0, 64, 89, 99, 109},
    {PcKey::f7, 0, 65, 90, 100, 110},
    {PcKey::f8, 0, 66, 91, 101, 111},
    {PcKey::f9, 0, 67, 92, 102, 112},
    {PcKey::f10, 0, 68, 93, 103, 113},
    {PcKey::f11, 0, 133, 135, 137, 139},
    {PcKey::f12, 0, 134, 136, 138, 140},
    {PcKey::back_tab, 0, 15, 15, 15, 15},
    {PcKey::keypad_enter, 13, 0, 0, 0, 166},
    // Alt with a keypad digit composes a character code on the PC: no key of its own.
    {PcKey::keypad_0, '0', 0, 82, 146, 0},
    {PcKey::keypad_1, '1', 0, 79, 117, 0},
    {PcKey::keypad_2, '2', 0, 80, 145, 0},
    {PcKey::keypad_3, '3', 0, 81, 118, 0},
    {PcKey::keypad_4, '4', 0, 75, 115, 0},
    {PcKey::keypad_5, '5', 0, 76, 143, 0},
    {PcKey::keypad_6, '6', 0, 77, 116, 0},
    {PcKey::keypad_7, '7', 0, 71, 119, 0},
    {PcKey::keypad_8, '8', 0, 72, 141, 0},
    {PcKey::keypad_9, '9', 0, 73, 132, 0},
    {PcKey::keypad_star, '*', 0, 0, 150, 55},
    {PcKey::keypad_plus, '+', 0, 0, 144, 78},
    {PcKey::keypad_minus, '-', 0, 0, 142, 74},
    {PcKey::keypad_point, '.', 0, 83, 147, 0},
    {PcKey::keypad_slash, '/', 0, 0, 149, 164},
    // Keys of other keypads than the PC's: the characters their labels show.
    {PcKey::keypad_equals, '=', 0, 0, 0, 131},
    {PcKey::keypad_comma, ',', 0, 0, 0, 51},
};

namespace pc_keyboard_detail {
constexpr bool rows_in_key_order() {
  for (std::size_t i = 0; i < std::size(PC_KEY_CODES); ++i)
    if (static_cast<std::size_t>(PC_KEY_CODES[i].key) != i) return false;
  return true;
}
}  // namespace pc_keyboard_detail
static_assert(std::size(PC_KEY_CODES) == static_cast<std::size_t>(PcKey::count),
              "PC_KEY_CODES needs exactly one row for each PcKey");
static_assert(pc_keyboard_detail::rows_in_key_order(), "the rows of PC_KEY_CODES must stand in the order of PcKey");

constexpr const PcKeyCodes& codes_of(PcKey key) { return PC_KEY_CODES[static_cast<std::size_t>(key)]; }

// The Alt codes of the keys that type a character, as the keys stand on the
// US keyboard (the layout by whose positions the scan codes are numbered):
// the letters by rows, every other key with what it types plain and shifted
// (Shift makes no difference with Alt). Most of the other keys' codes are
// ones poll_key drops.
namespace pc_keyboard_detail {
inline constexpr std::string_view LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
inline constexpr std::uint8_t LETTER_ROW_START[] = {16, 30, 44};
struct AltKey {
  std::string_view chars;
  std::uint8_t alt;
};
inline constexpr AltKey OTHER_KEYS[] = {
    {"1!", 120}, {"2@", 121}, {"3#", 122}, {"4$", 123}, {"5%", 124}, {"6^", 125}, {"7&", 126}, {"8*", 127},
    {"9(", 128}, {"0)", 129}, {"-_", 130}, {"=+", 131}, {"[{", 26},  {"]}", 27},  {";:", 39},  {"'\"", 40},
    {"`~", 41},  {"\\|", 43}, {",<", 51},  {".>", 52},  {"/?", 53},
    {"\r", 28},                             // Enter
    {"\t", 165},                            // Tab
    {std::string_view("\x08\x7f", 2), 14},  // Backspace, as either byte
    // Esc, as a literal: the address of a variable is no constant
    // expression in the sanitizers' build.
    {"\x1b", 1},
};
}  // namespace pc_keyboard_detail

// The Alt code of the key that types `c`, or nothing for a character of no
// key of the PC's (Space has none: Alt+Space is a blank).
constexpr std::optional<std::uint8_t> alt_scan_code(char32_t c) {
  using namespace pc_keyboard_detail;
  if (c >= 0x80 || c == 0) return std::nullopt;
  char a = static_cast<char>(c);
  if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
  for (std::size_t r = 0; r < 3; ++r)
    if (auto p = LETTER_ROWS[r].find(a); p != std::string_view::npos)
      return static_cast<std::uint8_t>(LETTER_ROW_START[r] + p);
  for (const AltKey& k : OTHER_KEYS)
    if (k.chars.find(a) != std::string_view::npos) return k.alt;
  return std::nullopt;
}

}  // namespace guess
