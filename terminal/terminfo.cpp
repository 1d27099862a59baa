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

}  // namespace

TerminfoFacts read_terminfo() {
  TerminfoFacts f;
  int error = 0;
  // With an error pointer the library prints nothing when the entry is missing.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return f;
  f.erase_fills_background = has_flag("bce");
  f.truecolor = has_flag("RGB") || has_flag("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
  f.cursor_style_reset = plain_string("Se");
  TERMINAL* t = cur_term;
  set_curterm(nullptr);
  del_curterm(t);
  return f;
}

}  // namespace guess
