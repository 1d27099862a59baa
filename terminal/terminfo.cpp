#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace guess {

namespace {

bool has_flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

}  // namespace

TerminfoFacts read_terminfo() {
  TerminfoFacts f;
  int error = 0;
  // With an error pointer the library prints nothing when the entry is missing.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return f;
  f.erase_fills_background = has_flag("bce");
  f.truecolor = has_flag("RGB") || has_flag("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
  TERMINAL* t = cur_term;
  set_curterm(nullptr);
  del_curterm(t);
  return f;
}

}  // namespace guess
