// Running a piece of a program to its end and keeping how it ended.
#pragma once
#include <functional>

#include "console/program_end.h"

namespace guess::testing {

// Runs f, which must end the program; a test failure when it returns.
ProgramEnd end_of(const std::function<void()>& f);

}  // namespace guess::testing
