// The keyboard at its hand-offs on a real terminal: the keypad in its
// application mode, keys typed before the program took the terminal, and the
// terminal's answers to the start's questions however a slow link cuts them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/pty_program.h"
#include "support/escapes.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

using test::eight_bit;

using namespace std::chrono_literals;
using test::PtyProgram;

const std::string GUESS_B = GUESS_BIN_DIR "/guess_b";
constexpr std::string_view KEYPAD_ON = "\x1b[?1h\x1b=";  // xterm-256color's smkx
constexpr std::string_view ASK_DEVICE_ATTRIBUTES = "\x1b[c";
const ShownTexts TEXTS_B("guess_b");
const std::string& GUESS_PROMPT = TEXTS_B.guess_prompt;
const std::string& FAREWELL = TEXTS_B.farewell_end;

// The keypad's keys in application mode, as xterm sends them.
std::string keypad(std::string_view keys) {
  std::string s;
  for (char k : keys) {
    const std::string_view labels = "0123456789*+-./=\r";
    const std::string_view finals = "pqrstuvwxyjkmnoXM";
    s += "\x1bO";
    s += finals[labels.find(k)];
  }
  return s;
}

PtyProgram::Clock::duration since(PtyProgram::Clock::time_point t) { return PtyProgram::Clock::now() - t; }

// At the menu, with the line's cursor shown.
bool at_the_menu(PtyProgram& run) {
  const bool ok = run.read_until("3.") && run.read_until("\x1b[4 q");
  EXPECT_TRUE(ok) << testing::PrintToString(run.output());
  return ok;
}

// After a guess of 50: its hint, or the win.
bool guessed_50(PtyProgram& run, std::size_t from) {
  const auto start = PtyProgram::Clock::now();
  while (since(start) < 5s) {
    const std::string_view out = std::string_view(run.output()).substr(from);
    for (std::string_view hint : {TEXTS_B.edition.messages.hint_lower, TEXTS_B.edition.messages.hint_higher})
      if (const std::size_t at = out.find(rows::utf8(hint)); at != std::string_view::npos && out.find(" 50", at) != std::string_view::npos)
        return true;
    if (out.find(TEXTS_B.win_prefix) != std::string_view::npos) return true;
    if (run.read_some(100ms) == 0 && run.output_ended()) break;
  }
  return false;
}

TEST(KeyboardHandoff, KeypadInApplicationModeAtTheMenuAndInAGuess) {
  PtyProgram run({{GUESS_B}, {{"TERM", "xterm-256color"}}});
  ASSERT_TRUE(at_the_menu(run));
  ASSERT_NE(run.output().find(KEYPAD_ON), std::string::npos) << "the keypad in application mode";
  // The menu's choice and Enter on the keypad.
  std::size_t from = run.output().size();
  ASSERT_TRUE(run.type(keypad("1\r")));
  ASSERT_TRUE(run.read_until(GUESS_PROMPT, 5s, from)) << testing::PrintToString(run.output().substr(from));
  run.read_until_quiet(100ms, 2s);
  // The operators and the point are typed into the line as what they are.
  from = run.output().size();
  ASSERT_TRUE(run.type(keypad("*+-./=")));
  EXPECT_TRUE(run.read_until("*+-./=", 5s, from)) << testing::PrintToString(run.output().substr(from));
  // Erased again, then a guess in digits from the keypad.
  ASSERT_TRUE(run.type(std::string(6, '\x7f')));
  run.read_until_quiet(100ms, 2s);
  from = run.output().size();
  ASSERT_TRUE(run.type(keypad("50\r")));
  EXPECT_TRUE(guessed_50(run, from)) << testing::PrintToString(run.output().substr(from));
}

