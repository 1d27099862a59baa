#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// Everything a signal handler touches lives here, set up before the handlers
// are installed.
struct termios g_saved_termios;
struct termios g_raw_termios;
volatile sig_atomic_t g_restore_termios = 0;  // raw mode is on: the crash path must undo it
int g_tty_fd = -1;
volatile sig_atomic_t g_output_tty = 0;
int g_pipe[2] = {-1, -1};
// Written to by an end signal alone and never emptied: a write to the
// display that waits for room watches it, and whatever else is pending
// (a resize, a stop) does not wake that wait.
int g_end_pipe[2] = {-1, -1};
// The display as a descriptor of this program's own: the same terminal as
// standard output, opened again with O_NONBLOCK, so that no write can wait
// beyond what the session allows, while the flags of the descriptor that the
// shell shares stay as they were. -1: standard output itself, blocking.
int g_display_fd = -1;
// A write to the display was cut short after part of it: the terminal may be
// inside a sequence, which the hand-back cancels first.
volatile sig_atomic_t g_output_cut = 0;
// The status flags of standard input and output as the program found them
// (-1: not known), put back by every end, the crash path included.
volatile sig_atomic_t g_saved_in_flags = -1;
volatile sig_atomic_t g_saved_out_flags = -1;

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_tstp = 0;
volatile sig_atomic_t g_cont = 0;

// The bytes that hand the display back, double-buffered so that a handler
// never reads a half-written one.
constexpr std::size_t HAND_BACK_MAX = 384;
char g_hand_back[2][HAND_BACK_MAX];
volatile sig_atomic_t g_hand_back_len[2] = {0, 0};
volatile sig_atomic_t g_hand_back_active = 0;

// Attributes and cursor visibility as a shell expects them, and between
// them what gives back the rest the run changed (the keypad mode, the
// colours, the cursor style); until the display says what that is, the
// generic reset of the cursor style.
constexpr std::size_t GIVE_BACK_MAX = 128;
char g_give_back[GIVE_BACK_MAX];
std::size_t g_give_back_len = 0;
bool g_give_back_set = false;
// Every update leaves synchronized output closed once its write is done; only
// an end that cuts a write short (a crash, an end signal) may leave it open.
// Behind a cut, CAN first: it cancels any sequence or string the terminal is
// in (a sixel image, a colour), which would otherwise swallow the hand-back.
bool write_cancel_and_close_sync(std::int64_t deadline_ms);

// How long the hand-back's own bytes may take when the display does not take
// them (a stalled link, a frozen terminal); the terminal settings go back
// without them. After an end signal the whole end stays within 100 ms.
constexpr int HAND_BACK_MS = 200;
constexpr int HAND_BACK_AFTER_END_SIGNAL_MS = 40;
// The crash path's bound.
constexpr int EMERGENCY_WRITE_MS = 50;

bool g_session_alive = false;

void poke_fd(int fd) {
  const int saved = errno;
  if (fd >= 0) {
    const char c = 's';
    ssize_t r = write(fd, &c, 1);
    (void)r;  // a full pipe already wakes the loop
  }
  errno = saved;
}
void poke() { poke_fd(g_pipe[1]); }

std::int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int display_fd() { return g_display_fd >= 0 ? g_display_fd : STDOUT_FILENO; }

// Writes to the display until done, the deadline passes (-1: none) or, with
// `end_cuts`, an end signal comes; whether everything went out. Only calls
// that a signal handler may make. Standard output itself (when it could not be
// opened again) blocks in write: it is asked for room first, and a piece
// never exceeds what a terminal takes at once, so an end signal finds the
// program in poll() or in a short write.
bool write_bounded(const char* p, std::size_t left, std::int64_t deadline_ms, bool end_cuts) {
  const int fd = display_fd();
  const bool blocking = g_display_fd < 0;
  constexpr std::size_t BLOCKING_PIECE = 256;
  const std::size_t total = left;
  bool waited_for_room = !blocking;
  while (left > 0) {
    if (end_cuts && g_terminate != 0) break;
    if (waited_for_room) {
      const ssize_t n = write(fd, p, blocking ? std::min(left, BLOCKING_PIECE) : left);
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
        waited_for_room = !blocking;
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;  // gone
      if (errno == EINTR) continue;
    }
    int timeout = -1;
    if (deadline_ms >= 0) {
      const std::int64_t now = monotonic_ms();
      if (now >= deadline_ms) break;
      timeout = static_cast<int>(deadline_ms - now);
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {end_cuts ? g_end_pipe[0] : -1, POLLIN, 0}};
    const int r = poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;  // gone
    waited_for_room = r > 0 && (fds[0].revents & POLLOUT) != 0;
  }
  if (left == 0) return true;
  if (left < total) g_output_cut = 1;
  return false;
}

