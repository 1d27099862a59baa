#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

namespace guess {

namespace {

bool has_flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A string capability without padding or parameters, short and free of
// control characters other than Esc, or empty.
std::string plain_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (; *s != '\0'; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (out.size() >= 16 || (c < 0x20 && c != 0x1b) || c == 0x7f || c == '$' || c == '%') return {};
    out += static_cast<char>(c);
  }
  return out;
}

// A key's string or a mode string: Esc and printable bytes only (no padding,
// no parameters: '$' alone is a byte some keys send), short; else empty.
std::string key_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  const std::string out(s);
  if (out.size() > 16 || out.find("$<") != std::string::npos || out.find('%') != std::string::npos) return {};
  for (unsigned char c : out)
    if ((c < 0x20 && c != 0x1b) || c >= 0x7f) return {};
  return out;
}

}  // namespace

TerminfoFacts read_terminfo(const char* term) {
  TerminfoFacts f;
  int error = 0;
  // With an error pointer the library prints nothing when the entry is missing.
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return f;
  f.erase_fills_background = has_flag("bce");
  f.truecolor = has_flag("RGB") || has_flag("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
  f.cursor_style_reset = plain_string("Se");
  f.keypad_on = key_string("smkx");
  f.keypad_off = key_string("rmkx");
  // Both or neither: a mode that could not be left is not entered.
  if (f.keypad_on.empty() || f.keypad_off.empty()) f.keypad_on.clear(), f.keypad_off.clear();
  for (const std::string& name : key_string_capabilities())
    if (std::string bytes = key_string(name.c_str()); !bytes.empty()) f.key_strings.push_back({name, std::move(bytes)});
  TERMINAL* t = cur_term;
  set_curterm(nullptr);
  del_curterm(t);
  return f;
}

}  // namespace guess
