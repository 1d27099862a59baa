// What the terminal's display and host need of the session, as two narrow
// interfaces: the display writes, keeps the hand-back current and asks the
// terminal; the host adds the keys' side and job control. The session
// provides them (terminal_session_port.*); the unit tests put a recording
// port in its place, so that neither room needs the real terminal.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "terminal/terminal_session.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

class DisplayPort {
 public:
  // Whether the answers read so far are whole.
  using AnswersWhole = std::function<bool(std::string_view answers)>;

  virtual bool output_is_terminal() const = 0;
  // Keys and display are the same terminal: only then is it asked anything,
  // as its answers arrive with the keys.
  virtual bool same_terminal() const = 0;
  virtual TerminalSize size() const = 0;
  virtual bool in_foreground() const = 0;
  // An end signal has come: long output stops.
  virtual bool end_pending() const = 0;
  // Whether all of it went out (a signal may cut a stalled write short).
  virtual bool write_out(std::string_view bytes) = 0;
  // What the terminal gets at every end (see TerminalSession).
  virtual void set_hand_back(std::string_view bytes) = 0;
  virtual void set_give_back(std::string_view bytes) = 0;
  // Sends questions whose answers come with the keys, whenever they come.
  virtual void ask(std::string_view questions) = 0;
  // One round trip: sends the questions and returns the answers that came
  // before whole() said so or the deadline passed.
  virtual std::string ask_and_read(std::string_view questions, const AnswersWhole& whole) = 0;

 protected:
  ~DisplayPort() = default;
};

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

 protected:
  ~HostPort() = default;
};

}  // namespace guess
