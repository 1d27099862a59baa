#include "web/page_keys.h"

#include <array>
#include <optional>

#include "console/cp437.h"

namespace guess {

namespace {

// The PC's scan codes of a key without a character: alone, with Shift, with
// Ctrl, with Alt (0: a combination the PC keyboard does not report).
struct NamedKey {
  std::string_view name;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<NamedKey, 23> NAMED = {{
    {"ArrowUp", 72, 72, 141, 152},
    {"ArrowDown", 80, 80, 145, 160},
    {"ArrowLeft", 75, 75, 115, 155},
    {"ArrowRight", 77, 77, 116, 157},
    {"Home", 71, 71, 119, 151},
    {"End", 79, 79, 117, 159},
    {"PageUp", 73, 73, 132, 153},
    {"PageDown", 81, 81, 118, 161},
    {"Insert", 82, 82, 146, 162},
    {"Delete", 83, 83, 147, 163},
    {"Clear", 76, 76, 143, 0},  // keypad 5 without Num Lock
    {"F1", 59, 84, 94, 104},
    {"F2", 60, 85, 95, 105},
    {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},
    {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},
    {"F8", 66, 91, 101, 111},
    {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},
    {"F11", 133, 135, 137, 139},
    {"F12", 134, 136, 138, 140},
}};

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

// The PC's Alt codes of the keys that type a character, as the keys of its
// keyboard stand: the letters by rows, the other keys with what they type
// plain and shifted (Shift makes no difference with Alt).
std::optional<std::uint8_t> alt_scan(char32_t c) {
  constexpr std::string_view ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::uint8_t ROW_START[] = {16, 30, 44};
  struct AltKey {
    std::string_view chars;
    std::uint8_t alt;
  };
  constexpr AltKey OTHERS[] = {
      {"1!", 120}, {"2@", 121}, {"3#", 122}, {"4$", 123}, {"5%", 124}, {"6^", 125}, {"7&", 126}, {"8*", 127},
      {"9(", 128}, {"0)", 129}, {"-_", 130}, {"=+", 131}, {"[{", 26},  {"]}", 27},  {";:", 39},  {"'\"", 40},
      {"`~", 41},  {"\\|", 43}, {",<", 51},  {".>", 52},  {"/?", 53},
  };
  if (c >= 0x80) return std::nullopt;
  const char a = static_cast<char>(is_ascii_letter(c) && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::size_t r = 0; r < 3; ++r)
    if (auto p = ROWS[r].find(a); p != std::string_view::npos) return static_cast<std::uint8_t>(ROW_START[r] + p);
  for (const AltKey& k : OTHERS)
    if (k.chars.find(a) != std::string_view::npos) return k.alt;
  return std::nullopt;
}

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
  if (auto c = single_character(e.key)) {
    if (e.ctrl && e.alt) {
      // Ctrl+Alt with a letter: the letter's Alt code. With anything else it
      // is AltGr on many layouts: the character it gives.
      if (is_ascii_letter(*c)) return {extended(*alt_scan(*c))};
      return {typed(*c)};
    }
    if (e.ctrl) {
      if (auto k = control_character(*c)) return {*k};
      return {typed(*c)};
    }
    if (e.alt) {
      // Alt+Space is a blank on the PC; a character of no key of the PC's gives nothing.
      if (*c == ' ') return {character(' ')};
      if (auto s = alt_scan(*c)) return {extended(*s)};
      return {};
    }
    return {typed(*c)};
  }
  const std::string_view k = e.key;
  // With Alt these have Alt codes of their own.
  if (k == "Enter") return {!e.alt ? character(ENTER) : extended(e.code == "NumpadEnter" ? 166 : 28)};
  if (k == "Backspace") return {e.alt ? extended(14) : character(BACKSPACE)};
  if (k == "Escape") return {e.alt ? extended(1) : character(ESC)};
  if (k == "Tab") return {e.shift ? extended(scan::SHIFT_TAB) : e.alt ? extended(165) : character(TAB)};
  // Ctrl+Pause, which the browser names so.
  if (k == "Cancel" || (k == "Pause" && e.ctrl)) return {extended(scan::CTRL_BREAK)};
  for (const NamedKey& n : NAMED) {
    if (n.name != k) continue;
    const std::uint8_t s = e.ctrl ? n.ctrl : e.alt ? n.alt : e.shift ? n.shift : n.plain;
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

}  // namespace guess
