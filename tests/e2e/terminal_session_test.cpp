// The programs on a real terminal: what they show, and that the terminal is
// handed back as it was at every kind of end.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"
#include "support/pty_program.h"

namespace guess::e2e {
namespace {

// GUESS_BIN_DIR must come from the build as a string literal. BIN has to stay first, because the
// two program paths below are built from it while the statics of this file are initialised from
// top to bottom.
const std::string BIN = GUESS_BIN_DIR;
const std::string GUESS_A = BIN + "/guess_a";
const std::string GUESS_B = BIN + "/guess_b";

// What the two programs show, from their records.
const ShownTexts TEXTS_A("guess_a"), TEXTS_B("guess_b");

RunOptions with_env(std::vector<std::pair<std::string, std::string>> env) {
  RunOptions o;
  o.env = std::move(env);
  return o;
}

// Takes the options by value and appends to them, so it can wrap with_env:
// with_drive(with_env({{"COLORTERM", "truecolor"}})) keeps COLORTERM and adds the drive.
RunOptions with_drive(RunOptions o = {}) {
  o.env.emplace_back("GUESS_DRIVE_A", GUESS_DRIVE_A_DIR);
  return o;
}

// Rows count from 1 while cells are indexed from 0, hence the c + 1 in the message. Blanks are
// skipped because their foreground cannot be seen. A row of nothing but blanks therefore passes,
// so callers compare the row's text as well.
void expect_green_row(const Screen& s, int r) {
  const ScreenRow& row = s.row(r);
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    if (row.cells[c].glyph == " ") continue;
    EXPECT_TRUE(has_pc_foreground(row.cells[c], 2)) << "row " << r << " col " << c + 1 << " fg " << row.cells[c].fg;
  }
}

TEST(TerminalE2E, IntroShowsTitleAndRulesInGreen) {
  for (const char* colorterm : {"", "truecolor"}) {
    SCOPED_TRACE(std::string("COLORTERM=") + colorterm);
    RunOptions o = with_drive();
    if (*colorterm) o.env.emplace_back("COLORTERM", colorterm);
    TmuxRun run(GUESS_A, o);
    ASSERT_TRUE(run.wait_for_text(TEXTS_A.title)) << run.capture().dump();
    const Screen s = run.wait_until_still();
    EXPECT_EQ(s.row(1).text, TEXTS_A.title) << s.dump();
    expect_green_row(s, 1);
    for (int i = 0; i < static_cast<int>(TEXTS_A.rules.size()); ++i) {
      EXPECT_EQ(s.row(4 + i).text, TEXTS_A.rules[static_cast<std::size_t>(i)]) << s.dump();
      expect_green_row(s, 4 + i);
    }
    // Waiting in a line: the cursor shows there.
    EXPECT_TRUE(run.cursor().visible);
  }
}

TEST(TerminalE2E, NormalEndHandsTheTerminalBack) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  EXPECT_NE(run.stty_now(), run.stty_before()) << "raw mode while the program runs";
  run.type("1");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.guess_prompt)) << run.capture().dump();
  run.type("666");
  run.press("Enter");
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), run.stty_before());
  const Screen s = run.capture();
  EXPECT_EQ(s.row(1).text, TEXTS_A.guess_typed("666")) << s.dump();
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.row, 2) << "the shell continues on the row below the last output";
  EXPECT_EQ(c.col, 1);
}

TEST(TerminalE2E, SignalsFromOutsideHandTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    TmuxRun run(GUESS_B);
    ASSERT_TRUE(run.wait_for_text("1.")) << run.capture().dump();
    run.type("3");
    run.press("Enter");
    ASSERT_TRUE(run.wait_for_text(TEXTS_B.farewell_end)) << run.capture().dump();
    run.wait_until_still();
    ASSERT_FALSE(run.cursor().visible) << "waiting for a key hides the cursor";
    ASSERT_NE(run.stty_now(), run.stty_before());
    run.signal_program(sig);
    const auto status = run.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + sig) << "ended by the signal itself";
    EXPECT_EQ(run.stty_after(), run.stty_before());
    EXPECT_TRUE(run.cursor().visible);
    EXPECT_TRUE(run.wait_for_text(TEXTS_B.farewell_end)) << "the last screen stays";
  }
}

