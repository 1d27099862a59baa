// Line input in a real terminal: what the screen shows while a line is
// edited, and the break ending.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_harness.h"

namespace guess::e2e {
namespace {

struct MenuPrompt {
  int row = 0;
  int col = 0;  // where the typed line begins
  std::string prompt_row;
};

MenuPrompt wait_for_menu_prompt(TmuxRun& run) {
  const Screen s = run.wait_until_still();
  const TmuxRun::Cursor c = run.cursor();
  MenuPrompt p{c.row, c.col, s.row(c.row).text};
  return p;
}

// Waits until the prompt row shows `line` behind the prompt.
void expect_line(TmuxRun& run, const MenuPrompt& p, const std::string& line, int position, const char* step) {
  const std::string want = p.prompt_row + line;
  Screen s = run.wait_until_still(150ms);
  for (int i = 0; i < 20 && s.row(p.row).text != want; ++i) s = run.wait_until_still(150ms);
  EXPECT_EQ(s.row(p.row).text, want) << step << "\n" << s.dump();
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_EQ(c.row, p.row) << step;
  EXPECT_EQ(c.col, p.col + position) << step;
  EXPECT_TRUE(c.visible) << step;
}

TEST(LineInputE2E, EditingKeysShowWhatTheLineHolds) {
  TmuxRun run(std::string(GUESS_BIN_DIR) + "/guess_b");
  const MenuPrompt p = wait_for_menu_prompt(run);
  ASSERT_EQ(p.prompt_row, "-") << run.capture().dump();
  ASSERT_EQ(p.col, 2);

  run.type("abcdef");
  expect_line(run, p, "abcdef", 6, "typed");
  run.press("Left");
  run.press("Left");
  run.type("X");
  expect_line(run, p, "abcdXf", 5, "overwrite after Left");
  run.press("Home");
  run.press("IC");  // Insert
  run.type("12");
  expect_line(run, p, "12abcdXf", 2, "insert after Home");
  run.press("End");
  run.press("BSpace");
  expect_line(run, p, "12abcdX", 7, "Backspace at the end");
  run.press("Home");
  run.press("DC");  // Delete
  expect_line(run, p, "2abcdX", 0, "Delete at the start");
  run.press("Right");
  run.press("Right");
  run.press("BSpace");
  expect_line(run, p, "2bcdX", 1, "Backspace inside");
  run.press("Escape");
  expect_line(run, p, "", 0, "Esc");
}

// Alt with a key that is no letter (Esc and the key from the terminal) gives a
// code that poll_key drops: the line is not erased, edited or ended.
TEST(LineInputE2E, AltWithKeysThatAreNoLettersLeavesTheLine) {
  TmuxRun run(std::string(GUESS_BIN_DIR) + "/guess_b");
  const MenuPrompt p = wait_for_menu_prompt(run);
  ASSERT_EQ(p.prompt_row, "-") << run.capture().dump();
  run.type("42");
  expect_line(run, p, "42", 2, "typed");
  for (const char* key : {"M-Enter", "M-BSpace", "M-,", "M-Tab", "M-Up", "M-Left"}) run.press(key);
  run.type("3");  // shows once the keys before it are taken
  expect_line(run, p, "423", 3, "after the Alt keys");
  EXPECT_EQ(run.capture().row(p.row + 1).text, "");
}

TEST(LineInputE2E, CtrlCAfterTypingEndsWithBreak) {
  TmuxRun run(std::string(GUESS_BIN_DIR) + "/guess_b");
  const MenuPrompt p = wait_for_menu_prompt(run);
  ASSERT_EQ(p.prompt_row, "-") << run.capture().dump();
  run.type("12");
  expect_line(run, p, "12", 2, "typed");
  run.press("Home");
  run.press("C-c");
  ASSERT_TRUE(run.wait_for_text("Hit any key to return to system")) << run.capture().dump();
  const Screen s = run.capture();
  EXPECT_EQ(s.row(p.row).text, "-12*Break*") << s.dump();
  EXPECT_EQ(s.row(p.row + 1).text, "Hit any key to return to system") << s.dump();
  // Keys typed during the pause before the wait are dropped: type after it.
  EXPECT_FALSE(run.wait_for_exit(1s).has_value()) << "ended before the key";
  run.type("x");
  EXPECT_EQ(run.wait_for_exit(), 0);
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

}  // namespace
}  // namespace guess::e2e
