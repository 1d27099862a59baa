// Each program played from its first screen to its end in a real terminal:
// a game found by halving the range with the hints, the record and its name,
// the best-result screen, and the farewell screen with the blinking name.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

// What a program shows, as the terminal shows it (UTF-8), from its record.
struct PlayTexts {
  explicit PlayTexts(const ListedEdition& listed);

  std::string program;
  const Edition* edition;
  int prompt_row;  // the menu prompt of the first screen
  std::string title;
  std::string guess_prompt;  // as shown, blanks at the end dropped
  std::string hint_lower;
  std::string hint_higher;
  std::string win_prefix;
  std::string win_suffix;
  std::string name_prompt;
  std::string menu_heading;
  std::string record_heading;
  std::string farewell_line;  // row 1 with the name "Pelaaja"
  std::string farewell_row;   // the row of the blinking name
  int name_col, name_length;
  std::string first_rule, last_rule;
  int last_credit_row;  // the farewell's last row that is not empty
  std::string last_credit;
  // The farewell screen is left standing at the end: the screen is not
  // cleared after the key, and no logo takes the terminal to graphics and back.
  bool farewell_stays;
};

PlayTexts::PlayTexts(const ListedEdition& listed)
    : program(listed.program), edition(listed.edition) {
  using rows::trimmed;
  using rows::utf8;
  const Edition& e = *edition;
  const MessageTable& m = e.messages;
  prompt_row = static_cast<int>(rows::first_screen_rows(e).size());
  title = utf8(m.title);
  guess_prompt = trimmed(utf8(m.guess_prompt));
  hint_lower = utf8(m.hint_lower);
  hint_higher = utf8(m.hint_higher);
  win_prefix = utf8(m.win_prefix);
  win_suffix = utf8(m.win_suffix);
  name_prompt = utf8(m.name_prompt);
  menu_heading = utf8(m.menu_heading);
  record_heading = utf8(m.record_heading);
  const std::vector<std::string> farewell = rows::farewell_rows(e, "Pelaaja");
  farewell_line = trimmed(utf8(farewell.front()));
  farewell_row = trimmed(utf8(farewell.at(static_cast<std::size_t>(e.highlight_row - 1))));
  name_col = e.highlight_col;
  name_length = static_cast<int>(m.highlight_text.size());
  first_rule = utf8(m.rules_lines.front());
  last_rule = utf8(m.rules_lines.back());
  last_credit_row = static_cast<int>(farewell.size());
  while (last_credit_row > 1 && trimmed(farewell.at(static_cast<std::size_t>(last_credit_row - 1))).empty())
    --last_credit_row;
  last_credit = trimmed(utf8(farewell.at(static_cast<std::size_t>(last_credit_row - 1))));
  farewell_stays = !e.clear_at_end && !e.shows_logo;
}

std::vector<PlayTexts> every_program() {
  std::vector<PlayTexts> all;
  for (const ListedEdition& e : LISTED_EDITIONS) all.emplace_back(e);
  return all;
}

void PrintTo(const PlayTexts& t, std::ostream* os) { *os << t.program; }

std::string program_path(const std::string& name) { return std::string(GUESS_BIN_DIR) + "/" + name; }

// Polls the screen until `ok` holds; fails the test with the last screen on timeout.
Screen wait_for_screen(TmuxRun& run, const std::function<bool(const Screen&)>& ok, const std::string& what) {
  return run.wait_for_screen(ok, std::chrono::seconds(10), what.c_str());
}