TEST(TerminalE2E, KeysThatWouldSignalArriveAsKeys) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.press("C-z");
  run.press("C-\\");
  run.wait_until_still();
  std::ifstream stat("/proc/" + std::to_string(run.program_pid()) + "/stat");
  std::string pid, comm, state;
  stat >> pid >> comm >> state;
  EXPECT_NE(state, "T") << "Ctrl+Z must not stop the program";
  EXPECT_FALSE(run.wait_for_exit(300ms).has_value()) << "Ctrl+\\ must not end it";

  // Ctrl+C in line input is the break key: "*Break*" behind the typed text.
  run.press("C-u");
  run.type("12");
  run.press("C-c");
  ASSERT_TRUE(run.wait_for_text("Hit any key to return to system")) << run.capture().dump();
  EXPECT_TRUE(run.wait_for_text("*Break*"));
  std::this_thread::sleep_for(700ms);  // past the pause that drops typed-ahead keys
  run.type("x");
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalE2E, WaitingForAKeyUsesNoProcessorTime) {
  TmuxRun run(GUESS_B);
  ASSERT_TRUE(run.wait_for_text("1."));
  struct Phase {
    const char* what;
    const char* keys;
    std::string shown;
  };
  for (const Phase& p : {Phase{"line input at the menu", "", "1."},
                         Phase{"key wait on the farewell screen", "3\r", TEXTS_B.farewell_end}}) {
    SCOPED_TRACE(p.what);
    if (*p.keys) {
      run.type(std::string(p.keys).substr(0, 1));
      run.press("Enter");
    }
    ASSERT_TRUE(run.wait_for_text(p.shown));
    run.wait_until_still();
    const long before = run.cpu_ticks();
    ASSERT_GE(before, 0) << "no /proc";
    std::this_thread::sleep_for(1s);
    const long after = run.cpu_ticks();
    EXPECT_LE(after - before, 1) << "clock ticks of processor time over a second of waiting";
  }
}

TEST(TerminalE2E, SmallWindowShowsANoticeAndTheGameComesBack) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.resize(70, 20);
  ASSERT_TRUE(run.wait_for_text("Please make the window at least 80 x 24 (now 70 x 20).")) << run.capture().dump();
  run.type("1");  // the game goes on underneath
  run.press("Enter");
  std::this_thread::sleep_for(300ms);
  run.resize(80, 25);
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.guess_prompt)) << run.capture().dump();
  const Screen s = run.wait_until_still();
  EXPECT_EQ(s.row(1).text, TEXTS_A.guess_prompt) << s.dump();
  for (const ScreenRow& r : s.rows) EXPECT_EQ(r.text.find("Please make"), std::string::npos) << s.dump();
}

TEST(TerminalE2E, StopFromOutsideHandsBackAndContinueRetakes) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  const std::string before = run.stty_before();
  run.signal_program(SIGTSTP);
  std::string now;
  for (int i = 0; i < 50 && (now = run.stty_now()) != before; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(now, before) << "a stopped program leaves the terminal as it found it";
  EXPECT_TRUE(run.cursor().visible);
  run.signal_program(SIGCONT);
  for (int i = 0; i < 50 && (now = run.stty_now()) == before; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(now, before) << "raw mode again after continuing";
  run.type("1");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.guess_prompt)) << run.capture().dump();
  run.type("666");
  run.press("Enter");
  ASSERT_EQ(run.wait_for_exit().value_or(-1), 0);
  EXPECT_EQ(run.stty_after(), before);
}

