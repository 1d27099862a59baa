// The session's descriptors and its taking of the terminal: started with
// standard descriptors closed, its own descriptors never take their numbers,
// the closed ones read as an ended input and a display that swallows
// everything, and they are closed again at the end; a start that fails
// half-way leaves no descriptor open; raw mode refused is not taken for raw
// mode. Each case runs in a child process, whose descriptors it may close.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "terminal/terminal_session.h"

namespace guess {
namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// The checks, in the child; returns the number of the first that fails, 0 when all hold.
int run_with_closed(const std::vector<int>& closed) {
  for (int fd : closed) close(fd);
  {
    TerminalSession session;
    if (session.signal_fd() <= STDERR_FILENO) return 1;
    for (int fd : closed) {
      // /dev/null, where the self-pipe would otherwise have taken the number.
      struct stat st {};
      if (fstat(fd, &st) != 0) return 2;
      if (!S_ISCHR(st.st_mode)) return 3;
      if (fd == STDIN_FILENO) {
        char c;
        if (read(STDIN_FILENO, &c, 1) != 0) return 4;  // an input that has ended
        if (session.input_is_terminal()) return 5;
      }
      if (fd == STDOUT_FILENO) {
        if (session.output_is_terminal()) return 6;
        if (write(STDOUT_FILENO, "x", 1) != 1) return 7;  // swallowed, not failed
      }
    }
  }
  for (int fd : closed)
    if (is_open(fd)) return 8;  // closed again, as it was found
  return 0;
}

void expect_in_child(const std::function<int()>& check);

TEST(TerminalSessionDescriptors, ClosedStandardDescriptorsAreNeverTheSessionsOwn) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + name);
    expect_in_child([&] { return run_with_closed(closed); });
  }
}

// Runs the check in a child process; its exit code is the check that failed (0: none).
void expect_in_child(const std::function<int()>& check) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(check());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
}

// No descriptor can be had beyond the self-pipe's first pipe: the start
// fails, and what it had opened is closed; a session can be started after it.
TEST(TerminalSessionDescriptors, AStartThatFailsHalfWayLeavesNothingOpen) {
  expect_in_child([] {
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit few = before;
    few.rlim_cur = 5;  // 0, 1, 2 and one pipe
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 10;
    bool threw = false;
    try {
      TerminalSession session;
    } catch (const std::runtime_error&) {
      threw = true;
    }
    if (!threw) return 1;
    for (int fd = STDERR_FILENO + 1; fd < 5; ++fd)
      if (is_open(fd)) return 2;  // left open by the start that failed
    setrlimit(RLIMIT_NOFILE, &before);
    try {
      TerminalSession again;
    } catch (...) {
      return 3;  // the failed start still counts as a session
    }
    return 0;
  });
}

// A process group left orphaned in the background of a terminal: the
// kernel refuses it the terminal's settings (EIO) instead of stopping it.
// Raw mode is not on then, and is to be taken once in the foreground.
TEST(TerminalSessionDescriptors, RawModeRefusedIsNotTakenForRawMode) {
  expect_in_child([] {
    // Whatever is orphaned below comes back to this process.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return 10;
    int master = -1, terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return 11;
    termios at_start{};
    tcgetattr(terminal, &at_start);
    int result[2];
    if (pipe(result) != 0) return 12;
    const pid_t leader = fork();
    if (leader == 0) {
      // The terminal's session and its foreground group.
      setsid();
      ioctl(terminal, TIOCSCTTY, 0);
      const pid_t middle = fork();
      if (middle == 0) {
        const pid_t program = fork();
        if (program == 0) {
          setpgid(0, 0);  // a background group of the terminal's session
          const pid_t parent = getppid();
          kill(parent, SIGKILL);  // orphaned once its parent is gone
          while (getppid() == parent) usleep(1000);
          dup2(terminal, STDIN_FILENO);
          char failed = 0;
          {
            TerminalSession session;
            termios now{};
            tcgetattr(STDIN_FILENO, &now);
            if (!session.input_is_terminal()) failed = 1;
            else if (session.in_foreground()) failed = 2;
            else if (!session.needs_retake()) failed = 3;  // raw mode taken for done
            else if ((now.c_lflag & ICANON) == 0) failed = 4;
          }
          if (write(result[1], &failed, 1) != 1) _exit(1);
          _exit(0);
        }
        pause();
        _exit(0);
      }
      pause();  // holds the terminal until the check is done
      _exit(0);
    }
    close(result[1]);
    char failed = 9;
    const bool got = read(result[0], &failed, 1) == 1;
    kill(leader, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    return got ? failed : 13;
  });
}

}  // namespace
}  // namespace guess
