#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "terminal/signal_state.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace ss = signal_state;

namespace {

// How long the hand-back's own bytes may take when the display does not take
// them (a stalled link, a frozen terminal); the terminal settings go back
// without them. After an end signal, and for a stop, the whole hand-back
// stays well within 100 ms.
constexpr int HAND_BACK_MS = 200;
constexpr int HAND_BACK_AFTER_SIGNAL_MS = 40;
// Answers to the start's questions may take this long over a slow link; an
// end before then reads and drops what comes until then.
constexpr std::int64_t ANSWERS_DUE_MS = 1000;
// The most of a terminal's answers that one drop reads at a time.
constexpr std::size_t DROP_PIECE = 4096;

// A descriptor of the session's own, never one of the three standard ones:
// the number it moved to (the old one closed), or -1.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Standard output's terminal opened again, non-blocking, when it is the very
// device (not where the terminal cannot be opened by name, as for another
// user's terminal): -1 then. Never made the controlling terminal.
int open_display_again() {
  char name[256];
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return -1;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat out{}, again{};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(fd, &again) != 0 || !S_ISCHR(again.st_mode) ||
      out.st_rdev != again.st_rdev) {
    close(fd);
    return -1;
  }
  return above_standard(fd);
}

bool same_device(int a, int b) {
  struct stat sa{}, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

struct termios raw_from(const struct termios& t) {
  struct termios r = t;
  r.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No signals from keys: Ctrl+C and Ctrl+Z arrive as bytes.
  r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  r.c_cflag |= CS8;
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  return r;
}

// Handing back never stops the program. The shell may take the terminal
// between the look at the foreground and the change (it does so as soon as
// the job's other processes have stopped), and SIGTTOU would then stop the
// program inside tcsetattr, a stop that every continue repeats. Held back,
// the change is let through instead: the settings of before the program,
// which are the shell's own.
class TtouHeldBack {
 public:
  TtouHeldBack() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before_);
  }
  ~TtouHeldBack() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  TtouHeldBack(const TtouHeldBack&) = delete;
  TtouHeldBack& operator=(const TtouHeldBack&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void TerminalSession::Descriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

// A standard descriptor that the starter left closed would otherwise be the
// first one this program opens (the self-pipe, the logo file) and be taken
// for the keyboard or the display: it gets /dev/null instead, which reads as
// an ended input and swallows the output.
TerminalSession::FilledStandard::FilledStandard() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (got < 0) continue;
    if (got != fd) {
      // Only reached when a lower descriptor was closed too and filling it failed.
      dup2(got, fd);
      close(got);
    }
    filled[static_cast<std::size_t>(fd)] = true;
  }
}

// What was closed when the program started is closed again.
TerminalSession::FilledStandard::~FilledStandard() {
  for (int fd = 0; fd <= 2; ++fd)
    if (filled[static_cast<std::size_t>(fd)]) close(fd);
}

TerminalSession::Alive::Alive() {
  if (ss::shared().alive.exchange(true)) throw std::logic_error("one terminal session at a time");
}

// The shared state as before the session, for the next one.
TerminalSession::Alive::~Alive() {
  ss::Shared& s = ss::shared();
  for (std::atomic<int>* fd : {&s.wake_read, &s.wake_write, &s.cut_read, &s.cut_write, &s.display_fd, &s.tty_fd})
    fd->store(-1);
  s.saved_in_flags.store(-1);
  s.saved_out_flags.store(-1);
  s.terminate.store(0);
  s.resize.store(false);
  s.jobs.reset();
  s.output_tty.store(false);
  s.output_cut.store(false);
  s.controlling.store(false);
  s.raw.store(false);
  s.alive.store(false);
}