TEST(TerminalE2E, LogoIsPacedOnTheAlternateScreenAndTheEndLeavesAClearedScreen) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  const auto start = std::chrono::steady_clock::now();
  bool seen_alternate = false;
  std::optional<int> status;
  while (!(status = run.wait_for_exit(50ms)) && std::chrono::steady_clock::now() - start < 20s)
    seen_alternate = seen_alternate || run.alternate_screen();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(seen_alternate) << "the picture is drawn on the alternate screen";
  EXPECT_GE(took, 2500ms) << "palette and picture are paced to be seen (about three seconds)";
  EXPECT_FALSE(run.alternate_screen());
  const Screen s = run.capture();
  for (const ScreenRow& r : s.rows) EXPECT_EQ(r.text, "") << s.dump();
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.col, 1);
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalE2E, FatalErrorEndHandsBackBelowTheReport) {
  RunOptions o;
  o.env.emplace_back("GUESS_DRIVE_A", "/nonexistent/guess-drive");
  TmuxRun run(GUESS_A, o);
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  ASSERT_TRUE(run.wait_for_text("Hit any key to return to system")) << run.capture().dump();
  EXPECT_TRUE(run.wait_for_text("Disk not ready in module " + TEXTS_A.module_name + " at address "))
      << run.capture().dump();
  std::this_thread::sleep_for(700ms);
  run.type("x");
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 1) << "a failure is no success for the shell";
  EXPECT_EQ(run.stty_after(), run.stty_before());
  const Screen s = run.capture();
  int hit_row = 0, last_text_row = 0;
  for (int r = 1; r <= 25; ++r) {
    if (s.row(r).text.starts_with("Hit any key to return to system")) hit_row = r;  // written over the old row
    if (!s.row(r).text.empty()) last_text_row = r;
  }
  ASSERT_GT(hit_row, 0) << s.dump();
  // The farewell rows below the report stay: the shell goes on below them.
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.row, std::max(hit_row + 1, last_text_row + 1)) << s.dump();
  EXPECT_EQ(c.col, 1);
}

// From an interactive shell: started in the background, the program stops
// before it touches the terminal; brought to the foreground it runs, and the
// shell gets its settings back at the end.
TEST(TerminalE2E, StartedInTheBackgroundLeavesTheTerminalAlone) {
  if (run_command("command -v bash").empty()) GTEST_SKIP() << "no bash";
  TmuxRun run("/bin/bash", with_env({{"HOME", "/nonexistent"}, {"PS1", "> "}}));
  const std::string d = run.dir();
  auto read_file = [](const std::string& path) {
    for (int i = 0; i < 100; ++i) {
      std::ifstream f(path);
      std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!s.empty()) return s;
      std::this_thread::sleep_for(50ms);
    }
    return std::string();
  };
  run.type("stty -g > " + d + "/bg_before; " + GUESS_B + " &");
  run.press("Enter");
  std::this_thread::sleep_for(800ms);
  run.type("jobs -l > " + d + "/jobs; stty -g > " + d + "/bg_mid");
  run.press("Enter");
  const std::string before = read_file(d + "/bg_before");
  ASSERT_FALSE(before.empty());
  EXPECT_NE(read_file(d + "/jobs").find("Stopped"), std::string::npos) << read_file(d + "/jobs");
  EXPECT_EQ(read_file(d + "/bg_mid"), before) << "the terminal is not changed from the background";

  run.type("fg");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text("1.")) << run.capture().dump();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_B.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  std::this_thread::sleep_for(300ms);
  run.type("stty -g > " + d + "/bg_after");
  run.press("Enter");
  EXPECT_EQ(read_file(d + "/bg_after"), before);
}

TEST(TerminalE2E, SignalWhileTheLogoIsDrawnEndsAtOnceOnTheNormalScreen) {
  TmuxRun run(GUESS_A, with_drive());
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!run.alternate_screen() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(run.alternate_screen());
  std::this_thread::sleep_for(300ms);  // within the paced palette load
  const auto sent = std::chrono::steady_clock::now();
  run.signal_program(SIGTERM);
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s) << "the pace notices the signal";
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_FALSE(run.alternate_screen());
  EXPECT_EQ(run.stty_after(), run.stty_before());
  EXPECT_TRUE(run.cursor().visible);
  // A cleared screen from row 1, column 1 on, where the shell reports the signal.
  const Screen s = run.capture();
  EXPECT_TRUE(s.row(1).text.empty() || s.row(1).text == "Terminated") << s.dump();
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(s.row(r).text, "") << s.dump();
}

