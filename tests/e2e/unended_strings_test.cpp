// A control string that never ends in the input (a garbled reply, a paste of
// binary) on a real terminal: the keys after it are taken once no byte has
// come for the Esc timeout, and Ctrl+C inside it is still the break.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/pty_program.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

using namespace std::chrono_literals;
using test::PtyProgram;

constexpr std::size_t LENGTH = 100'000;

bool at_the_menu(PtyProgram& run) {
  const bool ok = run.read_until("3.") && run.read_until("\x1b[4 q");
  EXPECT_TRUE(ok) << testing::PrintToString(run.output());
  return ok;
}

PtyProgram::Clock::duration since(PtyProgram::Clock::time_point t) { return PtyProgram::Clock::now() - t; }

TEST(UnendedStrings, KeysAfterTheTimeoutAreTaken) {
  PtyProgram run({{GUESS_BIN_DIR "/guess_b"}, {{"TERM", "xterm-256color"}}});
  ASSERT_TRUE(at_the_menu(run));
  ASSERT_TRUE(run.type("\x1b]11;" + std::string(LENGTH, 'x')));
  std::this_thread::sleep_for(200ms);  // past the Esc timeout
  const std::size_t from = run.output().size();
  ASSERT_TRUE(run.type("3\r"));
  EXPECT_TRUE(run.read_until(ShownTexts("guess_b").farewell_end, 5s, from)) << "the menu's answer after the string";
}

TEST(UnendedStrings, CtrlCInsideAStringIsTheBreak) {
  for (const char* introducer : {"\x1bP", "\x1b_", "\x1b]"}) {
    PtyProgram run({{GUESS_BIN_DIR "/guess_b"}, {{"TERM", "xterm-256color"}}});
    ASSERT_TRUE(at_the_menu(run));
    const std::size_t from = run.output().size();
    // The string and the key in one go: no pause that could end the string.
    const auto typed = PtyProgram::Clock::now();
    ASSERT_TRUE(run.type(std::string(introducer) + std::string(LENGTH, 'q') + "12\x03"));
    EXPECT_TRUE(run.read_until("*Break*", 5s, from)) << testing::PrintToString(run.output().substr(from));
    EXPECT_LT(since(typed), 2s);
  }
}

}  // namespace
}  // namespace guess::e2e
