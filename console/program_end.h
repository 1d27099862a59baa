// How a program ends: every end unwinds to the entry point as this exception,
// so that the terminal session's destructor hands everything back first.
#pragma once

namespace guess {

struct ProgramEnd {
  enum class Kind { normal, fatal_error, break_key, signal };
  Kind kind = Kind::normal;
  int exit_code = 0;
  int signal = 0;  // for Kind::signal: re-raised by the entry point after clean-up

  // A signal from outside: the shell sees 128 + the signal if it cannot be re-raised.
  static constexpr ProgramEnd from_signal(int sig) { return {Kind::signal, 128 + sig, sig}; }
};

}  // namespace guess
