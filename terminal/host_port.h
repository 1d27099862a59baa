// What the terminal host needs of the session besides the display's part:
// the keys' side and job control. The session provides it
// (terminal_session_port.*); the unit tests put a recording port in its place.
#pragma once
#include "terminal/display_port.h"
#include "terminal/terminal_session.h"

namespace guess {

class HostPort : public DisplayPort {
 public:
  using Signals = TerminalSession::Signals;

  virtual bool input_is_terminal() const = 0;
  // The signal that asked the program to end (0: none).
  virtual int termination_signal() const = 0;
  // Whether take_signals() has something to report; no system call.
  virtual bool signals_pending() const = 0;
  virtual Signals take_signals() = 0;
  // Hands the terminal back, stops, and takes it again when continued.
  virtual void suspend() = 0;
  // Handed back for a stop and not yet taken again.
  virtual bool needs_retake() const = 0;
  // Raw mode again; false while not in the foreground.
  virtual bool retake() = 0;
  // The answers still due at the end are dropped at the hand-back, so that
  // none reaches the shell.
  virtual void drop_answers_at_end() = 0;
  // The terminal's input flags of before the run (termios c_iflag), which
  // what was typed ahead of it went through; 0 when it was not taken.
  virtual unsigned long cooked_input_flags() const = 0;

 protected:
  ~HostPort() = default;
};

}  // namespace guess
