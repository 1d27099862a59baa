// The page's keyboard: a browser names each key it reports (the key name of
// its keyboard events) with the modifiers held; the program wants what the
// PC's keyboard service gives for it, the same values that the terminal's
// keys give. Pure: names in, keys out.
#pragma once
#include <string_view>
#include <vector>

#include "console/key.h"

namespace guess {

struct PageKeyEvent {
  std::string_view key;  // the browser's name of the key: "a", "ä", "ArrowLeft", "F5", ...
  bool shift = false, ctrl = false, alt = false;
  std::string_view code = {};  // where the key is: "NumpadEnter" tells the keypad's Enter
};

struct PageKey {
  enum class Kind {
    none,  // nothing for the program (a modifier alone, a dead key, a key the PC lacks)
    key,
    beep,  // a typed character that code page 437 lacks
  };
  Kind kind = Kind::none;
  Key key{};
  friend bool operator==(const PageKey&, const PageKey&) = default;
};

// What one key press gives: a key, a beep, or nothing (a vector, so that a
// press may also give none).
std::vector<PageKey> page_keys(const PageKeyEvent& event);

// Pasted text (UTF-8) as typed keys: a line end (CR, LF or CR LF) is Enter.
std::vector<PageKey> pasted_keys(std::string_view text);

}  // namespace guess
