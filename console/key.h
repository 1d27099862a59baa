// A key as the keyboard service reports it: a character, or 0 and a scan code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/pc_keyboard.h"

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

// The keys a host has read and the program has not taken yet, oldest first.
class KeyQueue {
 public:
  void push(Key k) { keys_.push_back(k); }
  std::optional<Key> pop() {
    if (keys_.empty()) return std::nullopt;
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

// Scan codes of the keys without a character code, as the keyboard's table has them.
namespace scan {
inline constexpr std::uint8_t F1 = codes_of(PcKey::f1).plain, F10 = codes_of(PcKey::f10).plain;
inline constexpr std::uint8_t F11 = codes_of(PcKey::f11).plain, F12 = codes_of(PcKey::f12).plain;
inline constexpr std::uint8_t HOME = codes_of(PcKey::home).plain, UP = codes_of(PcKey::up).plain;
inline constexpr std::uint8_t PAGE_UP = codes_of(PcKey::page_up).plain, LEFT = codes_of(PcKey::left).plain;
inline constexpr std::uint8_t RIGHT = codes_of(PcKey::right).plain, END = codes_of(PcKey::end).plain;
inline constexpr std::uint8_t DOWN = codes_of(PcKey::down).plain, PAGE_DOWN = codes_of(PcKey::page_down).plain;
inline constexpr std::uint8_t INSERT = codes_of(PcKey::insert).plain, DELETE = codes_of(PcKey::del).plain;
inline constexpr std::uint8_t CTRL_LEFT = codes_of(PcKey::left).ctrl, CTRL_RIGHT = codes_of(PcKey::right).ctrl;
inline constexpr std::uint8_t CTRL_HOME = codes_of(PcKey::home).ctrl, CTRL_END = codes_of(PcKey::end).ctrl;
inline constexpr std::uint8_t CTRL_PAGE_UP = codes_of(PcKey::page_up).ctrl;
inline constexpr std::uint8_t CTRL_PAGE_DOWN = codes_of(PcKey::page_down).ctrl;
inline constexpr std::uint8_t SHIFT_TAB = codes_of(PcKey::back_tab).plain;
// Pseudo scan code for Ctrl+Break: poll_key drops it, line input breaks on it.
inline constexpr std::uint8_t CTRL_BREAK = 0xFF;
}  // namespace scan

// Whether poll_key passes an extended key with this scan code on.
constexpr bool is_reported_scan_code(std::uint8_t s) {
  return s == 3 || (s >= 15 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||
         (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 || s == 77 || (s >= 79 && s <= 140);
}

}  // namespace guess
