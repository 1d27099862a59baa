// Where the shell's prompt goes when the program ends on the text screen:
// below everything the program left there, so that none of it is written
// over. Pure: the screen and the window's size in, bytes out.
#pragma once
#include <string>

#include "console/text_screen.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// The last row the terminal shows of the screen that holds a character other
// than a blank (or a coloured background); 0 when there is none. Below 80 x 24 the terminal shows the
// one-line notice instead.
int last_shown_row_with_text(const TextScreen& screen, TerminalSize size);

// The bytes that put the terminal's cursor at the start of the row below that
// row, or at the screen's cursor when that is further down. When the window
// has no such row, the cursor goes to its last row and a line feed scrolls
// everything up by one line (raw output: the line feed keeps the column).
std::string hand_back_cursor(const TextScreen& screen, TerminalSize size);

}  // namespace guess
