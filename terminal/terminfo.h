// What the terminfo entry of the terminal ($TERM) says, through the terminfo
// library: read once, never guessed from the name.
#pragma once

#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace guess {

struct TerminfoFacts {
  bool erase_fills_background = false;  // bce
  bool truecolor = false;               // RGB or Tc: 24-bit colour sequences work
  std::string cursor_style_reset;       // Se: back to the terminal's own cursor; empty where not said
  std::string keypad_on, keypad_off;    // smkx, rmkx: the keypad mode the key strings are for, and back
  std::vector<KeyString> key_strings;   // the entry's strings of key_string_capabilities()
};

// The entry of $TERM, or of the terminal type named.
TerminfoFacts read_terminfo(const char* term = nullptr);

}  // namespace guess
