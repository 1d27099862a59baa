// The page's keyboard: a browser names each key it reports (the key name of
// its keyboard events) with the modifiers held; the program wants what the
// PC's keyboard service gives for it, the same values that the terminal's
// keys give. Pure: names in, keys out.
#pragma once
#include <span>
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

// A key named alike on every layout, and its place.
struct PlacedKey {
  std::string_view code, name;
};
extern const std::span<const PlacedKey> PLACED_KEYS;

// The name of the key at a place of the keyboard (the browser's `code`) for
// a key the browser leaves unnamed ("Unidentified"): only the keys whose name
// no layout changes (Tab, Enter, the arrows, ...); empty for any other place.
std::string_view key_name_at(std::string_view code);

// The letters whose Ctrl combination the browser keeps for itself (bookmark,
// address bar, open, print, save, paste), so the page gives them to it.
inline constexpr std::string_view BROWSER_CTRL_LETTERS = "dlopsv";

// The browser's names of the keys that are the game's with Ctrl held (and
// no other modifier): each key whose Ctrl combination the line editor names
// (console/line_editor.cpp, EDIT_KEYS), and every letter, which types its
// control character or beeps as on the PC; but BROWSER_CTRL_LETTERS. The
// build writes the page's list of them from this (web/tools/make_game_keys.cc).
std::vector<std::string_view> game_ctrl_keys();

}  // namespace guess
