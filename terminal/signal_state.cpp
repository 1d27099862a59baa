#include "terminal/signal_state.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "terminal_codec/terminal_codes.h"

namespace guess::signal_state {

// --- the order of stops and continues ---

void JobOrder::note(bool stop) noexcept {
  std::uint32_t was = word_.load(std::memory_order_relaxed);
  // A handler of the other kind may interrupt this one: the word is only
  // ever replaced whole.
  while (!word_.compare_exchange_weak(was, ((was >> 1) + 1) << 1 | (stop ? STOP_BIT : 0), std::memory_order_release,
                                      std::memory_order_relaxed)) {
  }
}

JobOrder::Last JobOrder::take() noexcept {
  const std::uint32_t now = word_.load(std::memory_order_acquire);
  const std::uint32_t count = now >> 1;
  if (taken_.exchange(count, std::memory_order_acq_rel) == count) return Last::none;
  return (now & STOP_BIT) != 0 ? Last::stop : Last::resume;
}

bool JobOrder::pending() const noexcept {
  return (word_.load(std::memory_order_acquire) >> 1) != taken_.load(std::memory_order_acquire);
}

bool JobOrder::stop_pending() const noexcept {
  const std::uint32_t now = word_.load(std::memory_order_acquire);
  return (now & STOP_BIT) != 0 && (now >> 1) != taken_.load(std::memory_order_acquire);
}

bool JobOrder::last_is_stop() const noexcept { return (word_.load(std::memory_order_acquire) & STOP_BIT) != 0; }

std::uint32_t JobOrder::mark() const noexcept { return word_.load(std::memory_order_acquire); }

void JobOrder::reset() noexcept {
  word_.store(0, std::memory_order_release);
  taken_.store(0, std::memory_order_release);
}

// --- what a handler reads, published whole ---

void HandBackBytes::publish(std::initializer_list<std::string_view> pieces) noexcept {
  const int next = 1 - active_.load(std::memory_order_relaxed);
  std::size_t n = 0;
  for (std::string_view s : pieces) {
    const std::size_t k = std::min(s.size(), MAX - n);
    if (k > 0) std::memcpy(slots_[next] + n, s.data(), k);
    n += k;
  }
  length_[next].store(n, std::memory_order_relaxed);
  active_.store(next, std::memory_order_release);
}

std::string_view HandBackBytes::bytes() const noexcept {
  const int i = active_.load(std::memory_order_acquire);
  return {slots_[i], length_[i].load(std::memory_order_relaxed)};
}

void SavedTermios::publish(const struct termios& t) noexcept {
  const int next = 1 - active_.load(std::memory_order_relaxed);
  slots_[next] = t;
  active_.store(next, std::memory_order_release);
}

const struct termios& SavedTermios::get() const noexcept { return slots_[active_.load(std::memory_order_acquire)]; }

namespace {

Shared g_shared;

// How long the crash path's bytes may take.
constexpr int EMERGENCY_WRITE_MS = 50;

void poke(int fd) noexcept {
  const int saved = errno;
  if (fd >= 0) {
    const char c = 's';
    ssize_t r = write(fd, &c, 1);
    (void)r;  // a full pipe already wakes its reader
  }
  errno = saved;
}

extern "C" void on_terminate(int sig) {
  int none = 0;
  if (g_shared.terminate.compare_exchange_strong(none, sig)) {
    poke(g_shared.wake_write.load());
    poke(g_shared.cut_write.load());
    return;
  }
  // Asked again before the program got round to ending: end at once.
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

extern "C" void on_winch(int) {
  g_shared.resize.store(true);
  poke(g_shared.wake_write.load());
}

extern "C" void on_tstp(int) {
  g_shared.jobs.note(true);
  poke(g_shared.wake_write.load());
  poke(g_shared.cut_write.load());  // a write that waits gives way to the stop
}

extern "C" void on_cont(int) {
  g_shared.jobs.note(false);
  poke(g_shared.wake_write.load());
}

extern "C" void on_crash(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

extern "C" void at_exit_restore() {
  if (g_shared.alive.load()) emergency_restore();
}

struct Handler {
  int sig;
  void (*fn)(int);
  unsigned flags;
};
constexpr unsigned CRASH_FLAGS = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
// The end signals and the stop restart nothing: a call that waits (a write
// to a stalled terminal, a drain) returns to the program, which acts on them.
constexpr Handler HANDLERS[] = {
    {SIGTERM, on_terminate, 0},       {SIGHUP, on_terminate, 0},      {SIGINT, on_terminate, 0},
    {SIGQUIT, on_terminate, 0},       {SIGWINCH, on_winch, SA_RESTART}, {SIGTSTP, on_tstp, 0},
    {SIGCONT, on_cont, SA_RESTART},   {SIGSEGV, on_crash, CRASH_FLAGS}, {SIGABRT, on_crash, CRASH_FLAGS},
    {SIGBUS, on_crash, CRASH_FLAGS},  {SIGFPE, on_crash, CRASH_FLAGS},  {SIGILL, on_crash, CRASH_FLAGS},
    {SIGTRAP, on_crash, CRASH_FLAGS}, {SIGSYS, on_crash, CRASH_FLAGS},
};
constexpr std::size_t HANDLER_COUNT = sizeof HANDLERS / sizeof HANDLERS[0];
struct sigaction g_previous[HANDLER_COUNT];
// A reader that went away must not end the program before the terminal is
// handed back: writes fail with EPIPE instead.
struct sigaction g_previous_pipe;

// A stack of its own for the crash path, so that a stack overflow can still restore.
alignas(16) char g_alt_stack[64 * 1024];

int display_fd() noexcept {
  const int fd = g_shared.display_fd.load();
  return fd >= 0 ? fd : STDOUT_FILENO;
}

}  // namespace

Shared& shared() noexcept { return g_shared; }

std::int64_t monotonic_ms() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void drain(int fd) noexcept {
  if (fd < 0) return;
  const int saved = errno;
  char buf[64];
  while (read(fd, buf, sizeof buf) > 0) {
  }
  errno = saved;
}

// Standard output itself (when it could not be opened again) blocks in
// write: it is asked for room first, and a piece never exceeds what a
// terminal takes at once, so that a signal finds the program in poll() or in
// a short write.
bool write_bounded(std::string_view bytes, std::int64_t deadline_ms, bool cuts) noexcept {
  const int fd = display_fd();
  const bool blocking = g_shared.display_fd.load() < 0;
  constexpr std::size_t BLOCKING_PIECE = 256;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool waited_for_room = !blocking;
  const int cut_fd = cuts ? g_shared.cut_read.load() : -1;
  while (left > 0) {
    if (cuts && (g_shared.terminate.load() != 0 || g_shared.jobs.stop_pending())) break;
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
    pollfd fds[2] = {{fd, POLLOUT, 0}, {cut_fd, POLLIN, 0}};
    const int r = poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;  // gone
    // Woken by a signal that cuts, or by one whose cut is over (a stop and
    // then its continue): emptied here, the loop's first look says which.
    if (r > 0 && (fds[1].revents & POLLIN) != 0) drain(cut_fd);
    waited_for_room = r > 0 && (fds[0].revents & POLLOUT) != 0;
  }
  if (left == 0) return true;
  if (left < bytes.size()) g_shared.output_cut.store(true);
  return false;
}

bool write_cancel_and_close_sync(std::int64_t deadline_ms) noexcept {
  return write_bounded(codes::CANCEL, deadline_ms, false) && write_bounded(codes::SYNC_END, deadline_ms, false);
}

bool foreground_now() noexcept {
  const int fd = g_shared.tty_fd.load();
  return fd >= 0 && (!g_shared.controlling.load() || tcgetpgrp(fd) == getpgrp());
}

void emergency_restore() noexcept {
  const int saved = errno;
  const bool fg = foreground_now();
  if (g_shared.output_tty.load() && fg) {
    // Bounded as any end: a display that takes nothing does not hold it up.
    const std::int64_t deadline = monotonic_ms() + EMERGENCY_WRITE_MS;
    if (write_cancel_and_close_sync(deadline)) write_bounded(g_shared.hand_back.bytes(), deadline, false);
  }
  if (g_shared.raw.exchange(false) && fg) tcsetattr(g_shared.tty_fd.load(), TCSANOW, &g_shared.saved_termios.get());
  if (const int f = g_shared.saved_in_flags.load(); f >= 0) fcntl(STDIN_FILENO, F_SETFL, f);
  if (const int f = g_shared.saved_out_flags.load(); f >= 0) fcntl(STDOUT_FILENO, F_SETFL, f);
  errno = saved;
}

// A look at the record followed by a stop would lose a continue that came
// between the two. So the stop is made pending first (SIGTSTP with its
// default action, held back), then the record is looked at: a continue that
// comes after the look discards the pending stop in the kernel, as any
// continue discards any pending stop, and one that came before it has the
// stop dropped here. (Only a continue that comes while the stop is being
// sent, inside that one system call, counts as before it in the kernel's
// order and is lost.) Where the process group has no job-control shell
// above it (orphaned), the kernel discards SIGTSTP itself, and nothing else
// came: SIGSTOP then, which stops even there, and where a continue within
// the few instructions before it is lost (the kernel offers no way to stop
// only if no continue has come). kill rather than raise: some C libraries
// hold every signal back inside raise, a continue among them. The program
// has one thread, so the process's signal is this thread's.
void stop_unless_continued() noexcept {
  if (!g_shared.jobs.last_is_stop()) return;
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &tstp, &before);
  struct sigaction default_stop{}, ours{};
  default_stop.sa_handler = SIG_DFL;
  sigemptyset(&default_stop.sa_mask);
  sigaction(SIGTSTP, &default_stop, &ours);
  const std::uint32_t looked = g_shared.jobs.mark();
  kill(getpid(), SIGTSTP);  // pending while held back
  const bool stop = g_shared.jobs.last_is_stop();
  if (!stop) {
    // Ignored, a pending signal is discarded.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTSTP, &ignore, nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);  // stops here, unless a continue discarded it
  sigaction(SIGTSTP, &ours, nullptr);
  if (stop && g_shared.jobs.mark() == looked) kill(getpid(), SIGSTOP);  // discarded as orphaned: returns once continued
}

void install_handlers() noexcept {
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
}

void restore_handlers() noexcept {
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i) sigaction(HANDLERS[i].sig, &g_previous[i], nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
}

}  // namespace guess::signal_state
