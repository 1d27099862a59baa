#include "terminal/terminal_host.h"

#include <algorithm>

#include "console/host_rules.h"
#include "console/program_end.h"
#include "terminal/terminal_clock.h"

namespace guess {

namespace {

// How often a program continued in the background looks whether it is in
// the foreground again.
constexpr std::chrono::milliseconds FOREGROUND_LOOK{50};

// Ends the program by the signal that asked it to end (0: none).
void end_if(int sig) {
  if (sig != 0) throw ProgramEnd::from_signal(sig);
}

}  // namespace

TerminalHost::TerminalHost(HostPort& port, TerminalInput& input, const TerminfoFacts& entry,
                           std::unique_ptr<GraphicsDisplay> graphics)
    : port_(port), input_(input), display_(port, entry, std::move(graphics)) {
  input_.use_key_strings(display_.key_strings());
  input_.read_waiting_as_cooked(port_.cooked_input_flags());
  input_.listen(this);
  // The answers to the start's questions are due for a while: a slow link's
  // pieces of them are still answers, never keys.
  if (!display_.answered())
    input_.expect_answers(TerminalClock::now() + TerminalInput::ANSWER_WAIT, [this] { return display_.answered(); });
}

TerminalHost::~TerminalHost() {
  // Answers to the start's questions still on their way would reach the
  // shell: an end soon after the start reads them first, briefly.
  if (display_.on_terminal() && port_.same_terminal() && !display_gone_ && !input_.ended() &&
      !display_.answered() && port_.in_foreground()) {
    try {
      input_.read_replies([this](std::string_view) { return display_.answered(); },
                          [this] { return port_.termination_signal() != 0; });
    } catch (...) {
      // Nothing of it matters at the end.
    }
  }
  // What is still due is dropped at the hand-back, not left for the shell.
  if (!display_.answered()) port_.drop_answers_at_end();
  input_.listen(nullptr);
}

std::optional<Key> TerminalHost::poll_key() {
  // A signal goes before any key, however many keys are waiting: the
  // caller then waits, and the wait acts on it.
  if (port_.signals_pending()) return std::nullopt;
  if (!input_.has_keys()) {
    read_keys();
    if (!input_.has_keys()) input_.resolve_timeout();
  }
  return input_.take_key();
}

WaitOutcome TerminalHost::wait_for_input() {
  for (;;) {
    // Signals are taken when one has come; otherwise no system call here.
    if (port_.signals_pending() && handle_signals() != 0) return WaitOutcome::terminated;
    if (port_.termination_signal() != 0) return WaitOutcome::terminated;
    if (input_.has_keys()) return WaitOutcome::ready;
    if (input_.ended()) return WaitOutcome::end_of_input;
    // In the background after a stop the terminal is the shell's: its keys
    // are not read, and the foreground is looked for every so often, as a
    // shell's `fg` of a running job sends no signal.
    const bool away = !take_back_terminal();
    TerminalTime deadline = input_.timeout().value_or(TerminalTime::max());
    if (away) deadline = std::min(deadline, TerminalClock::now() + FOREGROUND_LOOK);
    const TerminalInput::Woken w =
        input_.wait(deadline, {.signals = true, .input = !(away && port_.input_is_terminal())});
    if (w.failed) input_.set_ended();  // no way to wait for keys any more
    if (w.signal) handle_signals();     // also empties the self-pipe
    if (w.input) read_keys(true);
    if (w.timed_out) input_.resolve_timeout();
  }
}

void TerminalHost::drop_type_ahead() {
  input_.drop_type_ahead([this] { return port_.signals_pending(); });
}

void TerminalHost::pause(std::chrono::milliseconds how_long) {
  const TerminalTime end = TerminalClock::now() + how_long;
  while (handle_signals() == 0 && TerminalClock::now() < end) input_.wait(end, {.signals = true});
  // The next wait reports an end.
}

void TerminalHost::pace(const Frame& frame, PaceStep step) {
  if (!port_.output_is_terminal()) return;
  // A hang-up ends the program by its signal, also once the display is gone.
  end_if(port_.termination_signal());
  if (display_gone_ || !pacer_.add_step(step)) return;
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

void TerminalHost::hold_picture() {
  if (!port_.output_is_terminal()) return;
  end_if(port_.termination_signal());
  if (display_gone_ || !display_.in_graphics()) return;
  guess::hold_picture({.drop_type_ahead = [this] { end_if(port_.termination_signal()); drop_type_ahead(); },
                       .key_waiting = [this] { return input_.has_keys(); },
                       .wait_until = [this](TerminalTime end) { return wait_a_while(end, false); }});
}

TimeOfDay TerminalHost::time_of_day() { return local_time_of_day(); }

// Keeps the frame (none: the last one, drawn in full) and draws it when the
// display may be drawn: in the foreground, the terminal taken again if it
// was handed back for a stop. What is not drawn now is drawn in full later.
void TerminalHost::draw(const Frame* frame, std::size_t pixel_budget) {
  if (frame) display_.remember(*frame);
  if (!display_.on_terminal()) return;
  if (!port_.in_foreground()) return display_.invalidate();
  if (port_.needs_retake() && port_.retake()) display_.taken_again();
  frame ? display_.draw(*frame, pixel_budget) : display_.redraw();
}

// Once the program, stopped and continued in the background, is in the
// foreground again: takes the terminal and draws the screen in full. False
// while the terminal is still the shell's.
bool TerminalHost::take_back_terminal() {
  if (!port_.needs_retake()) return true;
  if (!port_.in_foreground()) return false;
  if (port_.retake()) {
    display_.taken_again();
    draw(nullptr);
  }
  return true;
}

// Reads a piece of the input (readable: a wait has just said there is
// one); keys from the terminal are not read while it is the shell's.
void TerminalHost::read_keys(bool readable) {
  if (!input_.ended() && (!port_.input_is_terminal() || take_back_terminal())) input_.read(readable);
}

// One wait for input, a signal, a hang-up or the deadline; keys read are
// dropped when asked. False when the display has gone (or cannot be waited on).
bool TerminalHost::wait_a_while(TerminalTime deadline, bool drop) {
  if (TerminalClock::now() >= deadline) return true;
  const bool watch_keys = port_.input_is_terminal() && !input_.ended() && take_back_terminal();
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
int TerminalHost::handle_signals() {
  const HostPort::Signals s = port_.take_signals();
  if (s.terminate) return s.terminate;
  if (s.stop) {
    // Leave the terminal as the shell wants it while the program is stopped.
    display_.hand_back_for_stop();
    port_.suspend();
    // Continued, and in the foreground: taken again.
    if (!port_.needs_retake()) display_.taken_again();
  }
  if (s.resume && port_.retake()) display_.taken_again();
  if (s.resize) display_.resize(port_.size());
  if (s.stop || s.resume || s.resize) draw(nullptr);
  return port_.termination_signal();
}

}  // namespace guess
