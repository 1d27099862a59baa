// How a program ends: every end unwinds to the entry point as this exception,
// so that the terminal session's destructor hands everything back first.
#pragma once

namespace guess {

struct ProgramEnd {
  enum class Kind { normal, fatal_error, break_key, input_ended, signal };
  Kind kind = Kind::normal;
  int exit_code = 0;
  int signal = 0;  // for Kind::signal: re-raised by the entry point after clean-up
};

}  // namespace guess
