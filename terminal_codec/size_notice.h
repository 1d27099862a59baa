// The window-too-small notice, shown by the text and the graphics renderers
// alike in place of the screen.
#pragma once
#include <string>
#include <string_view>

#include "terminal_codec/terminal_size.h"
#include "terminal_codec/text_attributes.h"

namespace guess {

// The notice replacing whatever the window shows (`first`: what must go
// before the clear, such as the removal of a picture), in one synchronized
// update: the window cleared in the run's background, the cursor hidden, the
// notice at the top left in its own colours, the PC's light grey on black,
// so that it shows whatever colours the window's own are.
void append_size_notice(std::string& out, TerminalSize size, TextColors colors, std::string_view first = {});

}  // namespace guess
