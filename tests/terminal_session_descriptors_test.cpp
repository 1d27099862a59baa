// The session started with standard descriptors closed: its own descriptors
// never take their numbers, the closed ones read as an ended input and a
// display that swallows everything, and they are closed again at the end.
// Each case runs in a child process, whose descriptors it may close.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

TEST(TerminalSessionDescriptors, ClosedStandardDescriptorsAreNeverTheSessionsOwn) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(run_with_closed(closed));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
  }
}

}  // namespace
}  // namespace guess