TEST(TerminalE2E, OutputToAClosedPipeStillHandsTheTerminalBack) {
  // Keys from the terminal, the last screen into a pipe nobody reads.
  const std::string script = std::string(testing::TempDir()) + "/guess_closed_pipe.sh";
  // true ends without reading, so the program's final write meets a pipe with no reader.
  std::ofstream(script) << "#!/bin/sh\n" << shell_quote(GUESS_B) << " | true\n";
  run_command("chmod +x " + shell_quote(script));
  TmuxRun run(script);
  std::this_thread::sleep_for(500ms);
  ASSERT_NE(run.stty_now(), run.stty_before()) << "raw mode while the program runs";
  run.type("3");
  run.press("Enter");
  std::this_thread::sleep_for(300ms);
  run.type("k");
  // Only the fact of an end is checked: the script's status is that of true, the last command in
  // the pipe, and says nothing about the program.
  ASSERT_TRUE(run.wait_for_exit().has_value());
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalE2E, ResizeWhileTheLogoIsDrawnShowsTheNoticeThenThePicture) {
  TmuxRun run(GUESS_A, with_drive(with_env({{"COLORTERM", "truecolor"}})));
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.title));
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_A.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!run.alternate_screen() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(run.alternate_screen());
  run.resize(60, 20);
  ASSERT_TRUE(run.wait_for_text("Please make the window at least 80 x 24 (now 60 x 20).", 2s)) << run.capture().dump();
  run.resize(80, 25);
  bool picture_back = false;
  while (!picture_back && run.alternate_screen() && std::chrono::steady_clock::now() < deadline) {
    const Screen s = run.capture();
    picture_back = s.row(1).text.find("Please make") == std::string::npos && s.row(25).at(80).bg != -1;
  }
  EXPECT_TRUE(picture_back) << "drawn in full again once the window is large enough";
  ASSERT_EQ(run.wait_for_exit().value_or(-1), 0);
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalE2E, AnEndSignalIgnoredByTheStarterStaysIgnored) {
  const std::string script = std::string(testing::TempDir()) + "/guess_nohup.sh";
  // An ignored signal stays ignored across exec, which is how nohup works. Because exec replaces
  // the shell, the signals below reach the program itself and not a shell waiting for it.
  std::ofstream(script) << "#!/bin/sh\ntrap '' HUP\nexec " << shell_quote(GUESS_B) << "\n";
  run_command("chmod +x " + shell_quote(script));
  TmuxRun run(script);
  ASSERT_TRUE(run.wait_for_text("1.")) << run.capture().dump();
  run.signal_program(SIGHUP);
  EXPECT_FALSE(run.wait_for_exit(500ms).has_value()) << "SIGHUP was ignored when the program started";
  // Shows that the program was still alive and that only the ignored signal is left alone: SIGTERM
  // must still end it, with 143.
  run.signal_program(SIGTERM);
  EXPECT_EQ(run.wait_for_exit().value_or(-1), 128 + SIGTERM);
  EXPECT_EQ(run.stty_after(), run.stty_before());
}

TEST(TerminalE2E, KeysFromAPipeDrawOnTheTerminal) {
  const std::string keys = std::string(testing::TempDir()) + "/guess_keys.txt";
  std::ofstream(keys) << "1\n666\n";
  RunOptions o = with_drive();
  o.stdin_file = keys;
  TmuxRun run(GUESS_A, o);
  ASSERT_EQ(run.wait_for_exit().value_or(-1), 0) << run.capture().dump();
  EXPECT_EQ(run.stty_after(), run.stty_before());
  EXPECT_TRUE(run.wait_for_text(TEXTS_A.guess_typed("666"))) << run.capture().dump();
}

