// The host on a POSIX terminal: raw-mode session, renderer, key decoding,
// resize, and the non-terminal modes (keys from a pipe, text to a file).
#pragma once
#include <memory>

#include "console/host.h"

namespace guess {

// Takes the terminal (when standard input or output is one) and registers
// the hand-back for every end at once; the destructor hands it all back.
std::unique_ptr<Host> make_terminal_host();

}  // namespace guess
