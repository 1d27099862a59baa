// The bytes a program sends to its terminal over a whole short run, read
// straight from a pseudo-terminal: properties of the stream itself that a
// screen capture cannot see.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace guess::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtyRun {
 public:
  explicit PtyRun(const char* program) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the text has arrived; false on timeout or end of output.
  bool read_until(std::string_view text, std::chrono::milliseconds timeout = 5s) {
    const auto end = Clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() >= end || !read_some(end)) return false;
    }
    return true;
  }
  void type(std::string_view keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Reads everything up to the end of the program; its exit status, -1 on timeout.
  int finish(std::chrono::milliseconds timeout = 10s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end && read_some(end)) {
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  bool read_some(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

TEST(OutputStream, SynchronizedOutputEndsOnlyWhereItBegan) {
  PtyRun run(GUESS_BIN_DIR "/guess_b");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_until("3.")) << run.output();
  run.type("3\r");
  ASSERT_TRUE(run.read_until("Tack:")) << run.output();
  std::this_thread::sleep_for(800ms);  // past the pause that drops typed-ahead keys
  run.type(" ");
  ASSERT_EQ(run.finish(), 0);

  const std::string& out = run.output();
  constexpr std::string_view BEGIN = "\x1b[?2026h", END = "\x1b[?2026l";
  int open = 0, updates = 0;
  for (std::size_t i = out.find("\x1b[?2026"); i != std::string::npos; i = out.find("\x1b[?2026", i + 1)) {
    const std::string_view seq = std::string_view(out).substr(i, BEGIN.size());
    if (seq == BEGIN) {
      EXPECT_EQ(open, 0) << "updates do not nest, at byte " << i;
      ++open;
      ++updates;
    } else if (seq == END) {
      EXPECT_EQ(open, 1) << "an end without its beginning at byte " << i;
      open = 0;
    }
  }
  EXPECT_EQ(open, 0) << "an update left open";
  EXPECT_GE(updates, 2) << "the menu and the farewell were drawn as updates";
}

}  // namespace
}  // namespace guess::e2e