TEST(TerminalE2E, WholeGameThroughPipesWritesThePlainLastScreen) {
  const std::string out = std::string(testing::TempDir()) + "/guess_out.txt";
  int status = -1;
  run_command("printf '2\\n\\n3\\n\\n' | " + GUESS_B + " > " + shell_quote(out), &status);
  EXPECT_EQ(status, 0);
  std::ifstream f(out);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no terminal control in a file";
  for (const std::string& row : TEXTS_B.farewell) {
    if (row.empty()) continue;
    EXPECT_NE(text.find(row + "\n"), std::string::npos) << row << " in\n" << text;
  }
  EXPECT_EQ(text.find(" \n"), std::string::npos) << "blanks at row ends dropped";
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(text.ends_with("\n\n")) << "no empty rows at the end";

  // An input that ends ends the program as the regular end does.
  const std::string intro = run_command("printf '' | " + GUESS_A + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(intro.substr(0, intro.find('\n')), TEXTS_A.title);
}

// --- on pseudo-terminals: sessions without a controlling terminal, the
// keys and the display apart, answers late at an end, stops in storms and
// during a stalled write ---

const std::string PROBE = GUESS_END_PROBE;
constexpr std::string_view KEYPAD_OFF = "\x1b[?1l\x1b>";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
constexpr std::string_view QUESTIONS_END = "\x1b[c";  // the device attributes, asked last
// The answers of an xterm to the start's questions.
const std::string ANSWERS = std::string("\x1b]11;rgb:fafa/f0f0/e6e6\x1b\\") + "\x1b]12;rgb:1111/2222/3333\x1b\\" +
                            "\x1bP1$r3 q\x1b\\" + "\x1b[?64;1;22c";

test::PtySetup on_pty(std::vector<std::string> argv) {
  return {std::move(argv),
          {{"TERM", "xterm-256color"}, {"COLORTERM", std::nullopt}, {"GUESS_DRIVE_A", std::string(GUESS_DRIVE_A_DIR)}}};
}

// As a shell with job control runs it.
test::PtySetup as_a_job(test::PtySetup setup) {
  setup.job_control = true;
  return setup;
}

char proc_state(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ok() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  return ok();
}

std::string tail_of(const std::string& s) { return testing::PrintToString(s.substr(s.size() > 300 ? s.size() - 300 : 0)); }

// The menu drawn and its line waiting, the terminal raw.
void at_the_menu(test::PtyProgram& run, const std::string& before) {
  ASSERT_TRUE(run.read_until("3.", 10s)) << tail_of(run.output());
  ASSERT_TRUE(run.read_until(std::string(SHOW_CURSOR), 5s, run.output().find("3."))) << tail_of(run.output());
  ASSERT_TRUE(eventually([&] { return run.settings() != before; })) << "raw mode";
}

// The end gave the terminal back: its settings as at the start, the keypad
// mode left and the cursor shown last.
void expect_handed_back(test::PtyProgram& run, const std::string& before) {
  EXPECT_EQ(run.display_settings(), before) << "the display's terminal";
  EXPECT_EQ(run.settings(), before) << "the keys' terminal";
  const std::string& out = run.output();
  EXPECT_NE(out.find(KEYPAD_OFF, out.rfind("\x1b[?1h")), std::string::npos) << tail_of(out);
  EXPECT_TRUE(out.ends_with(SHOW_CURSOR)) << tail_of(out);
}

// A session without a controlling terminal: the program alone (setsid), or
// under the probe, whose child it is (as su -c runs a command), or with its
// display given by redirection and keys from a pipe. Drawn on, raw, handed
// back, at a regular end and after SIGTERM.
TEST(NoControllingTerminal, DrawnOnAndHandedBack) {
  struct Case {
    const char* name;
    bool under_probe;
    bool piped_keys;  // through the probe
  };
  const Case cases[] = {{"setsid", false, false}, {"su -c", true, false}, {"by redirection", true, true}};
  for (const Case& c : cases) {
    for (const bool by_signal : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (by_signal ? ", SIGTERM" : ", the end"));
      char tmpl[] = "/tmp/guess-session-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      const std::string dir = tmpl;
      test::PtySetup setup = on_pty({c.under_probe ? PROBE : GUESS_B});
      setup.controlling = false;
      if (c.under_probe) {
        setup.env.push_back({"GUESS_PROBE_EXEC", GUESS_B});
        setup.env.push_back({"GUESS_PROBE_DIR", dir});
      }
      if (c.piped_keys) {
        // A game that the keys play to its end, or no key and a pipe that stays open.
        setup.env.push_back({"GUESS_PROBE_STDIN", by_signal ? "" : "1\n666\n"});
        if (by_signal) setup.env.push_back({"GUESS_PROBE_STDIN_OPEN", "1"});
      }
      test::PtyProgram run(setup);
      ASSERT_TRUE(run.started());
      const std::string& before = run.settings_before();
      // Keys that play a game at once may end it before the menu is drawn.
      const bool played = c.piped_keys && !by_signal;
      ASSERT_TRUE(run.read_until(played ? TEXTS_B.guess_typed("666") : std::string("3."), 10s))
          << "drawn: " << tail_of(run.output());
      if (!played) {
        ASSERT_TRUE(run.read_until(std::string(SHOW_CURSOR), 5s, run.output().find("3."))) << tail_of(run.output());
        EXPECT_TRUE(eventually([&] { return run.settings() != before; })) << "raw mode";
      }
      pid_t program = run.pid();
      if (c.under_probe) {
        std::ifstream child(dir + "/child");
        child >> program;
      }
      if (by_signal) {
        ASSERT_EQ(kill(program, SIGTERM), 0);
      } else if (!c.piped_keys) {
        run.type("1\r");
        ASSERT_TRUE(run.read_until(TEXTS_B.guess_prompt, 5s)) << tail_of(run.output());
        run.type("666\r");
      }
      const int status = run.finish();
      EXPECT_EQ(status, by_signal ? 128 + SIGTERM : 0);
      expect_handed_back(run, before);
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
}

// Keys from one terminal, the display on another: the display is drawn and
// both are handed back; nothing is written to the keys' terminal, and no
// answer is left in the input of either.
TEST(KeysAndDisplayApart, DrawnAndBothHandedBack) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "the end");
    test::PtySetup setup = on_pty({GUESS_B});
    setup.display_apart = true;
    test::PtyProgram run(setup);
    ASSERT_TRUE(run.started());
    const std::string& before = run.settings_before();
    ASSERT_EQ(run.display_settings(), before);
    ASSERT_TRUE(run.read_until("3.", 10s)) << tail_of(run.output());
    EXPECT_TRUE(eventually([&] { return run.settings() != before; })) << "the keys' terminal raw";
    if (by_signal) {
      kill(run.pid(), SIGTERM);
    } else {
      run.type("1\r");
      ASSERT_TRUE(run.read_until(TEXTS_B.guess_prompt, 5s)) << tail_of(run.output());
      run.type("666\r");
      EXPECT_TRUE(run.read_until("666", 5s)) << "the keys typed on the one are shown on the other";
    }
    EXPECT_EQ(run.finish(), by_signal ? 128 + SIGTERM : 0);
    expect_handed_back(run, before);
    EXPECT_EQ(run.keys_terminal_output(), "") << "nothing for the keys' terminal";
    EXPECT_EQ(run.output().find("\x1b[c"), std::string::npos) << "no question to the display";
  }
}