bool write_cancel_and_close_sync(std::int64_t deadline_ms) {
  return write_bounded(codes::CANCEL.data(), codes::CANCEL.size(), deadline_ms, false) &&
         write_bounded(codes::SYNC_END.data(), codes::SYNC_END.size(), deadline_ms, false);
}

bool foreground_now() { return g_tty_fd >= 0 && tcgetpgrp(g_tty_fd) == getpgrp(); }

// The crash path: only write and tcsetattr (and the foreground query).
void emergency_restore() {
  const int saved = errno;
  const bool fg = foreground_now();
  if (g_output_tty && fg) {
    // Bounded as any end: a display that takes nothing does not hold it up.
    const std::int64_t deadline = monotonic_ms() + EMERGENCY_WRITE_MS;
    if (write_cancel_and_close_sync(deadline)) {
      const int i = g_hand_back_active;
      write_bounded(g_hand_back[i], static_cast<std::size_t>(g_hand_back_len[i]), deadline, false);
    }
  }
  if (g_restore_termios && fg) tcsetattr(g_tty_fd, TCSANOW, &g_saved_termios);
  g_restore_termios = 0;
  if (g_saved_in_flags >= 0) fcntl(STDIN_FILENO, F_SETFL, static_cast<int>(g_saved_in_flags));
  if (g_saved_out_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(g_saved_out_flags));
  errno = saved;
}

