// What the terminfo entry of the terminal ($TERM) says: data read once by the
// terminal layer (terminal/terminfo.h), taken by the terminal changes and the
// key decoder, so that neither reads an entry itself.
#pragma once

#include <string>
#include <vector>

#include "terminal_codec/key_decoder.h"

namespace guess {

struct TerminfoFacts {
  bool erase_fills_background = false;  // bce
  bool truecolor = false;               // RGB or Tc: 24-bit colour sequences work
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

}  // namespace guess
