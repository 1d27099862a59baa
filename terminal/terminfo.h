// What the terminfo entry of the terminal ($TERM) says, through the terminfo
// library: read once, never guessed from the name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace guess {

struct TerminfoFacts {
  bool erase_fills_background = false;  // bce
  bool truecolor = false;               // RGB or Tc: 24-bit colour sequences work
  std::string cursor_style_reset;       // Se: back to the terminal's own cursor; empty where not said
  std::string keypad_on, keypad_off;    // smkx, rmkx: the keypad mode the key strings are for, and back
  bool cursor_colour = false;           // Cs: the terminal takes a cursor colour (OSC 12)
  std::vector<KeyString> key_strings;   // the entry's strings of key_string_capabilities()
  // An entry was found for $TERM. Without one (TERM unset, a name this host
  // has no entry for) these are what an xterm has.
  bool found = false;
  bool cursor_addressing = true;        // cup
  bool colors = true;                   // colors of 8 or more
  bool blink = true;                    // blink
  bool reverse = true;                  // rev
};

// The entry of $TERM, or of the terminal type named.
TerminfoFacts read_terminfo(const char* term = nullptr);

// The one line for standard error when the terminal cannot show the game
// (an entry without cursor addressing, such as dumb's); empty when it can.
// Asked only when standard output is a terminal: a pipe or a file gets the
// plain text of the last screen whatever TERM says.
std::string terminal_refusal(std::string_view program_name);

}  // namespace guess
