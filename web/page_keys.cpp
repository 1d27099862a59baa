#include "web/page_keys.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "console/cp437.h"
#include "console/line_editor.h"
#include "console/pc_keyboard.h"

namespace guess {

namespace {

// The browser's names of the keys that type no character.
struct NamedKey {
  std::string_view name;
  PcKey key;
};

constexpr NamedKey NAMED[] = {
    {"ArrowUp", PcKey::up},       {"ArrowDown", PcKey::down},     {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right}, {"Home", PcKey::home},          {"End", PcKey::end},
    {"PageUp", PcKey::page_up},   {"PageDown", PcKey::page_down}, {"Insert", PcKey::insert},
    {"Delete", PcKey::del},       {"Clear", PcKey::center},  // keypad 5 without Num Lock
    {"F1", PcKey::f1},            {"F2", PcKey::f2},              {"F3", PcKey::f3},
    {"F4", PcKey::f4},            {"F5", PcKey::f5},              {"F6", PcKey::f6},
    {"F7", PcKey::f7},            {"F8", PcKey::f8},              {"F9", PcKey::f9},
    {"F10", PcKey::f10},          {"F11", PcKey::f11},            {"F12", PcKey::f12},
};

constexpr PlacedKey PLACED[] = {
    {"Tab", "Tab"},         {"Enter", "Enter"},         {"NumpadEnter", "Enter"}, {"Backspace", "Backspace"},
    {"Escape", "Escape"},   {"Space", " "},             {"ArrowUp", "ArrowUp"},   {"ArrowDown", "ArrowDown"},
    {"ArrowLeft", "ArrowLeft"}, {"ArrowRight", "ArrowRight"}, {"Home", "Home"},   {"End", "End"},
    {"PageUp", "PageUp"},   {"PageDown", "PageDown"},   {"Insert", "Insert"},     {"Delete", "Delete"},
    {"Pause", "Pause"},     {"F1", "F1"},   {"F2", "F2"},   {"F3", "F3"},   {"F4", "F4"},   {"F5", "F5"},
    {"F6", "F6"},           {"F7", "F7"},   {"F8", "F8"},   {"F9", "F9"},   {"F10", "F10"}, {"F11", "F11"},
    {"F12", "F12"},
};

constexpr std::uint8_t ENTER = 13, BACKSPACE = 8, TAB = 9, ESC = 27;

PageKey key(Key k) { return PageKey{PageKey::Kind::key, k}; }
PageKey character(std::uint8_t c) { return key(Key::character(c)); }
PageKey extended(std::uint8_t s) { return key(Key::extended(s)); }
PageKey beep() { return PageKey{PageKey::Kind::beep, {}}; }

// The one character of a key name, or nothing when the name is a word such
// as "Enter".
std::optional<char32_t> single_character(std::string_view s) {
  const Utf8Step step = decode_utf8(s);
  if (step.status != Utf8Step::Status::complete || step.length != s.size()) return std::nullopt;
  return step.code_point;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A typed character: its code page 437 byte, or a beep when the code page lacks it.
PageKey typed(char32_t c) {
  const int b = unicode_to_cp437(c);
  return b < 0 ? beep() : character(static_cast<std::uint8_t>(b));
}

// Ctrl with a character key: the control characters a terminal sends.
std::optional<PageKey> control_character(char32_t c) {
  if (c >= 'a' && c <= 'z') return character(static_cast<std::uint8_t>(c - 'a' + 1));
  if (c >= 'A' && c <= 'Z') return character(static_cast<std::uint8_t>(c - 'A' + 1));
  switch (c) {
    case ' ':
    case '@':
    case '2':
      return extended(3);  // the PC's 0, 3
    case '[': return character(27);
    case '\\': return character(28);
    case ']': return character(29);
    case '^':
    case '6': return character(30);
    case '_':
    case '-': return character(31);
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<PageKey> page_keys(const PageKeyEvent& e) {
  if (e.key == "Unidentified") {
    const std::string_view name = key_name_at(e.code);
    if (name.empty()) return {};
    PageKeyEvent named = e;
    named.key = name;
    return page_keys(named);
  }
  if (auto c = single_character(e.key)) {
    if (e.ctrl && e.alt) {
      // Ctrl+Alt with a letter: the letter's Alt code. With anything else it
      // is AltGr on many layouts: the character it gives.
      if (is_ascii_letter(*c)) return {extended(*alt_scan_code(*c))};
      return {typed(*c)};
    }
    if (e.ctrl) {
      if (auto k = control_character(*c)) return {*k};
      return {typed(*c)};
    }
    if (e.alt) {
      // Alt+Space is a blank on the PC; a character of no key of the PC's gives nothing.
      if (*c == ' ') return {character(' ')};
      if (auto s = alt_scan_code(*c)) return {extended(*s)};
      return {};
    }
    return {typed(*c)};
  }
  const std::string_view k = e.key;
  // With Alt these have Alt codes of their own.
  if (k == "Enter") {
    if (!e.alt) return {character(ENTER)};
    return {extended(e.code == "NumpadEnter" ? codes_of(PcKey::keypad_enter).alt : *alt_scan_code(ENTER))};
  }
  if (k == "Backspace") return {e.alt ? extended(*alt_scan_code(BACKSPACE)) : character(BACKSPACE)};
  if (k == "Escape") return {e.alt ? extended(*alt_scan_code(ESC)) : character(ESC)};
  if (k == "Tab") return {e.shift ? extended(scan::SHIFT_TAB) : e.alt ? extended(*alt_scan_code(TAB)) : character(TAB)};
  // Ctrl+Pause, which the browser names so.
  if (k == "Cancel" || (k == "Pause" && e.ctrl)) return {extended(scan::CTRL_BREAK)};
  for (const NamedKey& n : NAMED) {
    if (n.name != k) continue;
    const PcKeyCodes& c = codes_of(n.key);
    const std::uint8_t s = e.ctrl ? c.ctrl : e.alt ? c.alt : e.shift ? c.shift : c.plain;
    if (s == 0) return {};
    return {extended(s)};
  }
  return {};
}

std::vector<PageKey> pasted_keys(std::string_view text) {
  std::vector<PageKey> out;
  char32_t before = 0;
  while (!text.empty()) {
    const Utf8Step step = decode_utf8(text);
    if (step.status == Utf8Step::Status::incomplete) break;
    text.remove_prefix(step.length);
    if (step.status == Utf8Step::Status::invalid) continue;  // the page's text is valid; dropped as a terminal drops it
    const char32_t c = step.code_point;
    if (c == '\r' || (c == '\n' && before != '\r')) out.push_back(character(ENTER));  // CR LF is one line end
    else if (c != '\n') out.push_back(typed(c));
    before = c;
  }
  return out;
}

const std::span<const PlacedKey> PLACED_KEYS{PLACED};

std::string_view key_name_at(std::string_view code) {
  for (const PlacedKey& p : PLACED)
    if (p.code == code) return p.name;
  return {};
}

std::vector<std::string_view> game_ctrl_keys() {
  static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view OTHERS[] = {"[", "\\", "]", "Cancel", "Pause"};
  std::vector<std::string_view> candidates;
  for (std::size_t i = 0; i < LETTERS.size(); ++i) candidates.push_back(LETTERS.substr(i, 1));
  candidates.insert(candidates.end(), std::begin(OTHERS), std::end(OTHERS));
  for (const NamedKey& n : NAMED) candidates.push_back(n.name);
  std::vector<std::string_view> out;
  for (const std::string_view name : candidates) {
    if (BROWSER_CTRL_LETTERS.find(name) != std::string_view::npos && name.size() == 1) continue;
    const std::vector<PageKey> keys = page_keys({name, false, true});
    if (keys.size() != 1 || keys[0].kind != PageKey::Kind::key) continue;
    const bool letter = name.size() == 1 && LETTERS.find(name) != std::string_view::npos;
    const bool edits = std::any_of(EDIT_KEYS.begin(), EDIT_KEYS.end(), [&](const EditKey& k) { return k.key == keys[0].key; });
    if (letter || edits) out.push_back(name);
  }
  return out;
}

}  // namespace guess
