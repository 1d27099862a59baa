// Runs one program as its child and writes down how it ended, for the
// end-to-end tests: the wait status, the processor time it used, the
// terminal settings and descriptor flags before and after it, and whether
// anything it started was left behind. It survives the terminal closing under
// it (SIGHUP is ignored here, not in the child), so the record is written
// even when nobody can look at the terminal any more.
//
// Settings come from the environment and are removed before the program runs:
//   GUESS_PROBE_EXEC       the program to run (required)
//   GUESS_PROBE_DIR        folder for the files written here (required):
//                          "child" (the program's pid and the flags of
//                          standard input before it, once started) and
//                          "result" (written once it has ended)
//   GUESS_PROBE_STDIN      if set: the program's standard input is a pipe
//                          that receives these bytes and then ends
//   GUESS_PROBE_STDOUT     if set: the program's standard output is this file
//   GUESS_PROBE_STDIN_OPEN if set: that pipe stays open once its bytes are
//                          sent, for as long as the program runs
//   GUESS_PROBE_FLOOD      if set: the bytes of GUESS_PROBE_STDIN are sent
//                          again and again, for as long as the program reads
//   GUESS_PROBE_CLOSE      a standard descriptor (0 or 1) that the program
//                          starts with closed
//   GUESS_PROBE_UMASK      the program's umask, in octal
//   GUESS_PROBE_LIMIT_S    seconds after which the program is killed (default 60)
//   GUESS_PROBE_IGNORE     signal numbers, separated by commas, that the
//                          program starts with ignored (as nohup leaves SIGHUP)
//
// The probe's own exit status mirrors the program's: its exit code, or
// 128 + n after death by signal n.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_killed = 0;

extern "C" void on_alarm(int) {
  if (g_child > 0) kill(g_child, SIGKILL);
  g_killed = 1;
}

std::string take_env(const char* name) {
  const char* v = std::getenv(name);
  std::string s = v ? v : "";
  unsetenv(name);
  return s;
}

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The terminal settings of a descriptor as one comparable word, or "none".
std::string termios_text(int fd) {
  termios t;
  std::memset(&t, 0, sizeof t);
  if (tcgetattr(fd, &t) != 0) return "none";
  char buf[64];
  std::string s;
  std::snprintf(buf, sizeof buf, "%lx:%lx:%lx:%lx", static_cast<unsigned long>(t.c_iflag),
                static_cast<unsigned long>(t.c_oflag), static_cast<unsigned long>(t.c_cflag),
                static_cast<unsigned long>(t.c_lflag));
  s = buf;
  for (cc_t c : t.c_cc) {
    std::snprintf(buf, sizeof buf, ":%x", static_cast<unsigned>(c));
    s += buf;
  }
  std::snprintf(buf, sizeof buf, ":%lx:%lx", static_cast<unsigned long>(cfgetispeed(&t)),
                static_cast<unsigned long>(cfgetospeed(&t)));
  return s + buf;
}

