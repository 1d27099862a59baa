// The terminal taken for the run and handed back at every end: raw mode, the
// descriptors' flags, the signal handlers and the self-pipe they write to.
// Only one session exists at a time (signals are process-wide); what the
// handlers share with it is in terminal/signal_state.h.
#pragma once
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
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
  // The keys and the display are the same terminal (both terminals, the same
  // device): only there may the terminal be asked questions, whose answers
  // come with the keys.
  bool same_terminal() const { return same_terminal_; }
  // Readable when a signal has arrived; take_signals() empties it.
  int signal_fd() const;

  struct Signals {
    int terminate = 0;    // SIGTERM, SIGHUP, SIGINT or SIGQUIT from outside
    bool resize = false;  // SIGWINCH
    // Of the stops (SIGTSTP from outside) and continues (SIGCONT) that came,
    // the last: at most one of the two.
    bool stop = false;
    bool resume = false;
  };
  Signals take_signals();
  // The signal that asked the program to end, once one has.
  int termination_signal() const;
  // A signal has arrived that take_signals() has not reported yet; no system
  // call, cheap enough to ask between any two keys.
  bool signals_pending() const;

  // Hands the terminal back, stops the process and takes the terminal again
  // when it is continued; no stop when a continue has come since the stop.
  void suspend();
  // Raw mode again (after SIGCONT); false when not in the foreground.
  bool retake();
  // The terminal is the program's to set and draw on: it is not the
  // controlling terminal (no job control applies), or the program is in its
  // foreground.
  bool in_foreground() const;
  // The terminal is to be taken (again) once the program is in the
  // foreground: handed back for a stop, or raw mode refused at the start
  // (from the background), which a shell's `fg` of a job running in the
  // background ends without any signal.
  bool needs_retake() const;

  // The termios input flags of before the run (c_iflag), which what was
  // typed ahead of it went through; 0 when the terminal was not taken.
  unsigned long cooked_input_flags() const;

  TerminalSize size() const;
  // Writes everything to the display (standard output); on a terminal an
  // end signal or a stop cuts it short, however long the terminal has
  // stopped taking bytes. Whether everything went out.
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

  // Questions to the terminal are still unanswered at the end: where keys
  // and display are the same terminal, what it still sends is read and
  // dropped at the hand-back (until a second after the start, and only while
  // it takes the display's bytes), then its input is flushed, so that no
  // answer reaches the shell.
  void drop_answers_at_end() { drop_answers_ = true; }

 private:
  // A descriptor of the session's own, closed with it (also when taking the
  // terminal fails half-way).
  class Descriptor {
   public:
    Descriptor() = default;
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd = -1);
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };
  // Standard descriptors found closed and filled with /dev/null meanwhile:
  // closed again with the session (never copied, as the session is not).
  struct FilledStandard {
    FilledStandard();
    ~FilledStandard();
    std::array<bool, 3> filled{};
  };
  // Marks the one session as alive for as long as it exists.
  struct Alive {
    Alive();
    ~Alive();
  };

  void take();
  void make_raw();
  // Handing back; the display's bytes get at most `bound_ms` when the
  // display does not take them. At the end, answers still due are dropped
  // first.
  void hand_back(int bound_ms, bool at_end);
  void drop_answers(bool display_took_bytes) const;
  void hide_cursor() const;
  static int tty();  // the descriptor whose settings are changed (-1: none)

  Alive alive_;
  FilledStandard filled_;
  Descriptor wake_read_, wake_write_, cut_read_, cut_write_, display_;
  bool input_tty_ = false;
  bool output_tty_ = false;
  bool same_terminal_ = false;
  pid_t process_group_ = getpgrp();  // never changes: asked once
  bool handlers_ = false;            // installed
  bool takeable_ = false;            // a terminal whose settings can be read
  struct termios saved_{};           // the settings to hand back
  std::string give_back_;
  bool give_back_set_ = false;
  bool drop_answers_ = false;
  std::int64_t started_ms_ = 0;
};

// The crash path's hand-back (display bytes, terminal settings, descriptor
// flags) for an end that cannot unwind; calls only what a signal handler may.
void hand_back_in_emergency();

}  // namespace guess
