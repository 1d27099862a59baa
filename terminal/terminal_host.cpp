#include "terminal/terminal_host.h"

#include <unistd.h>

#include <algorithm>

#include "console/host_rules.h"
#include "console/pacer.h"
#include "console/program_end.h"
#include "terminal/terminal_clock.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_session.h"

namespace guess {

namespace {

// How often a program continued in the background looks whether it is in
// the foreground again.
constexpr std::chrono::milliseconds FOREGROUND_LOOK{50};

// The session, the keys and the display, and the rules of job control
// between them: a stopped program hands the terminal back (as every end
// does, through the session) and draws nothing and reads no key until it is
// in the foreground again.
class TerminalHost final : public Host {
 public:
  explicit TerminalHost(std::unique_ptr<GraphicsDisplay> graphics)
      : input_({STDIN_FILENO, session_.signal_fd(), STDOUT_FILENO}, session_.input_is_terminal(), [this] { beep(); }),
        display_(session_, std::move(graphics), [this](std::string_view queries, const auto& complete) {
          session_.write_out(queries);
          return input_.read_replies(complete, [this] { return session_.termination_signal() != 0; });
        }) {
    input_.use_key_strings(display_.key_strings());
    input_.read_waiting_as_cooked(session_.cooked_input_flags());
    input_.on_reply([this](std::string_view reply) { display_.take_reply(reply); });
    input_.expect_answers(TerminalClock::now() + TerminalInput::ANSWER_WAIT, [this] { return display_.answered(); });
  }

  ~TerminalHost() override {
    // Answers to the start's questions still on their way would reach the
    // shell: an end soon after the start reads them first, briefly.
    if (display_.on_terminal() && session_.input_is_terminal() && !display_gone_ && !input_.ended() &&
        !display_.answered() && session_.in_foreground()) {
      try {
        input_.read_replies([this](std::string_view) { return display_.answered(); },
                            [this] { return session_.termination_signal() != 0; });
      } catch (...) {
        // Nothing of it matters at the end.
      }
    }
  }

  std::optional<Key> poll_key() override {
    // A signal goes before any key, however many keys are waiting: the
    // caller then waits, and the wait acts on it.
    if (session_.signal_pending()) return std::nullopt;
    if (!input_.has_keys()) {
      read_keys();
      if (!input_.has_keys()) input_.resolve_timeout();
    }
    return input_.take_key();
  }

  WaitOutcome wait_for_input() override {
    for (;;) {
      // Signals are taken when one has come; otherwise no system call here.
      if (session_.signals_pending() && handle_signals() != 0) return WaitOutcome::terminated;
      if (session_.termination_signal() != 0) return WaitOutcome::terminated;
      if (input_.has_keys()) return WaitOutcome::ready;
      if (input_.ended()) return WaitOutcome::end_of_input;
      // In the background after a stop the terminal is the shell's: its keys
      // are not read, and the foreground is looked for every so often, as a
      // shell's `fg` of a running job sends no signal.
      const bool away = !take_back_terminal();
      TerminalTime deadline = input_.timeout().value_or(TerminalTime::max());
      if (away) deadline = std::min(deadline, TerminalClock::now() + FOREGROUND_LOOK);
      const TerminalInput::Woken w =
          input_.wait(deadline, {.signals = true, .input = !(away && session_.input_is_terminal())});
      if (w.failed) input_.set_ended();  // no way to wait for keys any more
      if (w.signal) handle_signals();     // also empties the self-pipe
      if (w.input) read_keys(true);
      if (w.timed_out) input_.resolve_timeout();
    }
  }

  int termination_signal() const override { return session_.termination_signal(); }

  void drop_type_ahead() override { input_.drop_type_ahead([this] { return session_.signal_pending(); }); }

  void present(const Frame& frame) override { draw(&frame); }

  void beep() override { display_.beep(); }

  void pause(std::chrono::milliseconds how_long) override {
    const TerminalTime end = TerminalClock::now() + how_long;
    while (handle_signals() == 0 && TerminalClock::now() < end) input_.wait(end, {.signals = true});
    // The next wait reports an end.
  }

