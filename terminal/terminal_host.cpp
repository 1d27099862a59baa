#include "terminal/terminal_host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/pacer.h"
#include "console/program_end.h"
#include "terminal/graphics_display.h"
#include "terminal/hand_back.h"
#include "terminal/plain_text.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_codes.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"
#include "terminal/text_renderer.h"

namespace guess {

namespace {

std::uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}
std::uint64_t monotonic_ms() { return monotonic_ns() / 1'000'000u; }

std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

TextColors text_colors_from_environment() {
  const std::string_view c = env("COLORTERM");
  return c == "truecolor" || c == "24bit" ? TextColors::truecolor : TextColors::ansi16;
}

bool colorterm_says_truecolor() {
  const std::string_view c = env("COLORTERM");
  return c == "truecolor" || c == "24bit";
}

bool inside_multiplexer() {
  const std::string_view term = env("TERM");
  return !env("TMUX").empty() || !env("STY").empty() || term.starts_with("screen") || term.starts_with("tmux");
}

using codes::SYNC_BEGIN;
using codes::SYNC_END;
constexpr std::string_view LEAVE_ALTERNATE = codes::LEAVE_ALTERNATE_SCREEN;

// How often a program continued in the background looks whether it is in
// the foreground again.
constexpr int FOREGROUND_LOOK_MS = 50;
// How often a wait that cannot watch the self-pipe looks for an end signal.
constexpr std::uint64_t SIGNAL_LOOK_MS = 10;
// Reads of typed-ahead keys that one drop makes at most.
constexpr int DROP_PIECES_MAX = 64;

// How long the probe for graphics support waits for the terminal's answers.
constexpr std::uint64_t PROBE_DEADLINE_MS = 200;
// The finished picture stays this long, or until a key.
constexpr std::uint64_t HOLD_MS = 2000;
// After a hang-up is seen, how long to wait for its signal.
constexpr int HANG_UP_SIGNAL_WAIT_MS = 200;

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(std::unique_ptr<GraphicsDisplay> graphics)
      : renderer_(text_colors_from_environment()), graphics_(std::move(graphics)) {
    size_ = session_.size();
    // Read once, while memory is plentiful: the library does not survive an
    // allocation that fails, and the graphics are chosen late in a run.
    if (session_.output_is_terminal()) {
      terminfo_ = read_terminfo();
      // An entry without colours gets none: the game in the terminal's own.
      renderer_ = TextRenderer(terminfo_.colors ? text_colors_from_environment() : TextColors::none,
                               terminfo_.erase_fills_background, MonoLooks{terminfo_.blink, terminfo_.reverse});
      session_.set_cursor_style_reset(terminfo_.cursor_style_reset);
    }
    text_hand_back_ = hand_back_cursor(TextScreen{}, size_);
    update_hand_back();
  }

  ~TerminalHost() override {
    try {
      if (!session_.output_is_terminal()) write_last_screen();
    } catch (const std::bad_alloc&) {
      // Out of memory: the end is reported without the last screen.
    }
    // The session hands the terminal back as it goes.
  }

  std::optional<Key> poll_key() override {
    // A signal goes before any key, however many keys are waiting: the
    // caller then waits, and the wait acts on it.
    if (session_.signal_pending()) return std::nullopt;
    if (keys_.empty()) {
      read_input();
      if (keys_.empty()) resolve_timeout();
    }
    if (keys_.empty()) return std::nullopt;
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }

