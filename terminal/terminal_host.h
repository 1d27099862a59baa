// The host on a POSIX terminal: raw-mode session, renderer, key decoding,
// resize, and the non-terminal modes (keys from a pipe, text to a file).
#pragma once
#include <memory>

#include "console/host.h"
#include "terminal_codec/graphics_display.h"

namespace guess {

// Takes the terminal (when standard input or output is one) and registers
// the hand-back for every end at once; the destructor hands it all back.
// Without a graphics display the graphics screen is never drawn.
std::unique_ptr<Host> make_terminal_host(std::unique_ptr<GraphicsDisplay> graphics = nullptr);

}  // namespace guess
