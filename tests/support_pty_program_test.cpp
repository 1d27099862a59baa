// The pseudo-terminal launcher of the end-to-end tests and the benchmarks,
// driving small shell scripts: what the program is started with, reading
// with deadlines and from an offset, typing, the hang-up, the exit status and
// the kill at the end.
#include "support/pty_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace guess {
namespace {

using namespace std::chrono_literals;
using test::PtyProgram;
using test::PtySetup;
using Clock = std::chrono::steady_clock;

PtySetup script(const std::string& text) { return {{"/bin/sh", "-c", text}}; }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(PtyProgram, StartsWithItsEnvironmentChangesAndWindowSize) {
  // Set here, so that removing it is seen.
  setenv("GUESS_PTY_TEST_GONE", "here", 1);
  PtySetup setup = script("echo \"[$GUESS_PTY_TEST_SET|${GUESS_PTY_TEST_GONE-unset}|$GUESS_PTY_TEST_KEPT]\"; stty size");
  setup.env = {{"GUESS_PTY_TEST_SET", "a b"}, {"GUESS_PTY_TEST_GONE", std::nullopt}};
  setup.rows = 31;
  setup.cols = 97;
  setenv("GUESS_PTY_TEST_KEPT", "kept", 1);
  PtyProgram p(setup);
  unsetenv("GUESS_PTY_TEST_GONE");
  unsetenv("GUESS_PTY_TEST_KEPT");
  ASSERT_TRUE(p.started());
  EXPECT_EQ(p.finish(), 0);
  EXPECT_NE(p.output().find("[a b|unset|kept]"), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("31 97"), std::string::npos) << p.output();
  EXPECT_TRUE(p.output_ended());
}

TEST(PtyProgram, FinishGivesTheExitStatusOrTheSignal) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  };
  const Case cases[] = {
      {{"/bin/sh", "-c", "true"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {{"sh", "-c", "exit 4"}, 4},  // looked for in PATH
      {{"/nonexistent/program"}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    PtyProgram p({c.argv});
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.finish(), c.status);
  }
  EXPECT_FALSE(PtyProgram({}).started()) << "nothing to start";
}

TEST(PtyProgram, ReadsFromAnOffsetAndTypes) {
  PtyProgram p(script("stty -echo; echo ready; read line; echo \"got $line\"; echo ready; sleep 30"));
  ASSERT_TRUE(p.read_until("ready\r\n"));
  const std::size_t first = p.output().size();
  ASSERT_TRUE(p.type("abc\r"));
  // The second "ready" only: the first stands before the offset.
  ASSERT_TRUE(p.read_until("ready", 5s, first)) << p.output();
  EXPECT_NE(p.output().find("got abc", first), std::string::npos) << p.output();
  // Nothing more comes: false once the time is up, not before.
  const auto t = Clock::now();
  EXPECT_FALSE(p.read_until("ready", 300ms, p.output().size()));
  EXPECT_GE(seconds_since(t), 0.29);
  EXPECT_FALSE(p.output_ended());
  EXPECT_EQ(p.finish(200ms), -1) << "still running";
}

TEST(PtyProgram, ReadingStopsWhereTheOutputEnds) {
  PtyProgram p(script("echo bye"));
  const auto t = Clock::now();
  EXPECT_FALSE(p.read_until("never", 10s));
  EXPECT_LT(seconds_since(t), 5.0) << "not the whole timeout";
  EXPECT_TRUE(p.output_ended());
  EXPECT_NE(p.output().find("bye"), std::string::npos);
  EXPECT_EQ(p.read_some(100ms), 0u);
  EXPECT_EQ(p.finish(), 0);
}

TEST(PtyProgram, ReadsAtMostWhatItIsAskedFor) {
  PtyProgram p(script("printf 0123456789; sleep 30"));
  // 4 bytes, in as many reads as they come in.
  std::size_t got = 0;
  while (got < 4) {
    const std::size_t n = p.read_some(5s, 4 - got);
    ASSERT_GT(n, 0u);
    got += n;
  }
  EXPECT_EQ(p.output(), "0123");
  EXPECT_TRUE(p.read_until("9"));
}

TEST(PtyProgram, QuietAndTimedReads) {
  {
    PtyProgram p(script("echo a; sleep 2; echo b; sleep 30"));
    ASSERT_TRUE(p.read_until("a"));
    const auto t = Clock::now();
    p.read_until_quiet(200ms, 10s);
    EXPECT_LT(seconds_since(t), 1.8) << "back after the quiet, before b";
    EXPECT_EQ(p.output().find('b'), std::string::npos);
    EXPECT_TRUE(p.read_until("b"));
  }
  {
    // Never quiet: back at the limit.
    PtyProgram p(script("while :; do echo tick; sleep 0.02; done"));
    const auto t = Clock::now();
    p.read_until_quiet(1s, 400ms);
    EXPECT_GE(seconds_since(t), 0.39);
    EXPECT_LT(seconds_since(t), 3.0);
    EXPECT_NE(p.output().find("tick"), std::string::npos);
  }
  {
    // The whole time passes, also when the output ends before it.
    PtyProgram p(script("echo once"));
    const auto t = Clock::now();
    p.read_for(500ms);
    EXPECT_GE(seconds_since(t), 0.49);
    EXPECT_NE(p.output().find("once"), std::string::npos);
  }
}

TEST(PtyProgram, HangUpEndsTheProgramAndTheTyping) {
  PtyProgram p(script("echo waiting; sleep 30"));
  ASSERT_TRUE(p.read_until("waiting"));
  p.hang_up();
  EXPECT_TRUE(p.output_ended());
  EXPECT_FALSE(p.type("x"));
  EXPECT_EQ(p.finish(), 128 + SIGHUP);
}

// Whether a process is gone (or only waits to be reaped by whoever took it over).
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return all.empty() || (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z');
}

TEST(PtyProgram, DestructionKillsTheProgramAndWhatItStarted) {
  pid_t shell = 0, child = 0;
  {
    // The job would outlive the hang-up the terminal's end gives it.
    PtyProgram p(script("(trap '' HUP; exec sleep 30) & echo \"child $!\"; wait"));
    ASSERT_TRUE(p.read_until("\r\n"));
    shell = p.pid();
    child = static_cast<pid_t>(std::stol(p.output().substr(p.output().find("child ") + 6)));
    ASSERT_FALSE(gone(child));
  }
  errno = 0;
  EXPECT_EQ(waitpid(shell, nullptr, WNOHANG), -1) << "already waited for";
  EXPECT_EQ(errno, ECHILD);
  const auto end = Clock::now() + 5s;
  while (!gone(child) && Clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(gone(child)) << "the background job ended with the program";
}

}  // namespace
}  // namespace guess
