// The bytes a program sends to its terminal over a whole short run, read
// straight from a pseudo-terminal: properties of the stream itself that a
// screen capture cannot see.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"
#include "support/pty_program.h"

namespace guess::e2e {
namespace {

using namespace std::chrono_literals;
using test::PtyProgram;

// argv: the program and its arguments, on a terminal of 80 x 25 that says
// what it is only in TERM.
test::PtySetup on_terminal(std::vector<std::string> argv, const std::string& term = "xterm-256color") {
  return {std::move(argv), {{"TERM", term}, {"COLORTERM", std::nullopt}}};
}

// What guess_b shows, from its record.
const ShownTexts TEXTS_B("guess_b");

// The shortest whole run of the Swedish program: the menu, the farewell and
// a key; false (with the reason reported) when it did not go so.
bool farewell_run(PtyProgram& run) {
  EXPECT_TRUE(run.started());
  // The menu's line is edited with a cursor shape of the program's.
  if (!run.read_until("3.") || !run.read_until("\x1b[4 q")) {
    ADD_FAILURE() << "no menu: " << testing::PrintToString(run.output());
    return false;
  }
  run.type("3\r");
  if (!run.read_until(TEXTS_B.farewell_end)) {
    ADD_FAILURE() << "no farewell: " << testing::PrintToString(run.output());
    return false;
  }
  std::this_thread::sleep_for(800ms);  // past the pause that drops typed-ahead keys
  run.type(" ");
  const int status = run.finish();
  EXPECT_EQ(status, 0);
  return status == 0;
}

TEST(OutputStream, SynchronizedOutputEndsOnlyWhereItBegan) {
  PtyProgram run(on_terminal({GUESS_BIN_DIR "/guess_b"}));
  ASSERT_TRUE(farewell_run(run));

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

// The last bytes of a run, in a terminal that answers no question (so that
// its colours are left as they are): the keypad mode back, the cursor by the
// generic reset to the terminal's own default, also where the entry names a
// style (xterm-256color's Se, a steady block, would lose a user's bar), and
// the prompt's row and those below erased in the terminal's own colours.
TEST(OutputStream, TheCursorGoesBackToTheTerminalsOwnStyle) {
  struct Case {
    const char* term;
    std::string_view tail;
  };
  for (const Case& c : {Case{"xterm-256color", "\x1b[0m\x1b[?1l\x1b>\x1b[0 q\x1b[2K\x1b[J\x1b[?25h"},
                        Case{"screen", "\x1b[0m\x1b[?1l\x1b>\x1b[0 q\x1b[2K\x1b[J\x1b[?25h"}}) {
    SCOPED_TRACE(c.term);
    PtyProgram run(on_terminal({GUESS_BIN_DIR "/guess_b"}, c.term));
    ASSERT_TRUE(farewell_run(run));
    EXPECT_TRUE(run.output().ends_with(c.tail)) << testing::PrintToString(run.output().substr(run.output().size() - 40));
  }
}

// The system calls between two typed digits, traced: one write for the echo,
// no read of the self-pipe when no signal came, no poll but the wait and the
// look for more keys.
TEST(OutputStream, AnEchoedKeyTakesFewSystemCalls) {
  int status = 0;
  run_command("strace -o /dev/null true 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "strace cannot trace here";
  const std::string trace = ::testing::TempDir() + "guess_key_trace";
  PtyProgram run(on_terminal({"strace", "-o", trace, GUESS_BIN_DIR "/guess_b"}));
  ASSERT_TRUE(run.read_until("1.")) << run.output();
  const std::size_t menu = run.output().size();
  run.type("1\r");
  ASSERT_TRUE(run.read_until(TEXTS_B.guess_prompt, 5s, menu)) << run.output().substr(menu);
  std::this_thread::sleep_for(200ms);
  for (const char* key : {"4", "2", "7"}) {
    const std::size_t before = run.output().size();
    run.type(key);
    ASSERT_TRUE(run.read_until(std::string(key), 5s, before)) << run.output().substr(before);
    std::this_thread::sleep_for(200ms);  // back in its wait
  }
  run.hang_up();
  EXPECT_NE(run.finish(), -1) << "ended by the hang-up";

  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  std::size_t from = 0, to = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].starts_with("read(0, \"2\"")) from = i;
    if (calls[i].starts_with("read(0, \"7\"")) to = i;
  }
  ASSERT_TRUE(from > 0 && to > from) << "both keys read";
  int writes = 0, polls = 0, other_reads = 0;
  std::string seen;
  for (std::size_t i = from; i < to; ++i) {
    const std::string& c = calls[i];
    seen += c + "\n";
    writes += c.starts_with("write(");  // the display has a descriptor of its own
    polls += c.starts_with("poll(");
    other_reads += c.starts_with("read(") && !c.starts_with("read(0,");
  }
  EXPECT_EQ(writes, 1) << seen;
  EXPECT_EQ(other_reads, 0) << seen;
  EXPECT_LE(polls, 2) << seen;
  EXPECT_LE(to - from, 6u) << seen;
}

}  // namespace
}  // namespace guess::e2e
