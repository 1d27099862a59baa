#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

bool has_flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

bool has_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

// The terminal's name as TERM gives it, for a message: printable ASCII, cut short.
std::string shown_term() {
  const char* t = std::getenv("TERM");
  std::string s;
  for (; t != nullptr && *t != '\0' && s.size() < 40; ++t) s += (*t >= 0x20 && *t < 0x7f) ? *t : '?';
  return s;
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
  // Unset, the library would read the entry of a terminal called "unknown",
  // which cannot position the cursor; the programs take it for an xterm.
  const char* type = term != nullptr ? term : std::getenv("TERM");
  if (type == nullptr || *type == '\0') return f;
  int error = 0;
  // With an error pointer the library prints nothing when the entry is missing.
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return f;
  f.found = true;
  f.cursor_addressing = has_string("cup");
  f.colors = tigetnum(const_cast<char*>("colors")) >= 8;
  f.blink = has_string("blink");
  f.reverse = has_string("rev");
  f.erase_fills_background = has_flag("bce");
  f.truecolor = has_flag("RGB") || has_flag("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
  {
    const char* cs = tigetstr(const_cast<char*>("Cs"));
    f.cursor_colour = cs != nullptr && cs != reinterpret_cast<const char*>(-1) && std::string_view(cs).starts_with(codes::SET_CURSOR_COLOUR);
  }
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

std::string terminal_refusal(std::string_view program_name) {
  const TerminfoFacts f = read_terminfo();
  if (f.cursor_addressing) return {};
  return std::string(program_name) + ": the terminal '" + shown_term() +
         "' cannot position the cursor; the game needs a terminal that can\n";
}

}  // namespace guess
