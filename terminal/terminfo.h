// What the terminfo entry of the terminal ($TERM) says, through the terminfo
// library: read once, never guessed from the name.
#pragma once

#include <string>

namespace guess {

struct TerminfoFacts {
  bool erase_fills_background = false;  // bce
  bool truecolor = false;               // RGB or Tc: 24-bit colour sequences work
  std::string cursor_style_reset;       // Se: back to the terminal's own cursor; empty where not said
};

TerminfoFacts read_terminfo();

}  // namespace guess
