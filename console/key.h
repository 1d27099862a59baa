// A key as the keyboard service reports it: a character, or 0 and a scan code.
#pragma once
#include <cstdint>
#include <string>

namespace guess {

struct Key {
  std::uint8_t ch = 0;    // character code; 0 for a key without one
  std::uint8_t scan = 0;  // scan code, meaningful when ch == 0

  static constexpr Key character(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key extended(std::uint8_t s) { return Key{0, s}; }
  constexpr bool is_extended() const { return ch == 0; }
  // The text that poll_key gives for this key: one character, or 0 and the scan code.
  std::string text() const {
    return is_extended() ? std::string{'\0', static_cast<char>(scan)} : std::string(1, static_cast<char>(ch));
  }
  friend constexpr bool operator==(Key, Key) = default;
};

// Scan codes of the keys without a character code.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t HOME = 71, UP = 72, PAGE_UP = 73, LEFT = 75, RIGHT = 77;
inline constexpr std::uint8_t END = 79, DOWN = 80, PAGE_DOWN = 81, INSERT = 82, DELETE = 83;
inline constexpr std::uint8_t CTRL_LEFT = 115, CTRL_RIGHT = 116, CTRL_END = 117;
inline constexpr std::uint8_t CTRL_PAGE_DOWN = 118, CTRL_HOME = 119, CTRL_PAGE_UP = 132;
inline constexpr std::uint8_t SHIFT_TAB = 15;
// Pseudo scan code for Ctrl+Break: poll_key drops it, line input breaks on it.
inline constexpr std::uint8_t CTRL_BREAK = 0xFF;
}  // namespace scan

// Whether poll_key passes an extended key with this scan code on.
constexpr bool is_reported_scan_code(std::uint8_t s) {
  return s == 3 || (s >= 15 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||
         (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 || s == 77 || (s >= 79 && s <= 140);
}

}  // namespace guess
