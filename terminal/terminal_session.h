// The terminal taken for the run and handed back at every end: raw mode, the
// descriptors' flags, the signal handlers and the self-pipe they write to.
// Only one session exists at a time (signals are process-wide).
#pragma once
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <string_view>

#include "terminal_codec/terminal_size.h"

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
  // Whether a signal has come that take_signals() would report; no system call.
  bool signals_pending() const;
  // The signal that asked the program to end, once one has.
  int termination_signal() const;
  // A signal has arrived that take_signals() has not reported yet. Cheap
  // enough to ask between any two keys.
  bool signal_pending() const;

  // Hands the terminal back, stops the process and takes the terminal again
  // when it is continued.
  void suspend();
  // Raw mode again (after SIGCONT); false when not in the foreground.
  bool retake();
  bool in_foreground() const;
  // The terminal was taken and has been handed back for a stop: it is to be
  // taken again (retake) once the program is in the foreground, which a
  // shell's `fg` of a job running in the background does without any signal.
  bool needs_retake() const { return taken_ && !raw_; }

  // The termios input flags of before the run (c_iflag), which what was
  // typed ahead of it went through; 0 when the terminal was not taken.
  unsigned long cooked_input_flags() const;

  TerminalSize size() const;
  // Writes everything to the display (standard output); on a terminal an
  // end signal cuts it short, however long the terminal has stopped taking
  // bytes. Whether everything went out.
  bool write_out(std::string_view bytes) const;

  // What to send to the display when the terminal is handed back (cursor
  // place, leaving the alternate screen); also used by the crash path, so
  // it is kept in a buffer a signal handler can read at any moment.
  void set_hand_back(std::string_view bytes);
  // What gives back the rest that the run changed (keypad mode, colours,
  // the terminal's own cursor style), sent after the attributes are reset,
  // exactly these bytes (none for a terminal that would print them); used
  // from the next set_hand_back on. Until it is set: the generic reset of
  // the cursor style.
  void set_give_back(std::string_view bytes);

 private:
  void take();
  void hand_back();

  bool input_tty_ = false;
  bool output_tty_ = false;
  int tty_fd_ = -1;  // the descriptor whose termios is changed
  pid_t process_group_ = getpgrp();  // never changes: asked once
  bool raw_ = false;
  bool taken_ = false;  // raw mode was taken at the start
  int saved_in_flags_ = -1, saved_out_flags_ = -1;
  std::array<bool, 3> filled_{};  // standard descriptors found closed, /dev/null meanwhile
};

// The crash path's hand-back (display bytes, terminal settings, descriptor
// flags) for an end that cannot unwind; calls only what a signal handler may.
void hand_back_in_emergency();

}  // namespace guess