extern "C" void on_terminate(int sig) {
  if (g_terminate == 0) {
    g_terminate = sig;
    poke();
    poke_fd(g_end_pipe[1]);
    return;
  }
  // Asked again before the program got round to ending: end at once.
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

extern "C" void on_winch(int) {
  g_winch = 1;
  poke();
}
extern "C" void on_tstp(int) {
  g_tstp = 1;
  poke();
}
extern "C" void on_cont(int) {
  g_cont = 1;
  poke();
}
extern "C" void on_crash(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

extern "C" void at_exit_restore() {
  if (g_session_alive) emergency_restore();
}

struct Handler {
  int sig;
  void (*fn)(int);
  unsigned flags;
};
// The end signals restart nothing: a call that waits (a write to a stalled
// terminal, a drain) returns to the program, which looks at the end.
constexpr Handler HANDLERS[] = {
    {SIGTERM, on_terminate, 0},          {SIGHUP, on_terminate, 0},
    {SIGINT, on_terminate, 0},           {SIGQUIT, on_terminate, 0},
    {SIGWINCH, on_winch, SA_RESTART},    {SIGTSTP, on_tstp, SA_RESTART},
    {SIGCONT, on_cont, SA_RESTART},      {SIGSEGV, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGABRT, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGBUS, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGFPE, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGILL, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGTRAP, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
    {SIGSYS, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK},
};
constexpr std::size_t HANDLER_COUNT = sizeof HANDLERS / sizeof HANDLERS[0];
struct sigaction g_previous[HANDLER_COUNT];
// A reader that went away must not end the program before the terminal is
// handed back: writes fail with EPIPE instead.
struct sigaction g_previous_pipe;

// A stack of its own for the crash path, so that a stack overflow can still restore.
alignas(16) char g_alt_stack[64 * 1024];

void store_hand_back(std::string_view prefix) {
  const int next = 1 - g_hand_back_active;
  std::size_t n = 0;
  auto put = [&](std::string_view s) {
    const std::size_t k = std::min(s.size(), HAND_BACK_MAX - n);
    if (k > 0) std::memcpy(g_hand_back[next] + n, s.data(), k);
    n += k;
  };
  put(prefix);
  put(codes::RESET_ATTRIBUTES);
  put(g_give_back_set ? std::string_view(g_give_back, g_give_back_len) : codes::RESET_CURSOR_STYLE);
  put(codes::SHOW_CURSOR);
  g_hand_back_len[next] = static_cast<sig_atomic_t>(n);
  g_hand_back_active = next;
}

// A standard descriptor that the starter left closed would otherwise be the
// first one this program opens (the self-pipe, the logo file) and be taken
// for the keyboard or the display: it gets /dev/null instead, which reads as
// an ended input and swallows the output. Returns the descriptors filled in.
std::array<bool, 3> fill_closed_standard_descriptors() {
  std::array<bool, 3> filled{};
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
  return filled;
}

// A descriptor of the session's own, never one of the three standard ones.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Standard output's terminal opened again, non-blocking, when it is the very
// device (not where the terminal cannot be opened by name, as for another
// user's terminal): -1 then.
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

}  // namespace

TerminalSession::TerminalSession() {
  if (g_session_alive) throw std::logic_error("one terminal session at a time");
  take();
}

unsigned long TerminalSession::cooked_input_flags() const { return taken_ ? g_saved_termios.c_iflag : 0; }

TerminalSession::~TerminalSession() {
  hand_back();
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i) sigaction(HANDLERS[i].sig, &g_previous[i], nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  g_session_alive = false;
  for (int* pipe : {g_pipe, g_end_pipe})
    for (int k = 0; k < 2; ++k) {
      if (pipe[k] >= 0) close(pipe[k]);
      pipe[k] = -1;
    }
  if (g_display_fd >= 0) close(g_display_fd);
  g_display_fd = -1;
  g_output_cut = 0;
  // What was closed when the program started is closed again.
  for (int fd = 0; fd <= 2; ++fd)
    if (filled_[static_cast<std::size_t>(fd)]) close(fd);
  g_saved_in_flags = -1;
  g_saved_out_flags = -1;
  g_terminate = 0;
  g_winch = 0;
  g_tstp = 0;
  g_cont = 0;
  g_output_tty = 0;
  g_tty_fd = -1;
}

void TerminalSession::take() {
  filled_ = fill_closed_standard_descriptors();
  input_tty_ = isatty(STDIN_FILENO) == 1;
  output_tty_ = isatty(STDOUT_FILENO) == 1;
  tty_fd_ = input_tty_ ? STDIN_FILENO : output_tty_ ? STDOUT_FILENO : -1;
  saved_in_flags_ = fcntl(STDIN_FILENO, F_GETFL);
  saved_out_flags_ = fcntl(STDOUT_FILENO, F_GETFL);
  g_saved_in_flags = saved_in_flags_;
  g_saved_out_flags = saved_out_flags_;

  for (int* p : {g_pipe, g_end_pipe}) {
    if (pipe(p) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    for (int k = 0; k < 2; ++k) {
      p[k] = above_standard(p[k]);
      if (p[k] < 0) throw std::runtime_error(std::string("self-pipe: ") + std::strerror(errno));
      fcntl(p[k], F_SETFL, fcntl(p[k], F_GETFL) | O_NONBLOCK);
      fcntl(p[k], F_SETFD, FD_CLOEXEC);
    }
  }
  if (output_tty_) g_display_fd = open_display_again();
  g_tty_fd = tty_fd_;
  g_output_tty = output_tty_ ? 1 : 0;
  store_hand_back({});
  g_session_alive = true;
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(at_exit_restore) == 0;

  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i) {
    sigaction(HANDLERS[i].sig, nullptr, &g_previous[i]);
    // An end signal ignored by whoever started the program (nohup, a
    // background job of a shell without job control) stays ignored.
    if (HANDLERS[i].fn == on_terminate && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = HANDLERS[i].fn;
    sa.sa_flags = static_cast<int>(HANDLERS[i].flags);
    sigemptyset(&sa.sa_mask);
    sigaction(HANDLERS[i].sig, &sa, nullptr);
  }
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previous_pipe);

  if (tty_fd_ >= 0 && tcgetattr(tty_fd_, &g_saved_termios) == 0) {
    g_raw_termios = raw_from(g_saved_termios);
    g_restore_termios = 1;
    // Started in the background, this stops the process (SIGTTOU) until it
    // is brought to the foreground; the terminal is not touched meanwhile.
    while (tcsetattr(tty_fd_, TCSADRAIN, &g_raw_termios) != 0 && errno == EINTR && g_terminate == 0) {
    }
    raw_ = true;
    taken_ = true;
  }
  if (output_tty_) write_out(codes::HIDE_CURSOR);
}

namespace {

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

void TerminalSession::hand_back() {
  const TtouHeldBack held;
  if (output_tty_ && in_foreground()) {
    // A display that takes nothing gets the bytes for a short while; the
    // settings go back all the same.
    const std::int64_t deadline =
        monotonic_ms() + (g_terminate != 0 ? HAND_BACK_AFTER_END_SIGNAL_MS : HAND_BACK_MS);
    bool sent = true;
    if (g_output_cut) {
      sent = write_cancel_and_close_sync(deadline);
      if (sent) g_output_cut = 0;
    }
    const int i = g_hand_back_active;
    if (sent) write_bounded(g_hand_back[i], static_cast<std::size_t>(g_hand_back_len[i]), deadline, false);
  }
  if (raw_) {
    // In the background the shell has the terminal and has set it up itself.
    // At once rather than after the output has drained: a terminal that has
    // stopped reading would hold the change up without end.
    if (in_foreground()) {
      while (tcsetattr(tty_fd_, TCSANOW, &g_saved_termios) != 0 && errno == EINTR) {
      }
    }
    raw_ = false;
    g_restore_termios = 0;
  }
  if (saved_in_flags_ >= 0 && fcntl(STDIN_FILENO, F_GETFL) != saved_in_flags_)
    fcntl(STDIN_FILENO, F_SETFL, saved_in_flags_);
  if (saved_out_flags_ >= 0 && fcntl(STDOUT_FILENO, F_GETFL) != saved_out_flags_)
    fcntl(STDOUT_FILENO, F_SETFL, saved_out_flags_);
}

int TerminalSession::signal_fd() const { return g_pipe[0]; }

TerminalSession::Signals TerminalSession::take_signals() {
  char buf[64];
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
  Signals s;
  s.terminate = g_terminate;
  if (g_winch) {
    g_winch = 0;
    s.resize = true;
  }
  if (g_tstp) {
    g_tstp = 0;
    s.stop = true;
  }
  if (g_cont) {
    g_cont = 0;
    s.resume = true;
  }
  return s;
}

int TerminalSession::termination_signal() const { return g_terminate; }

bool TerminalSession::signals_pending() const { return g_terminate || g_winch || g_tstp || g_cont; }

bool TerminalSession::signal_pending() const { return g_terminate != 0 || g_winch != 0 || g_tstp != 0 || g_cont != 0; }

void hand_back_in_emergency() {
  if (g_session_alive) emergency_restore();
}

void TerminalSession::suspend() {
  hand_back();
  // SIGSTOP rather than SIGTSTP: it stops even a process group without a
  // job-control shell above it, where a SIGTSTP would be discarded.
  raise(SIGSTOP);  // returns once continued
  retake();
}

bool TerminalSession::retake() {
  if (tty_fd_ < 0) return false;
  if (!in_foreground()) {
    // Continued in the background after a stop that no handler saw
    // (SIGSTOP): the shell has the terminal and has set it up as it wants.
    // It is taken again, settings and all, once in the foreground.
    raw_ = false;
    g_restore_termios = 0;
    return false;
  }
  if (!raw_) {
    // The user may have changed the settings while the program was stopped:
    // those are the ones to hand back.
    if (tcgetattr(tty_fd_, &g_saved_termios) != 0) return false;
    g_raw_termios = raw_from(g_saved_termios);
  }
  g_restore_termios = 1;
  while (tcsetattr(tty_fd_, TCSADRAIN, &g_raw_termios) != 0 && errno == EINTR && g_terminate == 0) {
  }
  raw_ = true;
  if (output_tty_) write_out(codes::HIDE_CURSOR);
  return true;
}

bool TerminalSession::in_foreground() const {
  return tty_fd_ >= 0 && tcgetpgrp(tty_fd_) == process_group_;
}

TerminalSize TerminalSession::size() const {
  struct winsize ws{};
  const int fd = output_tty_ ? STDOUT_FILENO : tty_fd_;
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return TerminalSize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
  return TerminalSize{};
}

bool TerminalSession::write_out(std::string_view bytes) const {
  // On the terminal an end signal cuts the write short: the end goes before
  // anything still to be shown.
  if (output_tty_) return write_bounded(bytes.data(), bytes.size(), -1, true);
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

void TerminalSession::set_hand_back(std::string_view bytes) { store_hand_back(bytes); }

void TerminalSession::set_give_back(std::string_view bytes) {
  // Too long to keep whole: the generic reset rather than a part.
  g_give_back_set = false;
  if (bytes.size() > GIVE_BACK_MAX) return;
  std::memcpy(g_give_back, bytes.data(), bytes.size());
  g_give_back_len = bytes.size();
  g_give_back_set = true;
}

}  // namespace guess
