// The session and the input as the display and the host see them (HostPort),
// and the real terminal host made of them (make_terminal_host).
#pragma once
#include "terminal/host_port.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_session.h"

namespace guess {

// Forwards each call to the session, except that ask_and_read() also needs the input, which
// collects the replies. It keeps no state of its own, so two calls in a row can give different
// answers when a signal or a resize comes between them.
class TerminalSessionPort final : public HostPort {
 public:
  // The input reads the answers to the questions asked.
  TerminalSessionPort(TerminalSession& session, TerminalInput& input) : session_(session), input_(input) {}

  bool output_is_terminal() const override { return session_.output_is_terminal(); }
  bool same_terminal() const override;
  TerminalSize size() const override { return session_.size(); }
  bool in_foreground() const override { return session_.in_foreground(); }
  // The number termination_signal() returns, reduced to yes or no: 0 means that no such signal has
  // come. ask_and_read() hands the same test to the input's wait for replies.
  bool end_pending() const override { return session_.termination_signal() != 0; }
  bool write_out(std::string_view bytes) override { return session_.write_out(bytes); }
  void set_hand_back(std::string_view bytes) override { session_.set_hand_back(bytes); }
  void set_give_back(std::string_view bytes) override { session_.set_give_back(bytes); }
  void ask(std::string_view questions) override;
  std::string ask_and_read(std::string_view questions, const AnswersWhole& whole) override;

  bool input_is_terminal() const override { return session_.input_is_terminal(); }
  int termination_signal() const override { return session_.termination_signal(); }
  bool signals_pending() const override { return session_.signals_pending(); }
  Signals take_signals() override { return session_.take_signals(); }
  void suspend() override { session_.suspend(); }
  bool needs_retake() const override { return session_.needs_retake(); }
  bool retake() override { return session_.retake(); }
  void drop_answers_at_end() override { session_.drop_answers_at_end(); }
  unsigned long cooked_input_flags() const override { return session_.cooked_input_flags(); }

 private:
  // Borrowed, not owned: both must outlive the port. TerminalParts sees to it by declaring the
  // port after them, since members are destroyed in reverse order.
  TerminalSession& session_;
  TerminalInput& input_;
};

}  // namespace guess
