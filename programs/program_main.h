// The programs' entry on the real terminal.
#pragma once
#include "engine/engine.h"

namespace guess {

// The whole program on the terminal: returns the exit status (or re-raises
// the signal that ended it).
int run_program(const Edition& edition, LogoDisplay show_logo = nullptr);

}  // namespace guess
