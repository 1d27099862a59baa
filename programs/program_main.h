// The programs' entry on the real terminal.
#pragma once
#include <memory>

#include "engine/engine.h"
#include "programs/command_line.h"

namespace guess {

class GraphicsDisplay;
using GraphicsDisplayMaker = std::unique_ptr<GraphicsDisplay> (*)();

struct Program {
  ProgramInfo info;
  const Edition& edition;
  LogoDisplay show_logo = nullptr;
  // Only a program with a logo has one, so that the others link no graphics code.
  GraphicsDisplayMaker graphics = nullptr;
};

// The whole program: the command line first, then the game on the terminal.
// Returns the exit status (or re-raises the signal that ended it).
int run_program(const Program& program, int argc, char** argv);

}  // namespace guess
