// What the terminal's entry ($TERM) makes of a run: a terminal that cannot
// position the cursor is refused before it is touched, one without colours
// gets the game in its own colours, and a name without an entry (or no TERM
// at all) gets what an xterm gets.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/every_edition.h"
#include "support/pty_program.h"

namespace guess::e2e {
namespace {

using namespace std::chrono_literals;
using test::PtyProgram;

const std::string BIN = GUESS_BIN_DIR;
// What guess_b and the program that draws the logo show, from their records.
const ShownTexts TEXTS_B("guess_b");
const ListedEdition& LOGO_EDITION = first_edition_that([](const Edition& e) { return e.shows_logo; });
const ShownTexts LOGO_TEXTS(*LOGO_EDITION.edition);

// A terminal that says what it is only in TERM (none: TERM unset).
test::PtySetup on_terminal(const std::string& program, std::optional<std::string> term) {
  return {{BIN + "/" + program}, {{"TERM", std::move(term)}, {"COLORTERM", std::nullopt}}};
}

// Every SGR parameter the bytes hold.
std::set<int> sgr_parameters(std::string_view out) {
  std::set<int> found;
  for (std::size_t i = out.find("\x1b["); i != std::string_view::npos; i = out.find("\x1b[", i + 2)) {
    std::size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j >= out.size() || out[j] != 'm') continue;
    int value = 0;
    for (std::size_t k = i + 2; k <= j; ++k) {
      if (out[k] == ';' || out[k] == 'm') {
        found.insert(value);
        value = 0;
      } else {
        value = value * 10 + (out[k] - '0');
      }
    }
  }
  return found;
}

// The first screen, down to the menu's prompt with its cursor.
bool read_menu(PtyProgram& run) { return run.read_until("3.") && run.read_until("\x1b[4 q"); }

// The one line, the status, and nothing sent that a terminal would act on:
// the terminal is refused before the program takes it.
TEST(TerminalKinds, ATerminalThatCannotPositionTheCursorIsRefused) {
  for (const ListedEdition& e : LISTED_EDITIONS) {
    const std::string program(e.program);
    PtyProgram run(on_terminal(program, "dumb"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.finish(), 1) << program;
    // The terminal's own line discipline still turns the line feed into CR LF.
    EXPECT_EQ(run.output(), std::string(program) +
                                ": the terminal 'dumb' cannot position the cursor; the game needs a terminal that can\r\n");
  }
}

// With standard output no terminal, TERM says nothing: the last screen as plain text.
TEST(TerminalKinds, ThePlainTextOfAPipeIsTheSameForEveryTerminal) {
  const auto run = [](const std::string& term) {
    const std::string command = "printf '2\\n\\n3\\n\\n' | TERM=" + term + " " + BIN + "/guess_b";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return std::make_pair(-1, out);
    std::array<char, 4096> buf;
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    const int status = pclose(p);
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
  };
  const auto [xterm_status, xterm_text] = run("xterm-256color");
  const auto [dumb_status, dumb_text] = run("dumb");
  EXPECT_EQ(xterm_status, 0);
  EXPECT_EQ(dumb_status, 0);
  EXPECT_NE(xterm_text.find(TEXTS_B.farewell_end), std::string::npos) << xterm_text;
  EXPECT_EQ(dumb_text, xterm_text);
}

// A VT100: no colour at all; the blinking name blinks and the key line's
// bars are in reverse video, as the entry names both.
TEST(TerminalKinds, ATerminalWithoutColoursGetsTheGameInItsOwnColours) {
  PtyProgram run(on_terminal("guess_b", "vt100"));
  ASSERT_TRUE(read_menu(run)) << testing::PrintToString(run.output());
  run.type("\x14");  // Ctrl+T: the key line
  ASSERT_TRUE(run.read_until("\x1b[0;7m")) << "the key line's bars reversed: " << testing::PrintToString(run.output());
  run.type("3\r");
  ASSERT_TRUE(run.read_until(TEXTS_B.farewell_end)) << testing::PrintToString(run.output());
  ASSERT_TRUE(run.read_until("\x1b[0;5m")) << "the name blinks: " << testing::PrintToString(run.output());
  std::this_thread::sleep_for(800ms);  // past the pause that drops typed-ahead keys
  run.type(" ");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(sgr_parameters(run.output()), (std::set<int>{0, 5, 7}))
      << "reset, blink and reverse alone: " << testing::PrintToString(run.output());
  EXPECT_NE(run.output().find(TEXTS_B.title), std::string::npos);
}

// The logo on a VT100: the picture cannot be shown, the graphics mode's
// text is, and nothing asks the terminal what it can do.
TEST(TerminalKinds, ATerminalWithoutColoursGetsTheLogosTextAlone) {
  PtyProgram run(on_terminal(std::string(LOGO_EDITION.program), "vt100"));
  ASSERT_TRUE(read_menu(run)) << testing::PrintToString(run.output());
  run.type("3\r");
  ASSERT_TRUE(run.read_until(LOGO_TEXTS.farewell_end)) << testing::PrintToString(run.output());
  std::this_thread::sleep_for(800ms);  // past the pause that drops typed-ahead keys
  const std::size_t farewell = run.output().size();
  run.type(" ");
  EXPECT_EQ(run.finish(std::chrono::seconds(15)), 0);
  const std::string logo = run.output().substr(farewell);
  EXPECT_NE(logo.find(LOGO_TEXTS.logo_palette_wait), std::string::npos) << testing::PrintToString(logo);
  EXPECT_TRUE(sgr_parameters(run.output()) == std::set<int>{0} || sgr_parameters(run.output()) == (std::set<int>{0, 5}))
      << testing::PrintToString(run.output());
  for (std::string_view question : {"\x1b_", "\x1bP", "\x1b]", "\x1b[c"})
    EXPECT_EQ(logo.find(question), std::string::npos) << testing::PrintToString(std::string(question)) << " in "
                                                       << testing::PrintToString(logo);
}

// No entry to go by: the sixteen colours of an xterm, the same bytes for a
// name this host has no entry for and for no TERM at all.
TEST(TerminalKinds, ANameWithoutAnEntryAndNoTermGetTheGameAsAnXterm) {
  std::vector<std::string> menus;
  for (const std::optional<std::string>& term : {std::optional<std::string>("xterm-guess-no-such-entry"),
                                                  std::optional<std::string>()}) {
    PtyProgram run(on_terminal("guess_b", term));
    ASSERT_TRUE(read_menu(run)) << term.value_or("(unset)") << ": " << testing::PrintToString(run.output());
    const std::set<int> sgr = sgr_parameters(run.output());
    EXPECT_TRUE(sgr.count(32) == 1 && sgr.count(40) == 1) << "green on black: " << testing::PrintToString(run.output());
    menus.push_back(run.output());
  }
  EXPECT_EQ(menus[0], menus[1]);
}

}  // namespace
}  // namespace guess::e2e
