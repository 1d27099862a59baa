// The terminal display's and host's session, recorded: what is written, asked
// and kept for the hand-back, in the order it happened; the terminal's
// answers, a stalled display and the signals set by the test. And a graphics
// display that records what it is asked to do.
#pragma once
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/host_port.h"
#include "terminal_codec/graphics_display.h"
#include "terminal_codec/terminal_facts.h"

namespace guess::test {

inline constexpr std::string_view XTERM_KEYPAD_ON = "\x1b[?1h\x1b=";

// An xterm's entry, as the terminal's facts have it.
inline TerminfoFacts xterm_entry() {
  TerminfoFacts e;
  e.found = true;
  e.keypad_on = XTERM_KEYPAD_ON;
  e.keypad_off = "\x1b[?1l\x1b>";
  e.cursor_colour = true;
  return e;
}

struct RecordingPort : HostPort {
  // The terminal.
  bool output_tty = true, input_tty = true, one_terminal = true, foreground = true;
  TerminalSize window{};
  // Each write, question and hand-back, in order: "write:", "ask:",
  // "hand-back:", "give-back:", "suspend", "retake" and their bytes.
  std::vector<std::string> log;
  // A stalled display: writes from this one on (counted from 0) are cut short.
  std::optional<int> stall_from;
  std::function<void()> while_stalled;  // what arrives meanwhile (a signal)
  int writes = 0;
  // The round trip's answers, and what is read meanwhile besides them.
  std::string answers;
  std::function<void()> while_asked;
  // Signals and job control.
  int end = 0;
  Signals signals;
  bool raw = true;
  bool foreground_after_stop = true;

  // Everything that reached the terminal, written or asked, from entry `from` of the log on.
  std::string sent(std::size_t from = 0) const {
    std::string s;
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i].starts_with("write:")) s += log[i].substr(6);
      if (log[i].starts_with("ask:")) s += log[i].substr(4);
    }
    return s;
  }
  std::string last(std::string_view kind) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->starts_with(kind)) return it->substr(kind.size());
    return {};
  }

  bool output_is_terminal() const override { return output_tty; }
  bool same_terminal() const override { return one_terminal; }
  TerminalSize size() const override { return window; }
  bool in_foreground() const override { return foreground; }
  bool end_pending() const override { return end != 0; }
  bool write_out(std::string_view bytes) override {
    if (stall_from && writes++ >= *stall_from) {
      log.push_back("cut:" + std::string(bytes));
      if (while_stalled) while_stalled();
      return false;
    }
    log.push_back("write:" + std::string(bytes));
    return true;
  }
  void set_hand_back(std::string_view bytes) override { log.push_back("hand-back:" + std::string(bytes)); }
  void set_give_back(std::string_view bytes) override { log.push_back("give-back:" + std::string(bytes)); }
  void ask(std::string_view questions) override { log.push_back("ask:" + std::string(questions)); }
  std::string ask_and_read(std::string_view questions, const AnswersWhole& whole) override {
    ask(questions);
    if (while_asked) while_asked();
    return whole(answers) ? answers : std::string();
  }

  bool input_is_terminal() const override { return input_tty; }
  int termination_signal() const override { return end; }
  bool signals_pending() const override {
    return signals.terminate != 0 || signals.stop || signals.resume || signals.resize;
  }
  Signals take_signals() override {
    const Signals s = signals;
    signals = {};
    if (s.terminate) end = s.terminate;
    return s;
  }
  // Stopped and continued at once: in the foreground again or not.
  void suspend() override {
    log.push_back("suspend");
    foreground = foreground_after_stop;
    raw = foreground;
  }
  bool needs_retake() const override { return !raw; }
  void drop_answers_at_end() override { log.push_back("drop-answers"); }
  unsigned long cooked_input_flags() const override { return 0; }
  bool retake() override {
    if (!foreground) return false;
    log.push_back("retake");
    raw = true;
    return true;
  }
};

// A presenter that draws "<picture n>" for the n-th render since it was
// chosen or invalidated, and records its calls in `calls`.
struct RecordingGraphics : GraphicsDisplay {
  std::vector<std::string>* calls;
  int pieces_left = 0;  // the picture's pieces still unsent: behind() while some are
  int renders = 0;
  explicit RecordingGraphics(std::vector<std::string>* record) : calls(record) {}

  std::string queries(const GraphicsFacts& facts) const override { return facts.can_ask ? "<which?>" : ""; }
  bool replies_complete(std::string_view replies) const override { return replies.ends_with("<this>"); }
  void choose(const GraphicsFacts&, std::string_view replies) override {
    calls->push_back("choose:" + std::string(replies));
  }
  void render(const GraphicsScreen&, TerminalSize, std::string& out, std::size_t) override {
    calls->push_back("render");
    out += "<picture " + std::to_string(++renders) + ">";
    if (pieces_left > 0) --pieces_left;
  }
  bool behind() const override { return pieces_left > 0; }
  void invalidate() override {
    calls->push_back("invalidate");
    renders = 0;
  }
  std::string_view removal() const override { return "<removed>"; }
};

// Sets an environment variable for a test's time (none: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The environment of an xterm outside tmux and screen, with no presenter named.
struct XtermEnvironment {
  ScopedEnv term{"TERM", "xterm-256color"}, colorterm{"COLORTERM", nullptr}, setting{"GUESS_GRAPHICS", nullptr},
      tmux{"TMUX", nullptr}, sty{"STY", nullptr};
};

}  // namespace guess::test
