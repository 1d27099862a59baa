// The command line of the real programs, in a terminal and through pipes:
// --help and --version answer and end with 0; anything else is one line on
// standard error and the hint, status 2, and the terminal is not touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace guess::e2e {
namespace {

const std::string BIN = GUESS_BIN_DIR;

struct Row {
  const char* program;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> first_lines;  // the screen's first rows; the rows below stay blank
};

const Row ROWS[] = {
    {"guess_a", {"--version"}, 0, {std::string("guess_a ") + GUESS_VERSION}},
    {"guess_c", {"--version"}, 0, {std::string("guess_c ") + GUESS_VERSION}},
    {"guess_a", {"--nonsense"}, 2, {"guess_a: unknown option '--nonsense'", "Try 'guess_a --help' for more information."}},
    {"guess_b", {"x"}, 2, {"guess_b: unexpected argument 'x'", "Try 'guess_b --help' for more information."}},
    {"guess_c", {"--help", "-x"}, 2, {"guess_c: unknown option '-x'", "Try 'guess_c --help' for more information."}},
    {"guess_a", {"\x1b[2J"}, 2, {"guess_a: unexpected argument '\\x1b[2J'", "Try 'guess_a --help' for more information."}},
};

TEST(CommandLineE2E, InATerminalTheAnswerIsPrintedAndTheTerminalKept) {
  for (const Row& row : ROWS) {
    SCOPED_TRACE(std::string(row.program) + " " + row.args.front());
    RunOptions o;
    o.args = row.args;
    TmuxRun run(BIN + "/" + row.program, o);
    const auto status = run.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << run.capture().dump();
    EXPECT_EQ(*status, row.status);
    EXPECT_EQ(run.stty_after(), run.stty_before());
    const Screen s = run.capture();
    for (int r = 1; r <= 25; ++r) {
      const std::size_t i = static_cast<std::size_t>(r - 1);
      EXPECT_EQ(s.row(r).text, i < row.first_lines.size() ? row.first_lines[i] : "") << "row " << r << "\n" << s.dump();
    }
    EXPECT_FALSE(run.alternate_screen());
    const TmuxRun::Cursor c = run.cursor();
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.row, static_cast<int>(row.first_lines.size()) + 1);
  }
}

TEST(CommandLineE2E, HelpInATerminal) {
  RunOptions o;
  o.args = {"--help"};
  TmuxRun run(BIN + "/guess_b", o);
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), run.stty_before());
  const Screen s = run.capture();
  // Longer than the window: its end is what stays in view, the cursor below it.
  EXPECT_EQ(s.row(22).text, "Options:") << s.dump();
  EXPECT_EQ(s.row(23).text, "  --help     shows this help") << s.dump();
  EXPECT_EQ(s.row(24).text, "  --version  shows the version") << s.dump();
  EXPECT_EQ(s.row(25).text, "") << s.dump();
  EXPECT_EQ(run.cursor().row, 25);
}

TEST(CommandLineE2E, ThroughPipes) {
  struct Pipe {
    std::string command;  // run by the shell in BIN
    std::string out;
    int status;
  };
  const std::string hint = "Try 'guess_a --help' for more information.\n";
  const Pipe pipes[] = {
      {"printf '3\\n\\n' | ./guess_a --version | cat", std::string("guess_a ") + GUESS_VERSION + "\n", 0},
      {"./guess_a --help </dev/null | head -n 1", "Usage: guess_a [--help | --version]\n", 0},
      // Nothing on standard output.
      {"printf '3\\n\\n' | ./guess_a --nonsense 2>/dev/null | wc -c", "0\n", 0},
      {"./guess_a --nonsense 2>&1 >/dev/null </dev/null", "guess_a: unknown option '--nonsense'\n" + hint, 2},
      {"./guess_a stray words 2>&1 | cat; exit ${PIPESTATUS[0]}", "guess_a: unexpected argument 'stray'\n" + hint, 2},
      // A graphics setting that names no presenter: one line before the game,
      // which then runs as without it; other programs have no use for it.
      {"printf '3\\n\\n' | GUESS_GRAPHICS=foo ./guess_a 2>&1 >/dev/null",
       "guess_a: GUESS_GRAPHICS='foo' is none of kitty, sixel or blocks; the logo is drawn as the terminal allows\n", 0},
      {"printf '3\\n\\n' | GUESS_GRAPHICS=Blocks ./guess_a 2>&1 >/dev/null | wc -c", "0\n", 0},
      {"printf '3\\n\\n' | GUESS_GRAPHICS=foo ./guess_b 2>&1 >/dev/null | wc -c", "0\n", 0},
  };
  for (const Pipe& p : pipes) {
    SCOPED_TRACE(p.command);
    int status = -1;
    const std::string out = run_command("cd " + shell_quote(BIN) + " && bash -c " + shell_quote(p.command), &status);
    EXPECT_EQ(out, p.out);
    EXPECT_EQ(status, p.status);
  }
}

}  // namespace
}  // namespace guess::e2e