namespace {

// A non-blocking pipe of the session's own; throws when none can be made.
void make_pipe(auto& read_end, auto& write_end) {
  int p[2];
  if (pipe(p) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  read_end.reset(p[0]);
  write_end.reset(p[1]);
  for (auto* end : {&read_end, &write_end}) {
    const int fd = fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fd < 0) throw std::runtime_error(std::string("self-pipe: ") + std::strerror(errno));
    end->reset(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

}  // namespace

TerminalSession::TerminalSession() { take(); }

TerminalSession::~TerminalSession() {
  hand_back(ss::shared().terminate.load() != 0 ? HAND_BACK_AFTER_SIGNAL_MS : HAND_BACK_MS, true);
  if (handlers_) ss::restore_handlers();
  // The descriptors close with their members, and the shared state is reset last.
}

int TerminalSession::tty() { return ss::shared().tty_fd.load(); }

void TerminalSession::take() {
  ss::Shared& s = ss::shared();
  input_tty_ = isatty(STDIN_FILENO) == 1;
  output_tty_ = isatty(STDOUT_FILENO) == 1;
  same_terminal_ = input_tty_ && output_tty_ && same_device(STDIN_FILENO, STDOUT_FILENO);
  const int tty_fd = input_tty_ ? STDIN_FILENO : output_tty_ ? STDOUT_FILENO : -1;
  s.saved_in_flags.store(fcntl(STDIN_FILENO, F_GETFL));
  s.saved_out_flags.store(fcntl(STDOUT_FILENO, F_GETFL));

  make_pipe(wake_read_, wake_write_);
  make_pipe(cut_read_, cut_write_);
  if (output_tty_) display_.reset(open_display_again());
  started_ms_ = ss::monotonic_ms();
  s.wake_read.store(wake_read_.get());
  s.wake_write.store(wake_write_.get());
  s.cut_read.store(cut_read_.get());
  s.cut_write.store(cut_write_.get());
  s.display_fd.store(display_.get());
  s.tty_fd.store(tty_fd);
  s.output_tty.store(output_tty_);
  // Not the controlling terminal (setsid, su, a display by redirection):
  // tcgetpgrp says ENOTTY, and no job control applies to it.
  s.controlling.store(tty_fd >= 0 && (tcgetpgrp(tty_fd) >= 0 || errno != ENOTTY));
  set_hand_back({});
  ss::install_handlers();
  handlers_ = true;

  if (tty_fd >= 0 && tcgetattr(tty_fd, &saved_) == 0) {
    takeable_ = true;
    s.saved_termios.publish(saved_);
    // Started in the background, this stops the process (SIGTTOU) until it
    // is brought to the foreground; the terminal is not touched meanwhile.
    make_raw();
  }
  if (output_tty_) hide_cursor();
}

unsigned long TerminalSession::cooked_input_flags() const { return takeable_ ? saved_.c_iflag : 0; }

void TerminalSession::make_raw() {
  ss::Shared& s = ss::shared();
  const struct termios raw = raw_from(saved_);
  s.raw.store(true);  // a crash inside the change still undoes it
  int r;
  while ((r = tcsetattr(tty(), TCSADRAIN, &raw)) != 0 && errno == EINTR && s.terminate.load() == 0 &&
         !s.jobs.stop_pending()) {
  }
  // Refused (from an orphaned background, a terminal gone): not raw, and to
  // be taken once in the foreground.
  if (r != 0) s.raw.store(false);
}

void TerminalSession::hide_cursor() const { write_out(codes::HIDE_CURSOR); }

void TerminalSession::hand_back(int bound_ms, bool at_end) {
  const TtouHeldBack held;
  ss::Shared& s = ss::shared();
  bool display_took = false;
  if (output_tty_ && in_foreground()) {
    // A display that takes nothing gets the bytes for a short while; the
    // settings go back all the same.
    const std::int64_t deadline = ss::monotonic_ms() + bound_ms;
    bool sent = true;
    if (s.output_cut.load()) {
      sent = ss::write_cancel_and_close_sync(deadline);
      if (sent) s.output_cut.store(false);
    }
    display_took = sent && ss::write_bounded(s.hand_back.bytes(), deadline, false);
  }
  if (at_end && drop_answers_) drop_answers(display_took);
  if (s.raw.load()) {
    // In the background the shell has the terminal and has set it up itself.
    // At once rather than after the output has drained: a terminal that has
    // stopped reading would hold the change up without end.
    if (in_foreground()) {
      while (tcsetattr(tty(), TCSANOW, &saved_) != 0 && errno == EINTR) {
      }
    }
    s.raw.store(false);
  }
  for (const auto& [fd, saved] : {std::pair{STDIN_FILENO, s.saved_in_flags.load()},
                                  std::pair{STDOUT_FILENO, s.saved_out_flags.load()}})
    if (saved >= 0 && fcntl(fd, F_GETFL) != saved) fcntl(fd, F_SETFL, saved);
}

// While raw mode holds (no echo), what the keys' terminal sends is read and
// dropped until the answers were due, as long as the display takes bytes (a
// terminal that takes none answers nothing either); what is left is flushed.
void TerminalSession::drop_answers(bool display_took_bytes) const {
  // Questions are asked only where the answers come with the keys.
  if (!same_terminal_ || !ss::shared().raw.load() || !in_foreground()) return;
  const std::int64_t due = started_ms_ + ANSWERS_DUE_MS;
  char buf[DROP_PIECE];
  for (std::int64_t now = ss::monotonic_ms(); display_took_bytes && now < due; now = ss::monotonic_ms()) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(due - now));
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (p.revents & POLLIN) == 0) break;  // hung up
    if (r > 0 && read(STDIN_FILENO, buf, sizeof buf) <= 0 && errno != EINTR && errno != EAGAIN) break;
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
}

int TerminalSession::signal_fd() const { return wake_read_.get(); }

TerminalSession::Signals TerminalSession::take_signals() {
  ss::Shared& s = ss::shared();
  ss::drain(wake_read_.get());
  Signals out;
  out.terminate = s.terminate.load();
  out.resize = s.resize.exchange(false);
  switch (s.jobs.take()) {
    case ss::JobOrder::Last::stop: out.stop = true; break;
    case ss::JobOrder::Last::resume: out.resume = true; break;
    case ss::JobOrder::Last::none: break;
  }
  return out;
}

int TerminalSession::termination_signal() const { return ss::shared().terminate.load(); }

bool TerminalSession::signals_pending() const {
  const ss::Shared& s = ss::shared();
  return s.terminate.load() != 0 || s.resize.load() || s.jobs.pending();
}

void hand_back_in_emergency() {
  if (ss::shared().alive.load()) ss::emergency_restore();
}

void TerminalSession::suspend() {
  hand_back(HAND_BACK_AFTER_SIGNAL_MS, false);
  // Not when a continue has come since the stop: the last of them wins.
  ss::stop_unless_continued();
  retake();
}

bool TerminalSession::retake() {
  ss::Shared& s = ss::shared();
  if (tty() < 0) return false;
  if (!in_foreground()) {
    // Continued in the background after a stop that no handler saw
    // (SIGSTOP): the shell has the terminal and has set it up as it wants.
    // It is taken again, settings and all, once in the foreground.
    s.raw.store(false);
    return false;
  }
  if (!s.raw.load()) {
    // The user may have changed the settings while the program was stopped:
    // those are the ones to hand back.
    if (tcgetattr(tty(), &saved_) != 0) return false;
    takeable_ = true;
    s.saved_termios.publish(saved_);
  }
  make_raw();
  if (!s.raw.load()) return false;
  if (output_tty_) hide_cursor();
  return true;
}

bool TerminalSession::in_foreground() const {
  const int fd = tty();
  return fd >= 0 && (!ss::shared().controlling.load() || tcgetpgrp(fd) == process_group_);
}

bool TerminalSession::needs_retake() const { return takeable_ && !ss::shared().raw.load(); }

TerminalSize TerminalSession::size() const {
  struct winsize ws{};
  const int fd = output_tty_ ? STDOUT_FILENO : tty();
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return TerminalSize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
  return TerminalSize{};
}

bool TerminalSession::write_out(std::string_view bytes) const {
  // On the terminal an end signal or a stop cuts the write short: the end,
  // or the hand-back for the stop, goes before anything still to be shown.
  if (output_tty_) return ss::write_bounded(bytes, -1, true);
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Someone else set the descriptor non-blocking: wait until it drains.
        struct pollfd p{STDOUT_FILENO, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;  // the display is gone: nothing more to show
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Attributes and cursor visibility as a shell expects them, and between them
// what gives back the rest the run changed; until the display says what that
// is, the generic reset of the cursor style.
void TerminalSession::set_hand_back(std::string_view bytes) {
  ss::shared().hand_back.publish({bytes, codes::RESET_ATTRIBUTES,
                                  give_back_set_ ? std::string_view(give_back_) : codes::RESET_CURSOR_STYLE,
                                  codes::SHOW_CURSOR});
}

void TerminalSession::set_give_back(std::string_view bytes) {
  // Too long to keep whole beside the rest: the generic reset rather than a part.
  constexpr std::size_t GIVE_BACK_MAX = 128;
  give_back_set_ = bytes.size() <= GIVE_BACK_MAX;
  if (give_back_set_) give_back_.assign(bytes);
}

}  // namespace guess
