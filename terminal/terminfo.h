// Reads what the terminfo entry of the terminal ($TERM) says, through the
// terminfo library: read once, never guessed from the name.
#pragma once

#include <string>
#include <string_view>

#include "terminal_codec/terminal_facts.h"

namespace guess {

// The entry of $TERM, or of the terminal type named.
TerminfoFacts read_terminfo(const char* term = nullptr);

// The one line for standard error when the terminal cannot show the game
// (an entry without cursor addressing, such as dumb's); empty when it can.
// Asked only when standard output is a terminal: a pipe or a file gets the
// plain text of the last screen whatever TERM says.
std::string terminal_refusal(std::string_view program_name);

}  // namespace guess