// Typed before the program took the terminal, the keys went through cooked
// input: its Enter, a carriage return made a line feed there, is still Enter.
TEST(KeyboardHandoff, OneAndEnterTypedBeforeTheStartStartAGame) {
  PtyProgram run({{"/bin/sh", "-c", "sleep 0.5; exec " + GUESS_B}, {{"TERM", "xterm-256color"}}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.type("1\r"));  // while the shell sleeps: the terminal is still cooked
  ASSERT_TRUE(run.read_until(GUESS_PROMPT, 5s)) << testing::PrintToString(run.output());
  // And the game goes on with keys typed now.
  run.read_until_quiet(100ms, 2s);
  const std::size_t from = run.output().size();
  ASSERT_TRUE(run.type("50\r"));
  EXPECT_TRUE(guessed_50(run, from)) << testing::PrintToString(run.output().substr(from));
}

// The answers of a terminal to the start's questions, in the order asked.
const std::string ANSWERS = "\x1b]11;rgb:1111/2222/3333\x1b\\"
                            "\x1b]12;rgb:ffff/ffff/ffff\x07"
                            "\x1bP1$r2 q\x1b\\"
                            "\x1b[?62;22c";

// One program per way of cutting: the pieces of the answers come 80 ms
// apart (beyond the Esc timeout, as over a jittery link); then the menu's
// line takes "3" and Enter as typed, which ends the program: had any byte
// of an answer been typed into the line, the choice would be no choice.
struct Cut {
  std::string answers;
  std::vector<std::size_t> cuts;  // where the answers are cut into pieces
  std::string name;
};

void expect_no_answer_typed(const std::vector<Cut>& ways) {
  // A few programs at a time, so that the rows take seconds, not minutes.
  constexpr std::size_t AT_ONCE = 8;
  for (std::size_t first = 0; first < ways.size(); first += AT_ONCE) {
    std::vector<std::unique_ptr<PtyProgram>> runs;
    const std::size_t last = std::min(ways.size(), first + AT_ONCE);
    for (std::size_t w = first; w < last; ++w) {
      runs.push_back(std::make_unique<PtyProgram>(test::PtySetup{{GUESS_B}, {{"TERM", "xterm-256color"}}}));
      ASSERT_TRUE(runs.back()->read_until(ASK_DEVICE_ATTRIBUTES)) << "the questions were asked";
    }
    std::vector<std::size_t> at(runs.size(), 0);
    for (bool more = true; more;) {
      more = false;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        const Cut& c = ways[first + r];
        if (at[r] > c.cuts.size()) continue;
        const std::size_t begin = at[r] == 0 ? 0 : c.cuts[at[r] - 1];
        const std::size_t end = at[r] == c.cuts.size() ? c.answers.size() : c.cuts[at[r]];
        ASSERT_TRUE(runs[r]->type(c.answers.substr(begin, end - begin)));
        more = more || ++at[r] <= c.cuts.size();
      }
      if (more) std::this_thread::sleep_for(80ms);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
      PtyProgram& run = *runs[r];
      const std::string& name = ways[first + r].name;
      ASSERT_TRUE(at_the_menu(run)) << name;
      const std::size_t from = run.output().size();
      ASSERT_TRUE(run.type("3\r"));
      EXPECT_TRUE(run.read_until(FAREWELL, 5s, from))
          << name << ": the line was not \"3\"\n" << testing::PrintToString(run.output().substr(from));
    }
  }
}

TEST(KeyboardHandoff, AnswersCutAtEveryByteByPausesAreNoKeys) {
  std::vector<Cut> ways;
  for (std::size_t cut = 1; cut < ANSWERS.size(); ++cut) ways.push_back({ANSWERS, {cut}, "cut at " + std::to_string(cut)});
  expect_no_answer_typed(ways);
}

TEST(KeyboardHandoff, AnswersInTheirEightBitFormsAreNoKeys) {
  const std::string c1 = eight_bit(ANSWERS);
  std::vector<Cut> ways = {{c1, {}, "8-bit, whole"}};
  for (std::size_t cut = 1; cut < c1.size(); cut += 7) ways.push_back({c1, {cut}, "8-bit, cut at " + std::to_string(cut)});
  // Byte by byte, each 80 ms after the one before: the answer to the first
  // question alone, so that it is all in within the time answers are due.
  const std::string first = eight_bit("\x1b]11;rgb:1111/2222/3333\x1b\\");
  Cut bytes{first, {}, "8-bit, byte by byte"};
  for (std::size_t i = 1; i < first.size(); ++i) bytes.cuts.push_back(i);
  ways.push_back(bytes);
  expect_no_answer_typed(ways);
}

}  // namespace
}  // namespace guess::e2e