// An end signal 0.1 s after the start, the terminal's answers 0.6 s after
// it: the answers are read and dropped before the hand-back, and nothing is
// left in the terminal's input for the shell.
TEST(AnswersAtTheEnd, LateAnswersAreNotLeftForTheShell) {
  test::PtySetup setup = on_pty({GUESS_B});
  setup.keep_input = true;
  const auto start = std::chrono::steady_clock::now();
  test::PtyProgram run(setup);
  ASSERT_TRUE(run.started());
  const std::string& before = run.settings_before();
  ASSERT_TRUE(run.read_until(std::string(QUESTIONS_END), 5s)) << "the questions: " << tail_of(run.output());
  std::this_thread::sleep_until(start + 100ms);
  ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
  std::this_thread::sleep_until(start + 600ms);
  run.type(ANSWERS);
  EXPECT_EQ(run.finish(), 128 + SIGTERM);
  EXPECT_EQ(run.settings(), before);
  EXPECT_EQ(run.left_in_input(), "") << "bytes the shell would read";
  EXPECT_EQ(run.output().find("^["), std::string::npos) << "an answer echoed: " << tail_of(run.output());
}

// 200 stops and continues sent as fast as they go, the last a continue: the
// program, a job of a shell, is never left stopped, takes the terminal again
// and plays on, however the two of a pair fall around its look at them.
TEST(StopsInOrder, AStormEndingWithAContinueLeavesTheProgramRunning) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::PtyProgram run(as_a_job(on_pty({GUESS_B})));
    ASSERT_TRUE(run.started());
    const std::string& before = run.settings_before();
    at_the_menu(run, before);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 200; ++i) {
      // The last pair finds it running and waiting.
      if (i == 199) std::this_thread::sleep_for(30ms);
      kill(run.pid(), SIGTSTP);
      if (i % 7 == 0) std::this_thread::sleep_for(200us);
      kill(run.pid(), SIGCONT);
      if (i % 11 == 0) std::this_thread::sleep_for(300us);
      // Unread, the program's redraws fill the terminal: it waits in its
      // writes too, where both of a pair may come before it looks.
    }
    // Settled: running, not stopped, for a while.
    const auto settle_end = std::chrono::steady_clock::now() + 5s;
    auto running_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < settle_end &&
           std::chrono::steady_clock::now() - running_since < 300ms) {
      run.read_some(5ms);
      if (proc_state(run.pid()) == 'T') running_since = std::chrono::steady_clock::now();
    }
    ASSERT_NE(proc_state(run.pid()), 'T') << "left stopped after the last continue";
    EXPECT_TRUE(eventually([&] { return run.settings() != before; })) << "raw mode again";
    const std::size_t from = run.output().size();
    run.type("3\r");
    EXPECT_TRUE(run.read_until(TEXTS_B.farewell_end, 5s, from)) << "still playing: " << tail_of(run.output());
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.finish(), 128 + SIGTERM);
    EXPECT_EQ(run.settings(), before);
  }
}

