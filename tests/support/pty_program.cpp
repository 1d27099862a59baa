#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

std::string termios_word(int fd) {
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return "none";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lx:%lx:%lx:%lx", static_cast<unsigned long>(t.c_iflag),
                static_cast<unsigned long>(t.c_oflag), static_cast<unsigned long>(t.c_cflag),
                static_cast<unsigned long>(t.c_lflag));
  std::string s = buf;
  for (cc_t c : t.c_cc) {
    std::snprintf(buf, sizeof buf, ":%x", static_cast<unsigned>(c));
    s += buf;
  }
  return s;
}

// In the forked child, as a shell's job control does: the program in a
// process group of its own, in the foreground, its pid told through
// `job_pid`; then waits for it and ends as it ended. Never returns.
[[noreturn]] void lead_a_job(char* const* args, char* const* envp, const int job_pid[2]) {
  if (job_pid[1] < 0) _exit(127);  // a job nobody could name would outlive the test
  signal(SIGHUP, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  int go[2];
  if (pipe(go) != 0) _exit(127);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    close(go[1]);
    char c;
    // Started once it is the terminal's foreground: not as a background job.
    while (read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    signal(SIGHUP, SIG_DFL);
    signal(SIGTTOU, SIG_DFL);
    execvpe(args[0], args, envp);
    _exit(127);
  }
  if (job < 0) _exit(127);
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  close(go[0]);
  close(go[1]);
  const ssize_t told = write(job_pid[1], &job, sizeof job);
  (void)told;
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
    _exit(128 + WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// The job's pid as its session leader tells it (-1: it could not start one).
pid_t read_job_pid(pid_t leader, int job_pid[2]) {
  if (job_pid[0] < 0 || leader <= 0) return leader > 0 ? -1 : leader;
  close(job_pid[1]);
  pid_t job = -1;
  ssize_t n;
  while ((n = read(job_pid[0], &job, sizeof job)) < 0 && errno == EINTR) {
  }
  close(job_pid[0]);
  return n == sizeof job ? job : -1;
}

}  // namespace

PtyProgram::PtyProgram(const PtySetup& setup) {
  if (setup.argv.empty()) return;
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv = setup.argv, env = environment_with(setup);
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
  int keys_master = -1, keys_slave = -1;
  if (openpty(&keys_master, &keys_slave, nullptr, nullptr, &ws) != 0) return;
  settings_before_ = termios_word(keys_master);
  int display_master = keys_master, display_slave = keys_slave;
  if (setup.display_apart && openpty(&display_master, &display_slave, nullptr, nullptr, &ws) != 0) {
    close(keys_master);
    close(keys_slave);
    return;
  }
  // With job control the session leader tells the job's pid through this.
  int job_pid[2] = {-1, -1};
  if (setup.job_control && pipe2(job_pid, O_CLOEXEC) != 0) job_pid[0] = job_pid[1] = -1;
  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own, with the keys' terminal as its controlling one
    // unless asked otherwise.
    setsid();
    if (setup.controlling) ioctl(keys_slave, TIOCSCTTY, 0);
    dup2(keys_slave, STDIN_FILENO);
    dup2(display_slave, STDOUT_FILENO);
    dup2(display_slave, STDERR_FILENO);
    for (int fd : {keys_master, keys_slave, display_master, display_slave})
      if (fd > STDERR_FILENO) close(fd);
    if (setup.job_control) lead_a_job(args.data(), envp.data(), job_pid);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  waited_for_ = pid_;
  if (setup.job_control) pid_ = read_job_pid(pid_, job_pid);
  close(keys_slave);
  if (display_slave != keys_slave) close(display_slave);
  if (pid_ < 0) {
    close(keys_master);
    if (display_master != keys_master) close(display_master);
    return;
  }
  master_ = keys_master;
  display_ = display_master;
  for (int fd : {master_, display_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (setup.keep_input) {
    if (const char* name = ptsname(master_)) kept_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
}

PtyProgram::~PtyProgram() {
  if (waited_for_ > 0 && !waited_) {
    // The child leads a session and a process group of its own, and so does
    // a job: whatever either started in its group ends with it.
    if (pid_ > 0) kill(-pid_, SIGKILL);
    kill(-waited_for_, SIGKILL);
    waitpid(waited_for_, nullptr, 0);
  }
  for (int fd : {kept_, display_ != master_ ? display_ : -1, master_})
    if (fd >= 0) close(fd);
}

std::size_t PtyProgram::read_some(std::chrono::milliseconds wait, std::size_t most) {
  if (display_ < 0 || ended_) return 0;
  pollfd p{display_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) return 0;
  char buf[65536];
  const ssize_t n = read(display_, buf, std::min(most, sizeof buf));
  if (n <= 0) {
    ended_ = true;  // EIO once no one has the terminal open any more
    return 0;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

bool PtyProgram::read_until(std::string_view text, std::chrono::milliseconds timeout, std::size_t from) {
  const auto end = Clock::now() + timeout;
  while (output_.find(text, from) == std::string::npos) {
    if (ended_ || display_ < 0 || Clock::now() >= end) return false;
    read_some(std::chrono::milliseconds(remaining_ms(end)));
  }
  return true;
}

void PtyProgram::read_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  auto last = Clock::now();
  while (!ended_ && display_ >= 0 && Clock::now() < end && Clock::now() - last < quiet) {
    if (read_some(std::chrono::milliseconds(10)) > 0) last = Clock::now();
  }
}

void PtyProgram::read_for(std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  while (!ended_ && display_ >= 0 && Clock::now() < end) read_some(std::chrono::milliseconds(remaining_ms(end)));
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
  for (int fd : {kept_, display_ != master_ ? display_ : -1, master_})
    if (fd >= 0) close(fd);
  master_ = display_ = kept_ = -1;
  ended_ = true;
}

namespace {

// The stop belongs to the terminal, not to the descriptor it is asked through: it lasts.
bool flow(int master, int action) {
  if (master < 0) return false;
  const char* name = ptsname(master);
  if (name == nullptr) return false;
  const int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  const bool done = tcflow(terminal, action) == 0;
  close(terminal);
  return done;
}

// Everything readable on a descriptor now, without waiting.
std::string read_now(int fd) {
  std::string got;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace

bool PtyProgram::stop_output() { return flow(display_, TCOOFF); }
bool PtyProgram::resume_output() { return flow(display_, TCOON); }

// The master side's settings are those of its terminal.
std::string PtyProgram::settings() const { return termios_word(master_); }
std::string PtyProgram::display_settings() const { return termios_word(display_); }

std::string PtyProgram::keys_terminal_output() { return display_ != master_ ? read_now(master_) : std::string(); }

std::string PtyProgram::left_in_input() {
  termios before{};
  if (kept_ < 0 || tcgetattr(kept_, &before) != 0) return {};
  // Read byte by byte as they stand, not a line at a time, and not echoed.
  termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(kept_, TCSANOW, &raw);
  const std::string left = read_now(kept_);
  tcsetattr(kept_, TCSANOW, &before);
  return left;
}

int PtyProgram::finish(std::chrono::milliseconds timeout) {
  if (waited_for_ <= 0) return -1;
  const auto end = Clock::now() + timeout;
  // Until the output ends; where this side keeps the terminal open too, it
  // never does: until the program has ended and then gone quiet.
  while (!ended_ && display_ >= 0 && kept_ < 0 && Clock::now() < end)
    read_some(std::chrono::milliseconds(remaining_ms(end)));
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(waited_for_, &status, WNOHANG);
    if (got == waited_for_) break;
    if (got < 0 || Clock::now() >= end) return -1;
    if (kept_ >= 0) read_some(std::chrono::milliseconds(10));
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waited_ = true;
  if (kept_ >= 0) read_until_quiet(std::chrono::milliseconds(100), std::chrono::seconds(2));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace guess::test
