// What the terminfo entry of the terminal ($TERM) says, through the terminfo
// library: read once, never guessed from the name.
#pragma once

namespace guess {

struct TerminfoFacts {
  bool erase_fills_background = false;  // bce
  bool truecolor = false;               // RGB or Tc: 24-bit colour sequences work
};

TerminfoFacts read_terminfo();

}  // namespace guess