  WaitOutcome wait_for_input() override {
    for (;;) {
      // Signals are taken when one has come; otherwise no system call here.
      if (session_.signals_pending() && handle_signals() != 0) return WaitOutcome::terminated;
      if (session_.termination_signal() != 0) return WaitOutcome::terminated;
      if (!keys_.empty()) return WaitOutcome::ready;
      if (eof_) return WaitOutcome::end_of_input;
      // In the background after a stop the terminal is the shell's: its keys
      // are not read, and the foreground is looked for every so often, as a
      // shell's `fg` of a running job sends no signal.
      const bool away = in_background_after_stop();
      int timeout = -1;
      if (decoder_.pending()) {
        const std::uint64_t now = monotonic_ms(), deadline = decoder_.deadline_ms();
        timeout = deadline > now ? static_cast<int>(deadline - now) : 0;
      }
      if (away) timeout = timeout < 0 ? FOREGROUND_LOOK_MS : std::min(timeout, FOREGROUND_LOOK_MS);
      const nfds_t watched = away && session_.input_is_terminal() ? 1 : 2;
      pollfd fds[2] = {{session_.signal_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const int r = poll(fds, watched, timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        eof_ = true;  // no way to wait for keys any more
        continue;
      }
      if (fds[0].revents != 0) handle_signals();  // also empties the self-pipe
      if (watched == 2 && fds[1].revents != 0) read_input(true);
      if (r == 0) resolve_timeout();
    }
  }

  int termination_signal() const override { return session_.termination_signal(); }

  void drop_type_ahead() override {
    // Keys from a pipe are a script: each is typed when it is asked for.
    if (!session_.input_is_terminal()) return;
    tcflush(STDIN_FILENO, TCIFLUSH);
    char buf[256];
    // A paste still arriving is dropped only as far as it has come: a signal
    // or the next wait sees to the rest.
    for (int pieces = 0; pieces < DROP_PIECES_MAX && !session_.signal_pending(); ++pieces) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
    keys_.clear();
    decoder_.clear();
  }

  void present(const Frame& frame) override {
    last_frame_ = frame;
    have_frame_ = true;
    if (frame.text) {
      text_hand_back_ = hand_back_cursor(*frame.text, size_);
      if (!session_.output_is_terminal()) {
        last_text_ = *frame.text;
        have_text_ = true;
      }
    }
    if (!session_.output_is_terminal() && frame.mode == VideoMode::graphics && frame.graphics) {
      last_graphics_ = *frame.graphics;
      have_graphics_ = true;
    }
    if (!session_.output_is_terminal()) return;
    if (!session_.in_foreground()) {
      // Drawn in full when the program is in the foreground again.
      renderer_.invalidate();
      if (graphics_) graphics_->invalidate();
      return;
    }
    if (session_.needs_retake() && session_.retake()) {
      // In the foreground again after a stop, with no signal to say so.
      renderer_.invalidate();
      if (graphics_) graphics_->invalidate();
    }
    std::string out;
    if (frame.mode == VideoMode::graphics && frame.graphics) {
      present_graphics(*frame.graphics, out);
    } else if (frame.text) {
      if (in_alternate_) {
        if (graphics_) out += graphics_->removal();
        out += LEAVE_ALTERNATE;
        in_alternate_ = false;
        renderer_.invalidate();  // its first draw clears the normal screen
      }
      renderer_.render(*frame.text, frame.cursor, size_, out);
    }
    if (!out.empty()) session_.write_out(out);
    update_hand_back();
  }

  void beep() override {
    if (session_.output_is_terminal()) session_.write_out("\a");
  }

  void pause(std::chrono::milliseconds how_long) override {
    const std::uint64_t end = monotonic_ms() + static_cast<std::uint64_t>(how_long.count());
    for (;;) {
      if (handle_signals() != 0) return;  // the next wait reports the end
      const std::uint64_t now = monotonic_ms();
      if (now >= end) return;
      pollfd p{session_.signal_fd(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(end - now));
    }
  }

  void pace(const Frame& frame, PaceStep step) override {
    if (!session_.output_is_terminal()) return;
    // A hang-up ends the program by its signal, also once the display is gone.
    if (const int sig = session_.termination_signal()) end_by_signal(sig);
    if (display_gone_) return;
    if (!pacer_.add_step(step)) return;
    if (const int sig = handle_signals()) end_by_signal(sig);
    Pacer::Plan plan = pacer_.plan(monotonic_ns());
    if (plan.sleep_until_ns != 0) {
      if (!sleep_dropping_keys(plan.sleep_until_ns)) return;
      plan = pacer_.plan(monotonic_ns());
    }
    if (plan.present) {
      const std::uint64_t began = monotonic_ns();
      pixel_budget_ = GraphicsDisplay::PACED_FRAME_PIXELS;
      present(frame);
      pixel_budget_ = GraphicsDisplay::UNBOUNDED;
      pacer_.presented(began, monotonic_ns());
    }
  }

  void hold_picture() override {
    if (!session_.output_is_terminal()) return;
    if (const int sig = session_.termination_signal()) end_by_signal(sig);
    if (display_gone_ || !in_alternate_) return;
    // Keys pressed while the picture was drawn do not end the hold.
    drop_type_ahead();
    const std::uint64_t end = monotonic_ns() + HOLD_MS * 1'000'000u;
    while (keys_.empty() && monotonic_ns() < end) {
      if (!wait_a_while(end, false)) break;
    }
    if (const int sig = session_.termination_signal()) end_by_signal(sig);
    drop_type_ahead();
  }

  TimeOfDay time_of_day() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
  }

 private:
  [[noreturn]] void end_by_signal(int sig) {
    throw ProgramEnd::from_signal(sig);
  }

  // Sleeps until the deadline while the logo is drawn: keys are read and
  // dropped, signals handled. False when the display has gone.
  bool sleep_dropping_keys(std::uint64_t deadline_ns) {
    while (monotonic_ns() < deadline_ns) {
      if (!wait_a_while(deadline_ns, true)) return false;
    }
    return true;
  }

  // One wait in poll() for input, a signal or the deadline; keys read are
  // dropped when asked. False when the display has gone (or cannot be waited on).
  bool wait_a_while(std::uint64_t deadline_ns, bool drop) {
    const std::uint64_t now = monotonic_ns();
    if (now >= deadline_ns) return true;
    const bool read_keys = session_.input_is_terminal() && !eof_ && !in_background_after_stop();
    pollfd p[3] = {{session_.signal_fd(), POLLIN, 0},
                   {STDOUT_FILENO, 0, 0},
                   {read_keys ? STDIN_FILENO : -1, POLLIN, 0}};
    const int r = poll(p, 3, static_cast<int>((deadline_ns - now + 999'999) / 1'000'000));
    if (r < 0 && errno != EINTR) return false;
    if (p[0].revents & POLLIN)
      if (const int sig = handle_signals()) end_by_signal(sig);
    if (p[2].revents != 0) {
      read_input();
      if (drop) keys_.clear();
    }
    if (p[1].revents & (POLLHUP | POLLERR)) {
      // The hang-up's signal may come a moment after the terminal has closed.
      pollfd sp{session_.signal_fd(), POLLIN, 0};
      poll(&sp, 1, HANG_UP_SIGNAL_WAIT_MS);
      if (const int sig = handle_signals()) end_by_signal(sig);
      // Closed under a program that ignores SIGHUP: nobody is left to watch.
      display_gone_ = true;
      return false;
    }
    return true;
  }

  // Reads one piece of what is waiting (a pipe is read no faster than keys
  // are asked for, so an endless input needs no endless memory).
  // readable: a poll has just said so.
  void read_input(bool readable = false) {
    if (eof_) return;
    if (session_.input_is_terminal() && in_background_after_stop()) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (!readable && (poll(&p, 1, 0) <= 0 || p.revents == 0)) return;
    char buf[4096];
    ssize_t n;
    do {
      n = read(STDIN_FILENO, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      feed(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      eof_ = true;
      std::vector<KeyEvent> events;
      decoder_.flush(events);
      take_events(events);
    }
  }

  void feed(std::string_view bytes) {
    std::vector<KeyEvent> events;
    if (session_.input_is_terminal()) {
      decoder_.feed(bytes, monotonic_ms(), events);
    } else {
      // From a pipe a line feed is Enter; a CR LF pair is one Enter.
      std::string keys;
      keys.reserve(bytes.size());
      for (char c : bytes) {
        if (c == '\n') {
          if (!after_cr_) keys += '\r';
        } else {
          keys += c;
        }
        after_cr_ = c == '\r';
      }
      decoder_.feed(keys, monotonic_ms(), events);
    }
    take_events(events);
  }

  void resolve_timeout() {
    if (!decoder_.pending()) return;
    std::vector<KeyEvent> events;
    decoder_.idle(monotonic_ms(), events);
    take_events(events);
  }

  void take_events(std::vector<KeyEvent>& events) {
    for (KeyEvent& e : events) {
      switch (e.kind) {
        case KeyEvent::Kind::key:
          keys_.push_back(e.key);
          break;
        case KeyEvent::Kind::unmappable:
          beep();
          break;
        case KeyEvent::Kind::reply:
          if (probing_) probe_replies_ += e.reply;
          break;
      }
    }
  }

  // True while the program, stopped and continued, is not in the foreground;
  // once it is, the terminal is taken again and the screen drawn in full.
  bool in_background_after_stop() {
    if (!session_.needs_retake()) return false;
    if (!session_.in_foreground()) return true;
    if (session_.retake()) {
      renderer_.invalidate();
      if (graphics_) graphics_->invalidate();
      if (have_frame_) present(last_frame_);
    }
    return false;
  }

  // Signals that arrived since the last look; returns the termination signal (0: none).
  int handle_signals() {
    const TerminalSession::Signals s = session_.take_signals();
    if (s.terminate) return s.terminate;
    bool redraw = false;
    if (s.stop) {
      // Leave the terminal as the shell wants it while the program is stopped.
      if (in_alternate_) {
        session_.set_hand_back(std::string(graphics_ ? graphics_->removal() : "") + std::string(LEAVE_ALTERNATE) +
                               text_hand_back_);
        hand_back_.clear();
        in_alternate_ = false;
      }
      session_.suspend();
      redraw = true;
    }
    if (s.resume) {
      session_.retake();
      redraw = true;
    }
    if (s.resize) {
      size_ = session_.size();
      redraw = true;
    }
    if (redraw) {
      renderer_.invalidate();
      if (graphics_) graphics_->invalidate();
      if (have_frame_) present(last_frame_);
    }
    return session_.termination_signal();
  }

  void present_graphics(const GraphicsScreen& screen, std::string& out) {
    if (!graphics_) return;
    if (!chosen_) choose_graphics();
    if (!in_alternate_) {
      out += codes::ENTER_ALTERNATE_SCREEN;
      out += codes::HIDE_CURSOR;
      out += codes::CLEAR_ALL;
      in_alternate_ = true;
      graphics_->invalidate();
    }
    graphics_->render(screen, size_, out, pixel_budget_);
  }

  // Decided when the graphics screen is first shown, so that the text-only
  // programs never send a query; the terminal is asked only when a choice
  // is to be made, in one round trip with a deadline. Answers that come
  // later are read and dropped wherever input is read.
  void choose_graphics() {
    chosen_ = true;
    GraphicsFacts facts;
    facts.setting = env("GUESS_GRAPHICS");
    facts.inside_multiplexer = inside_multiplexer();
    facts.can_ask = session_.input_is_terminal() && session_.output_is_terminal();
    facts.colorterm_truecolor = colorterm_says_truecolor();
    facts.term_256 = env("TERM").find("256color") != std::string_view::npos;
    facts.terminfo = terminfo_;
    probe_replies_.clear();
    const std::string queries = graphics_->queries(facts);
    if (!queries.empty()) {
      probing_ = true;
      session_.write_out(queries);
      const std::uint64_t deadline = monotonic_ms() + PROBE_DEADLINE_MS;
      while (!graphics_->replies_complete(probe_replies_)) {
        const std::uint64_t now = monotonic_ms();
        // An end signal cuts the wait short (looked for every few
        // milliseconds); the next wait or step acts on it.
        if (now >= deadline || eof_ || session_.termination_signal() != 0) break;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, SIGNAL_LOOK_MS))) > 0) read_input();
      }
      probing_ = false;
      // Whatever else came meanwhile was no key for the game.
      keys_.clear();
    }
    graphics_->choose(facts, probe_replies_);
  }

  // What the terminal gets when it is handed back: out of the graphics
  // screen onto a cleared normal one at row 1, column 1, or the cursor below
  // what the text screen shows, so the shell's prompt comes after the output.
  void update_hand_back() {
    if (!session_.output_is_terminal()) return;
    std::string s;
    if (in_alternate_) {
      s = std::string(graphics_ ? graphics_->removal() : "") + std::string(LEAVE_ALTERNATE) +
          std::string(codes::CLEAR_ALL);
    } else {
      s = text_hand_back_;
    }
    if (s != hand_back_) {
      hand_back_ = s;
      session_.set_hand_back(s);
    }
  }

  // The last screen as plain UTF-8, for an output that is no terminal. Once
  // the graphics mode has been shown, its text is the last the program showed
  // (a fatal report included): the text screen after it is only the blank
  // one that leaving the mode leaves.
  void write_last_screen() {
    if (have_graphics_) {
      session_.write_out(plain_text(last_graphics_));
    } else if (have_text_) {
      session_.write_out(plain_text(last_text_));
    }
  }

  TerminalSession session_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool eof_ = false;
  bool after_cr_ = false;

  TextRenderer renderer_;
  std::unique_ptr<GraphicsDisplay> graphics_;
  TerminfoFacts terminfo_{};
  TerminalSize size_{};
  Frame last_frame_{};
  bool have_frame_ = false;
  TextScreen last_text_{};
  bool have_text_ = false;
  GraphicsScreen last_graphics_{};
  bool have_graphics_ = false;
  std::string text_hand_back_;  // where the shell goes below the last text screen shown
  std::string hand_back_;

  bool in_alternate_ = false;
  bool chosen_ = false;
  bool probing_ = false;
  std::string probe_replies_;
  std::size_t pixel_budget_ = GraphicsDisplay::UNBOUNDED;

  Pacer pacer_;
  bool display_gone_ = false;
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(std::unique_ptr<GraphicsDisplay> graphics) {
  return std::make_unique<TerminalHost>(std::move(graphics));
}

}  // namespace guess