bool write_file_atomically(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  if (std::fclose(f) != 0) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program stopped reading: it has the rest as an end of input
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main() {
  const std::string program = take_env("GUESS_PROBE_EXEC");
  const std::string dir = take_env("GUESS_PROBE_DIR");
  const char* stdin_env = std::getenv("GUESS_PROBE_STDIN");
  const bool feed_stdin = stdin_env != nullptr;
  const std::string stdin_text = take_env("GUESS_PROBE_STDIN");
  const std::string stdout_file = take_env("GUESS_PROBE_STDOUT");
  const std::string limit_text = take_env("GUESS_PROBE_LIMIT_S");
  const std::string ignore_text = take_env("GUESS_PROBE_IGNORE");
  const bool flood = !take_env("GUESS_PROBE_FLOOD").empty();
  const bool keep_stdin_open = !take_env("GUESS_PROBE_STDIN_OPEN").empty();
  const std::string close_text = take_env("GUESS_PROBE_CLOSE");
  const std::string umask_text = take_env("GUESS_PROBE_UMASK");
  sigset_t ignored;
  sigemptyset(&ignored);
  for (std::size_t at = 0; at < ignore_text.size();) {
    std::size_t comma = ignore_text.find(',', at);
    if (comma == std::string::npos) comma = ignore_text.size();
    sigaddset(&ignored, std::atoi(ignore_text.substr(at, comma - at).c_str()));
    at = comma + 1;
  }
  const unsigned limit = limit_text.empty() ? 60u : static_cast<unsigned>(std::atoi(limit_text.c_str()));
  if (program.empty() || dir.empty()) {
    std::fputs("end_probe: GUESS_PROBE_EXEC and GUESS_PROBE_DIR are required\n", stderr);
    return 125;
  }

#ifdef __linux__
  // Whatever the program leaves running comes to this process when the program ends.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);

  const std::string termios_before = termios_text(STDIN_FILENO);
  const int in_flags_before = fcntl(STDIN_FILENO, F_GETFL);
  const int out_flags_before = fcntl(STDOUT_FILENO, F_GETFL);

  int feed[2] = {-1, -1};
  if (feed_stdin && pipe(feed) != 0) return 125;

  // The child waits for its pid to be written down before it runs the
  // program: a program in the background stops its whole process group,
  // this process too, with its first change to the terminal (SIGTTOU).
  int go[2];
  if (pipe(go) != 0) return 125;
  const long long start_ns = monotonic_ns();
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    close(go[1]);
    char c;
    while (read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&ignored, sig) == 1) signal(sig, SIG_IGN);
    if (feed_stdin) {
      dup2(feed[0], STDIN_FILENO);
      close(feed[0]);
      close(feed[1]);
    }
    if (!stdout_file.empty()) {
      const int fd = open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    if (!umask_text.empty()) umask(static_cast<mode_t>(std::strtol(umask_text.c_str(), nullptr, 8)));
    if (!close_text.empty()) close(std::atoi(close_text.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  g_child = child;
  write_file_atomically(dir + "/child", std::to_string(child) + " " + std::to_string(in_flags_before) + "\n");
  close(go[0]);
  close(go[1]);

  struct sigaction sa{};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  alarm(limit);

  if (feed_stdin) {
    close(feed[0]);
    if (flood) {
      // A helper of the probe's keeps the pipe full until the program is
      // gone and the writes fail; it is reaped with whatever else is left.
      const pid_t feeder = fork();
      if (feeder == 0) {
        const std::string chunk = [&] {
          std::string c;
          while (!stdin_text.empty() && c.size() < 65536) c += stdin_text;
          return c;
        }();
        for (;;) {
          const ssize_t n = write(feed[1], chunk.data(), chunk.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) _exit(0);
        }
      }
    } else {
      write_all(feed[1], stdin_text);
    }
    if (!keep_stdin_open) close(feed[1]);
  }

  int status = 0;
  rusage usage{};
  pid_t got;
  do {
    got = wait4(child, &status, 0, &usage);
  } while (got < 0 && errno == EINTR);
  const long long end_ns = monotonic_ns();
  alarm(0);

  const std::string termios_after = termios_text(STDIN_FILENO);
  const int in_flags_after = fcntl(STDIN_FILENO, F_GETFL);
  const int out_flags_after = fcntl(STDOUT_FILENO, F_GETFL);

  // Anything still alive here was started by the program and outlived it.
  // A helper that ends with the program (a sanitizer's tracer, say) may take
  // a moment to go: only what is still there after half a second counts.
  int leftover = 0;
#ifdef __linux__
  const long long grace_end = monotonic_ns() + 500000000LL;
  for (;;) {
    int st;
    const pid_t p = waitpid(-1, &st, WNOHANG);
    if (p > 0) continue;  // ended meanwhile: reaped, not counted
    if (p < 0) break;     // ECHILD: nothing left
    if (monotonic_ns() >= grace_end) {
      leftover = 1;
      break;
    }
    const timespec pause{0, 5000000};
    nanosleep(&pause, nullptr);
  }
#endif

  const long long cpu_us = static_cast<long long>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  std::string r;
  r += "reaped " + std::string(got == child ? "1" : "0") + "\n";
  r += "exited " + std::string(WIFEXITED(status) ? "1" : "0") + "\n";
  r += "code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
  r += "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + "\n";
  r += "cpu_us " + std::to_string(cpu_us) + "\n";
  r += "start_ns " + std::to_string(start_ns) + "\n";
  r += "end_ns " + std::to_string(end_ns) + "\n";
  r += "killed_by_probe " + std::to_string(static_cast<int>(g_killed)) + "\n";
  r += "leftover " + std::to_string(leftover) + "\n";
  r += "in_flags_before " + std::to_string(in_flags_before) + "\n";
  r += "in_flags_after " + std::to_string(in_flags_after) + "\n";
  r += "out_flags_before " + std::to_string(out_flags_before) + "\n";
  r += "out_flags_after " + std::to_string(out_flags_after) + "\n";
  r += "termios_before " + termios_before + "\n";
  r += "termios_after " + termios_after + "\n";
  write_file_atomically(dir + "/result", r);

  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