// The echo of a key waits on a display that has stopped taking bytes: a
// stop hands the terminal back within 100 ms all the same and stops; once
// continued with the display taking bytes again, the game goes on. As a job
// of a shell, and leading a session of its own with no shell above it
// (where the kernel would discard a plain SIGTSTP).
class StopDuringAStalledWrite : public testing::TestWithParam<bool> {};

TEST_P(StopDuringAStalledWrite, HandsBackAtOnce) {
  test::PtySetup setup = on_pty({GUESS_B});
  setup.job_control = GetParam();
  test::PtyProgram run(setup);
  ASSERT_TRUE(run.started());
  const std::string& before = run.settings_before();
  at_the_menu(run, before);
  if (HasFatalFailure()) return;
  run.type("1\r");
  ASSERT_TRUE(run.read_until(TEXTS_B.guess_prompt, 5s)) << tail_of(run.output());
  run.read_until_quiet(200ms, 2s);
  ASSERT_TRUE(run.stop_output());
  run.type("5");
  std::this_thread::sleep_for(200ms);  // read, and its echo waiting in the write
  ASSERT_NE(run.settings(), before);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(run.pid(), SIGTSTP), 0);
  const bool handed_back = eventually([&] { return run.settings() == before && proc_state(run.pid()) == 'T'; }, 2s);
  const auto took = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(handed_back) << "state " << proc_state(run.pid());
  std::printf("# figure: a stop during a stalled write handed back and stopped in %.1f ms\n",
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_LT(took, GUESS_SANITIZED ? 150ms : 100ms);
  ASSERT_TRUE(run.resume_output());
  kill(run.pid(), SIGCONT);
  EXPECT_TRUE(eventually([&] { return run.settings() != before; })) << "raw mode again";
  const std::size_t from = run.output().size();
  run.type("0\r");
  // A hint on 50, or the win when 50 was the number.
  const auto answered = [&] {
    run.read_some(20ms);
    const std::string_view shown = std::string_view(run.output()).substr(from);
    return shown.find("50") != std::string_view::npos || shown.find(TEXTS_B.win_prefix) != std::string_view::npos;
  };
  EXPECT_TRUE(eventually(answered, 5s)) << "the guess goes on: " << tail_of(run.output());
  kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.finish(), 128 + SIGTERM);
  EXPECT_EQ(run.settings(), before);
}

INSTANTIATE_TEST_SUITE_P(StopsInOrder, StopDuringAStalledWrite, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "AJob" : "NoShellAbove"; });

}  // namespace
}  // namespace guess::e2e
