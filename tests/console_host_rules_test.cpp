// The rules the terminal's host and the page's share: the hold of the
// finished picture and running a program to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/host_rules.h"
#include "headless/headless_host.h"

namespace guess {
namespace {

using Clock = std::chrono::steady_clock;

// Records what the hold asks of a host whose waits see a key after `key_after`
// of them (never: -1) and whose display goes after `gone_after` (never: -1).
struct HoldRecord {
  int key_after = -1, gone_after = -1;
  bool sleep = false;  // waits really last until their deadline
  int waits = 0;
  std::vector<std::string> steps{};
  std::vector<Clock::time_point> deadlines{};

  void run() {
    bool key = false;
    hold_picture({.drop_type_ahead = [&] { steps.push_back("drop"); key = false; },
                  .key_waiting = [&] { return key; },
                  .wait_until = [&](Clock::time_point end) {
                    steps.push_back("wait");
                    deadlines.push_back(end);
                    if (sleep) std::this_thread::sleep_until(end);
                    ++waits;
                    key = waits == key_after;
                    return waits != gone_after;
                  }});
  }
};

TEST(HostRules, HoldEndsAtAKeyOrWhenTheDisplayGoes) {
  struct Case {
    const char* name;
    int key_after, gone_after;
    std::vector<std::string> steps{};
  };
  const std::vector<Case> cases = {
      {"a key at the first wait", 1, -1, {"drop", "wait", "drop"}},
      {"a key at the third", 3, -1, {"drop", "wait", "wait", "wait", "drop"}},
      {"the display gone at the second", -1, 2, {"drop", "wait", "wait", "drop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldRecord r{.key_after = c.key_after, .gone_after = c.gone_after};
    const auto before = Clock::now();
    r.run();
    EXPECT_EQ(r.steps, c.steps);
    // Every wait is for the same end, the hold's time after its start.
    ASSERT_FALSE(r.deadlines.empty());
    for (const auto d : r.deadlines) EXPECT_EQ(d, r.deadlines.front());
    EXPECT_GE(r.deadlines.front() - before, PICTURE_HOLD);
    EXPECT_LT(r.deadlines.front() - before, PICTURE_HOLD + std::chrono::milliseconds(500));
  }
}

TEST(HostRules, HoldLastsItsTimeWithoutAKey) {
  HoldRecord r{.sleep = true};
  const auto before = Clock::now();
  r.run();
  EXPECT_GE(Clock::now() - before, PICTURE_HOLD);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"drop", "wait", "drop"}));
}

TEST(HostRules, RunToEndGivesTheEndTheProgramUnwoundWith) {
  HeadlessHost host;
  const ProgramEnd fatal{ProgramEnd::Kind::fatal_error, 3, 0};
  ProgramEnd end = run_to_end(host, "GUESS", [&](Console&) { throw fatal; });
  EXPECT_EQ(end.kind, ProgramEnd::Kind::fatal_error);
  EXPECT_EQ(end.exit_code, 3);
  end = run_to_end(host, "GUESS", [&](Console&) { throw ProgramEnd::from_signal(15); });
  EXPECT_EQ(end.kind, ProgramEnd::Kind::signal);
  EXPECT_EQ(end.signal, 15);
  // A program that returns has ended the ordinary way.
  bool ran = false;
  end = run_to_end(host, "GUESS", [&](Console&) { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(end.kind, ProgramEnd::Kind::normal);
  EXPECT_EQ(end.exit_code, 0);
  // Anything else is no end of the program's: it goes on to the entry point.
  EXPECT_THROW(run_to_end(host, "GUESS", [&](Console&) { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace
}  // namespace guess
