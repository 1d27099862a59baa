/*
 * Starts a program with forkpty and plays the user at the other end through the master descriptor.
 * Output comes in through read_some, which appends to output_ and sets ended_ when a read gives
 * nothing more; the longer reads are loops around it with a steady-clock deadline. pid_ and
 * master_ are -1 when nothing was started. finish reaps the child and sets waited_, which keeps
 * the destructor from signalling a process id that may by then belong to another program.
 */
#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace guess::test {

namespace {

int remaining_ms(PtyProgram::Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - PtyProgram::Clock::now()).count();
  // Never negative, which poll would take as waiting without end; the upper bound keeps the cast
  // to int in range.
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

std::vector<std::string> environment_with(const PtySetup& setup) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : setup.env) {
    // A named copy: clang 14 lets no lambda capture a structured binding.
    const std::string prefix = name + "=";
    // The = in the prefix makes a change to TERM leave TERMINFO alone. The old entry always goes,
    // so a name without a value is simply removed.
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (value) env.push_back(prefix + *value);
  }
  return env;
}

}  // namespace

PtyProgram::PtyProgram(const PtySetup& setup) {
  if (setup.argv.empty()) return;
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv = setup.argv, env = environment_with(setup);
  // These hold pointers into the strings of argv and env, which must stay unchanged until the
  // exec, and end with the null pointer it requires.
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(setup.rows);
  ws.ws_col = static_cast<unsigned short>(setup.cols);
  ws.ws_xpixel = static_cast<unsigned short>(setup.pixel_width);
  ws.ws_ypixel = static_cast<unsigned short>(setup.pixel_height);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    execvpe(args[0], args.data(), envp.data());
    // _exit runs none of the exit handlers the child inherited from the test process.
    _exit(127);
  }
  if (pid_ < 0) master_ = -1;
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !waited_) {
    // The child leads a session and a process group of its own: whatever it
    // started in that group ends with it.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

std::size_t PtyProgram::read_some(std::chrono::milliseconds wait, std::size_t most) {
  if (master_ < 0 || ended_) return 0;
  pollfd p{master_, POLLIN, 0};
  // A timeout (0) and a failed poll (negative) both count as no output and leave ended_ alone.
  if (poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) return 0;
  char buf[65536];
  const ssize_t n = read(master_, buf, std::min(most, sizeof buf));
  if (n <= 0) {
    ended_ = true;  // EIO once no one has the terminal open any more
    return 0;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

bool PtyProgram::read_until(std::string_view text, std::chrono::milliseconds timeout, std::size_t from) {
  const auto end = Clock::now() + timeout;
  // The search comes before the deadline test, so text already read is found even with a timeout
  // of 0.
  while (output_.find(text, from) == std::string::npos) {
    if (ended_ || master_ < 0 || Clock::now() >= end) return false;
    read_some(std::chrono::milliseconds(remaining_ms(end)));
  }
  return true;
}

void PtyProgram::read_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  auto last = Clock::now();
  while (!ended_ && master_ >= 0 && Clock::now() < end && Clock::now() - last < quiet) {
    if (read_some(std::chrono::milliseconds(10)) > 0) last = Clock::now();
  }
}

void PtyProgram::read_for(std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  while (!ended_ && master_ >= 0 && Clock::now() < end) read_some(std::chrono::milliseconds(remaining_ms(end)));
  // Past the end of the output, the rest of the time passes all the same.
  std::this_thread::sleep_until(end);
}

bool PtyProgram::type(std::string_view keys) {
  while (!keys.empty()) {
    if (master_ < 0) return false;
    // write may take only some of the keys; the loop sends the rest.
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n <= 0) return false;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void PtyProgram::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  ended_ = true;
}

bool PtyProgram::stop_output() {
  if (master_ < 0) return false;
  const char* name = ptsname(master_);
  if (name == nullptr) return false;
  // O_NOCTTY keeps this terminal from becoming the test process's controlling one.
  const int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  // The stop belongs to the terminal, not to this descriptor: it lasts.
  const bool stopped = tcflow(terminal, TCOOFF) == 0;
  close(terminal);
  return stopped;
}

int PtyProgram::finish(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto end = Clock::now() + timeout;
  while (!ended_ && master_ >= 0 && Clock::now() < end) read_some(std::chrono::milliseconds(remaining_ms(end)));
  int status = 0;
  for (;;) {
    // A program can let go of its terminal and still run, so the wait polls with WNOHANG to keep
    // to the deadline. One try is made even when the time is already up.
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) break;
    if (got < 0 || Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace guess::test