  void pace(const Frame& frame, PaceStep step) override {
    if (!session_.output_is_terminal()) return;
    // A hang-up ends the program by its signal, also once the display is gone.
    end_if(session_.termination_signal());
    if (display_gone_) return;
    if (!pacer_.add_step(step)) return;
    end_if(handle_signals());
    Pacer::Plan plan = pacer_.plan(pacer_ns(TerminalClock::now()));
    if (plan.sleep_until_ns != 0) {
      // Keys typed while the logo is drawn are dropped.
      const TerminalTime until = from_pacer_ns(plan.sleep_until_ns);
      while (TerminalClock::now() < until)
        if (!wait_a_while(until, true)) return;
      plan = pacer_.plan(pacer_ns(TerminalClock::now()));
    }
    if (plan.present) {
      const TerminalTime began = TerminalClock::now();
      draw(&frame, GraphicsDisplay::PACED_FRAME_PIXELS);
      pacer_.presented(pacer_ns(began), pacer_ns(TerminalClock::now()));
    }
  }

  void hold_picture() override {
    if (!session_.output_is_terminal()) return;
    end_if(session_.termination_signal());
    if (display_gone_ || !display_.in_graphics()) return;
    guess::hold_picture({.drop_type_ahead = [this] { end_if(session_.termination_signal()); drop_type_ahead(); },
                         .key_waiting = [this] { return input_.has_keys(); },
                         .wait_until = [this](TerminalTime end) { return wait_a_while(end, false); }});
  }

  TimeOfDay time_of_day() override { return local_time_of_day(); }

 private:
  // Ends the program by the signal that asked it to end (0: none).
  static void end_if(int sig) {
    if (sig != 0) throw ProgramEnd::from_signal(sig);
  }

  // Keeps the frame (none: the last one, drawn in full) and draws it when the
  // display may be drawn: in the foreground, the terminal taken again if it
  // was handed back for a stop. What is not drawn now is drawn in full later.
  void draw(const Frame* frame, std::size_t pixel_budget = GraphicsDisplay::UNBOUNDED) {
    if (frame) display_.remember(*frame);
    if (!display_.on_terminal()) return;
    if (!session_.in_foreground()) return display_.invalidate();
    if (session_.needs_retake() && session_.retake()) display_.taken_again();
    frame ? display_.draw(*frame, pixel_budget) : display_.redraw();
  }

  // Once the program, stopped and continued in the background, is in the
  // foreground again: takes the terminal and draws the screen in full. False
  // while the terminal is still the shell's.
  bool take_back_terminal() {
    if (!session_.needs_retake()) return true;
    if (!session_.in_foreground()) return false;
    if (session_.retake()) {
      display_.taken_again();
      draw(nullptr);
    }
    return true;
  }

  // Reads a piece of the input (readable: a wait has just said there is
  // one); keys from the terminal are not read while it is the shell's.
  void read_keys(bool readable = false) {
    if (!input_.ended() && (!session_.input_is_terminal() || take_back_terminal())) input_.read(readable);
  }

  // One wait for input, a signal, a hang-up or the deadline; keys read are
  // dropped when asked. False when the display has gone (or cannot be waited on).
  bool wait_a_while(TerminalTime deadline, bool drop) {
    if (TerminalClock::now() >= deadline) return true;
    const bool watch_keys = session_.input_is_terminal() && !input_.ended() && take_back_terminal();
    const TerminalInput::Woken w = input_.wait(deadline, {.signals = true, .input = watch_keys, .hang_up = true});
    if (w.failed) return false;
    if (w.signal) end_if(handle_signals());
    if (w.input) {
      read_keys();
      if (drop) input_.clear_keys();
    }
    if (w.hang_up) {
      end_if(handle_signals());
      // Closed under a program that ignores SIGHUP: nobody is left to watch.
      display_gone_ = true;
      return false;
    }
    return true;
  }

  // Signals that arrived since the last look; returns the termination signal (0: none).
  int handle_signals() {
    const TerminalSession::Signals s = session_.take_signals();
    if (s.terminate) return s.terminate;
    if (s.stop) {
      // Leave the terminal as the shell wants it while the program is stopped.
      display_.hand_back_for_stop();
      session_.suspend();
      // Continued, and in the foreground: taken again.
      if (!session_.needs_retake()) display_.taken_again();
    }
    if (s.resume && session_.retake()) display_.taken_again();
    if (s.resize) display_.resize(session_.size());
    if (s.stop || s.resume || s.resize) draw(nullptr);
    return session_.termination_signal();
  }

  TerminalSession session_;
  TerminalInput input_;
  TerminalDisplay display_;
  Pacer pacer_;
  bool display_gone_ = false;
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(std::unique_ptr<GraphicsDisplay> graphics) {
  return std::make_unique<TerminalHost>(std::move(graphics));
}

}  // namespace guess
