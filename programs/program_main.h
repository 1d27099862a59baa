// The programs' entry on the real terminal.
#pragma once
#include <memory>

#include "engine/engine.h"

namespace guess {

class GraphicsDisplay;
using GraphicsDisplayMaker = std::unique_ptr<GraphicsDisplay> (*)();

// The whole program on the terminal: returns the exit status (or re-raises
// the signal that ended it). Only a program with a logo passes a graphics
// display, so that the others link no graphics code.
int run_program(const Edition& edition, LogoDisplay show_logo = nullptr, GraphicsDisplayMaker graphics = nullptr);

}  // namespace guess
