// The terminal taken for the run and handed back at every end: raw mode, the
// descriptors' flags, the signal handlers and the self-pipe they write to.
// Only one session exists at a time (signals are process-wide).
#pragma once
#include <csignal>
#include <string>
#include <string_view>

#include "terminal/text_renderer.h"

namespace guess {

class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool input_is_terminal() const { return input_tty_; }
  bool output_is_terminal() const { return output_tty_; }
  // Readable when a signal has arrived; take_signals() empties it.
  int signal_fd() const;

  struct Signals {
    int terminate = 0;    // SIGTERM, SIGHUP, SIGINT or SIGQUIT from outside
    bool resize = false;  // SIGWINCH
    bool stop = false;    // SIGTSTP from outside
    bool resume = false;  // SIGCONT
  };
  Signals take_signals();
  // The signal that asked the program to end, once one has.
  int termination_signal() const;

  // Hands the terminal back, stops the process and takes the terminal again
  // when it is continued.
  void suspend();
  // Raw mode again (after SIGCONT); false when not in the foreground.
  bool retake();
  bool in_foreground() const;

  TerminalSize size() const;
  // Writes everything to the display (standard output), retrying on EINTR.
  void write_out(std::string_view bytes) const;

  // What to send to the display when the terminal is handed back (cursor
  // place, leaving the alternate screen); also used by the crash path, so
  // it is kept in a buffer a signal handler can read at any moment.
  void set_hand_back(std::string_view bytes);

 private:
  void take();
  void hand_back();

  bool input_tty_ = false;
  bool output_tty_ = false;
  int tty_fd_ = -1;  // the descriptor whose termios is changed
  bool raw_ = false;
  int saved_in_flags_ = -1, saved_out_flags_ = -1;
};

}  // namespace guess