// The number of characters of a UTF-8 text.
int glyphs(const std::string& s) {
  int n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// " 5" for 5: the list format's sign position; the blank behind follows in the texts.
std::string number(int n) { return " " + std::to_string(n) + " "; }

void expect_colour(const ScreenRow& row, int from, int to, int pc_colour, bool blink) {
  for (int c = from; c <= to; ++c) {
    EXPECT_TRUE(has_pc_foreground(row.at(c), pc_colour)) << "column " << c << " of \"" << row.text << "\"";
    EXPECT_EQ(row.at(c).blink, blink) << "column " << c << " of \"" << row.text << "\"";
  }
}

class PlayThrough : public ::testing::TestWithParam<PlayTexts> {};

TEST_P(PlayThrough, FromFirstScreenToTheEnd) {
  const PlayTexts& t = GetParam();
  RunOptions options;
  options.env = {{"GUESS_DRIVE_A", GUESS_DRIVE_A_DIR}};
  TmuxRun run(program_path(t.program), options);
  const std::string before = run.stty_before();

  // The first screen: title, rules, menu, and the prompt "-" waiting.
  ASSERT_TRUE(run.wait_for_text(t.title)) << run.capture().dump();
  Screen screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(t.prompt_row).text == "-"; }, "the menu prompt");
  EXPECT_EQ(screen.row(1).text, t.title);
  EXPECT_EQ(screen.row(2).text, "");
  EXPECT_EQ(screen.row(4).text, t.first_rule);
  EXPECT_EQ(screen.row(t.prompt_row - 6).text, t.last_rule);
  EXPECT_EQ(screen.row(t.prompt_row - 5).text, "");
  EXPECT_EQ(screen.row(t.prompt_row - 4).text, t.menu_heading);
  expect_colour(screen.row(1), 1, glyphs(t.title), 2, false);

  // A game: halve the range with the hints until the number is found.
  run.type("1");
  run.press("Enter");
  wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.guess_prompt; }, "the first guess prompt");
  int low = 1, high = 100, tries = 0, prompt_row = 1, secret = 0;
  for (;;) {
    ASSERT_LE(low, high);
    ASSERT_LT(tries, 7);
    const int guess = (low + high) / 2;
    const std::string typed = t.guess_prompt + " " + std::to_string(guess);
    run.type(std::to_string(guess));
    wait_for_screen(run, [&](const Screen& s) { return s.row(prompt_row).text == typed; }, "the typed guess");
    run.press("Enter");
    ++tries;
    // Either a hint on a cleared screen with the prompt below it, or the win
    // line two rows below the guess.
    screen = wait_for_screen(
        run,
        [&](const Screen& s) {
          return s.row(prompt_row + 2).text.find(t.win_prefix) != std::string::npos ||
                 (s.row(2).text == t.guess_prompt && s.row(prompt_row).text != typed);
        },
        "the answer to " + std::to_string(guess));
    if (screen.row(2).text == t.guess_prompt && screen.row(prompt_row).text != typed) {
      // The row ends with the guess in list format where the edition shows it.
      const std::string hint = screen.row(1).text;
      const std::string shown = t.edition->hint_shows_guess ? " " + std::to_string(guess) : "";
      if (starts_with(hint, t.hint_lower)) {
        EXPECT_EQ(hint, t.hint_lower + shown);
        high = guess - 1;
      } else {
        EXPECT_EQ(hint, t.hint_higher + shown);
        low = guess + 1;
      }
      prompt_row = 2;
      continue;
    }
    secret = guess;
    break;
  }
  std::string win = (t.edition->win_shows_secret ? number(secret) : "") + t.win_prefix + number(tries) + t.win_suffix;
  EXPECT_EQ(screen.row(prompt_row + 1).text, "");
  EXPECT_EQ(screen.row(prompt_row + 2).text, win);

  // The first win of a run is a record: the name, then the menu on a cleared screen.
  screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(prompt_row + 3).text == t.name_prompt; }, "the name prompt");
  run.type("Pelaaja");
  run.press("Enter");
  screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(2).text == t.menu_heading && s.row(6).text == "-"; },
      "the menu on a cleared screen");
  EXPECT_EQ(screen.row(1).text, "");

  // The best result, with the name over the full stops; any key goes back.
  run.type("2");
  run.press("Enter");
  screen = wait_for_screen(run, [&](const Screen& s) { return s.row(2).text == t.record_heading; }, "the best result");
  EXPECT_EQ(screen.row(4).text, rows::trimmed(rows::utf8(rows::record_row(*t.edition, tries, "Pelaaja"))));
  run.type("x");
  wait_for_screen(run, [&](const Screen& s) { return s.row(2).text == t.menu_heading && s.row(6).text == "-"; },
                  "the menu after the best result");

  // The farewell screen: the name blinks in red in its gap, all else is green.
  run.type("3");
  run.press("Enter");
  screen = wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.farewell_line; }, "the farewell");
  const int name_row = t.edition->highlight_row;
  screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(name_row).text == t.farewell_row; }, "the blinking name");
  EXPECT_EQ(screen.row(t.last_credit_row).text, t.last_credit);
  const ScreenRow& row = screen.row(name_row);
  expect_colour(row, t.name_col, t.name_col + t.name_length - 1, 4, true);
  expect_colour(row, 1, t.name_col - 1, 2, false);
  expect_colour(row, t.name_col + t.name_length, glyphs(t.farewell_row), 2, false);

  run.type("k");
  if (t.edition->shows_logo) {
    // The logo picture is drawn in the graphics mode, on the alternate screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!run.alternate_screen() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(run.alternate_screen()) << "no logo shown";
  }
  const auto status = run.wait_for_exit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), before);
  screen = run.capture();
  if (t.farewell_stays) {
    // The name still blinking.
    EXPECT_EQ(screen.row(name_row).text, t.farewell_row);
    expect_colour(screen.row(name_row), t.name_col, t.name_col + t.name_length - 1, 4, true);
  } else {
    // The logo's graphics mode is left for an empty text screen, or the
    // screen is cleared after the key.
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(screen.row(r).text, "") << "row " << r << "\n" << screen.dump();
  }
}

TEST_P(PlayThrough, QuitGuessEndsAtOnceWithTheGuessLeftOnTheScreen) {
  const PlayTexts& t = GetParam();
  TmuxRun run(program_path(t.program));
  const std::string before = run.stty_before();
  wait_for_screen(run, [&](const Screen& s) { return s.row(t.prompt_row).text == "-"; }, "the menu prompt");
  run.type("1");
  run.press("Enter");
  wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.guess_prompt; }, "the guess prompt");
  run.type("666");
  run.press("Enter");
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), before);
  const Screen screen = run.capture();
  EXPECT_EQ(screen.row(1).text, t.guess_prompt + " 666");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(screen.row(r).text, "") << "row " << r;
  // The shell goes on at the start of the next row.
  const TmuxRun::Cursor cursor = run.cursor();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.col, 1);
  EXPECT_TRUE(cursor.visible);
}

INSTANTIATE_TEST_SUITE_P(Editions, PlayThrough, ::testing::ValuesIn(every_program()),
                         [](const ::testing::TestParamInfo<PlayTexts>& info) { return info.param.program; });

}  // namespace
}  // namespace guess::e2e
