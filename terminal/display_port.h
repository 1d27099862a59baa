// What the terminal's display needs of the session: it writes, keeps the
// hand-back current and asks the terminal. The session provides it
// (terminal_session_port.*); the unit tests put a recording port in its
// place, so that the display needs no real terminal.
#pragma once
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace guess
