// Window sizes in a real terminal: a window below 80 x 24 shows a one-line
// request for a larger one while the game goes on underneath; 80 x 24 shows
// rows 1 to 24; a larger window shows the screen at its top left; and after
// any run of resizes the screen comes back exactly as it was, colours included.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

const std::string GUESS_B = std::string(GUESS_BIN_DIR) + "/guess_b";
const ShownTexts TEXTS_B("guess_b");  // what it shows, from its record
constexpr int MENU_PROMPT_ROW = 18;

std::string notice_for(int cols, int rows) {
  const std::string s =
      "Please make the window at least 80 x 24 (now " + std::to_string(cols) + " x " + std::to_string(rows) + ").";
  return s.substr(0, static_cast<std::size_t>(cols));
}

// The foreground of a blank does not show: only its background and blink do.
bool same_cell(const ScreenCell& a, const ScreenCell& b) {
  return a.glyph == b.glyph && (a.glyph == " " || (a.fg == b.fg && a.bold == b.bold)) && a.bg == b.bg &&
         a.blink == b.blink;
}

// Where two screens differ in rows 1..rows, columns 1..cols; empty when they agree.
std::string differences(const Screen& got, const Screen& want, int rows, int cols) {
  std::string d;
  int shown = 0;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      const ScreenCell &g = got.row(r).at(c), &w = want.row(r).at(c);
      if (same_cell(g, w)) continue;
      if (++shown <= 5)
        d += "row " + std::to_string(r) + " col " + std::to_string(c) + ": \"" + g.glyph + "\" fg " +
             std::to_string(g.fg) + " bg " + std::to_string(g.bg) + (g.blink ? " blink" : "") + ", want \"" +
             w.glyph + "\" fg " + std::to_string(w.fg) + " bg " + std::to_string(w.bg) + (w.blink ? " blink" : "") +
             "\n";
    }
  return d;
}

Screen wait_for_screen(TmuxRun& run, const std::function<bool(const Screen&)>& ok) {
  return run.wait_for_screen(ok, 5s);
}

// The notice alone on a window of that size.
bool shows_notice(const Screen& s, int cols, int rows) {
  if (static_cast<int>(s.rows.size()) != rows || s.row(1).text != notice_for(cols, rows)) return false;
  for (int r = 2; r <= rows; ++r)
    if (!s.row(r).text.empty()) return false;
  return true;
}

struct Start {
  Screen screen;
  TmuxRun::Cursor cursor;
};

// The first screen of the Swedish program at 80 x 25, waiting at the menu prompt.
Start first_screen(TmuxRun& run) {
  wait_for_screen(run, [](const Screen& s) { return s.row(MENU_PROMPT_ROW).text == "-"; });
  return {run.wait_until_still(), run.cursor()};
}

// Resizes back to 80 x 25 and expects the screen and cursor of the start.
void expect_back_as_before(TmuxRun& run, const Start& start) {
  run.resize(80, 25);
  auto cursor_as_before = [&] {
    const TmuxRun::Cursor c = run.cursor();
    return c.row == start.cursor.row && c.col == start.cursor.col && c.visible == start.cursor.visible;
  };
  wait_for_screen(run, [&](const Screen& now) {
    return differences(now, start.screen, 25, 80).empty() && cursor_as_before();
  });
  // The program may still be catching up with earlier sizes: judge the screen once it rests.
  const Screen s = run.wait_until_still();
  EXPECT_EQ(differences(s, start.screen, 25, 80), "") << s.dump();
  EXPECT_EQ(s.rows.size(), 25u);
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_EQ(c.row, start.cursor.row);
  EXPECT_EQ(c.col, start.cursor.col);
  EXPECT_EQ(c.visible, start.cursor.visible);
}

enum class Shows { notice, first_24_rows, top_left };

struct ResizeCase {
  const char* name;
  int cols, rows;
  Shows shows;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.cols << " x " << c.rows; }

class WindowSize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(WindowSize, ShowsWhatFitsAndComesBackAsBefore) {
  const ResizeCase& k = GetParam();
  TmuxRun run(GUESS_B);
  const Start start = first_screen(run);
  ASSERT_EQ(start.screen.row(MENU_PROMPT_ROW).text, "-") << start.screen.dump();
  ASSERT_TRUE(start.cursor.visible);

  run.resize(k.cols, k.rows);
  // The terminal itself has that size (tmux would clamp a size it refuses).
  EXPECT_EQ(run_command("env -u TMUX tmux -f /dev/null -L " + run.socket() +
                        " display-message -p '#{pane_width} x #{pane_height}'"),
            std::to_string(k.cols) + " x " + std::to_string(k.rows) + "\n");
  switch (k.shows) {
    case Shows::notice: {
      const Screen s = wait_for_screen(run, [&](const Screen& now) { return shows_notice(now, k.cols, k.rows); });
      EXPECT_TRUE(shows_notice(s, k.cols, k.rows)) << "want \"" << notice_for(k.cols, k.rows) << "\"\n" << s.dump();
      EXPECT_FALSE(run.cursor().visible) << "no cursor over the notice";
      break;
    }
    case Shows::first_24_rows: {
      const Screen s = wait_for_screen(run, [&](const Screen& now) {
        return now.rows.size() == 24u && differences(now, start.screen, 24, 80).empty();
      });
      EXPECT_EQ(s.rows.size(), 24u);
      EXPECT_EQ(differences(s, start.screen, 24, 80), "") << s.dump();
      const TmuxRun::Cursor c = run.cursor();
      EXPECT_EQ(c.row, start.cursor.row);
      EXPECT_EQ(c.col, start.cursor.col);
      EXPECT_TRUE(c.visible);
      break;
    }
    case Shows::top_left: {
      const Screen s = wait_for_screen(run, [&](const Screen& now) {
        return static_cast<int>(now.rows.size()) == k.rows && differences(now, start.screen, 25, 80).empty();
      });
      EXPECT_EQ(static_cast<int>(s.rows.size()), k.rows);
      EXPECT_EQ(differences(s, start.screen, 25, 80), "") << s.dump();
      // Nothing right of column 80 or below row 25.
      for (int r = 1; r <= k.rows; ++r)
        for (int c = r <= 25 ? 81 : 1; c <= k.cols; ++c)
          ASSERT_EQ(s.row(r).at(c).glyph, " ") << "row " << r << " col " << c << "\n" << s.dump();
      const TmuxRun::Cursor c = run.cursor();
      EXPECT_EQ(c.row, start.cursor.row);
      EXPECT_EQ(c.col, start.cursor.col);
      EXPECT_TRUE(c.visible);
      break;
    }
  }
  expect_back_as_before(run, start);
  EXPECT_FALSE(run.wait_for_exit(0ms).has_value()) << "the program is still running";
}

const ResizeCase sizes[] = {
    {"OneColumnTooNarrow", 79, 25, Shows::notice},
    {"TwentyFourRows", 80, 24, Shows::first_24_rows},
    {"OneCell", 1, 1, Shows::notice},
    {"Large", 500, 200, Shows::top_left},
};

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSize, ::testing::ValuesIn(sizes),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

void fifty_quick_resizes(TmuxRun& run) {
  const int steps[][2] = {{79, 25}, {500, 200}, {1, 1}, {80, 24}, {120, 40}, {40, 10}, {81, 26}, {80, 25}, {2, 30}};
  constexpr int step_count = sizeof steps / sizeof steps[0];
  for (int i = 0; i < 49; ++i) run.resize(steps[i % step_count][0], steps[i % step_count][1]);
}

TEST(WindowResizeE2E, FiftyQuickResizesEndOnTheSameScreen) {
  TmuxRun run(GUESS_B);
  const Start start = first_screen(run);
  ASSERT_EQ(start.screen.row(MENU_PROMPT_ROW).text, "-") << start.screen.dump();
  fifty_quick_resizes(run);
  expect_back_as_before(run, start);  // the fiftieth
  // Still the same program, still taking keys.
  run.type("3");
  run.press("Enter");
  EXPECT_TRUE(run.wait_for_text(TEXTS_B.farewell_end)) << run.capture().dump();
}

TEST(WindowResizeE2E, FiftyQuickResizesOnTheFarewellScreenKeepTheBlinkingName) {
  TmuxRun run(GUESS_B);
  first_screen(run);
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS_B.farewell_end)) << run.capture().dump();
  const Start start{run.wait_until_still(), run.cursor()};
  ASSERT_TRUE(start.screen.row(4).at(40).blink) << "the name blinks before the resizes";
  ASSERT_FALSE(start.cursor.visible);
  fifty_quick_resizes(run);
  expect_back_as_before(run, start);
  run.type("k");
  EXPECT_EQ(run.wait_for_exit().value_or(-1), 0) << "the key wait still takes its key";
}

TEST(WindowResizeE2E, KeysAreTakenWhileTheNoticeShows) {
  TmuxRun run(GUESS_B);
  first_screen(run);

  // Under the notice: "2" opens the best-result screen, which waits for a key.
  run.resize(79, 25);
  ASSERT_TRUE(shows_notice(wait_for_screen(run, [](const Screen& now) { return shows_notice(now, 79, 25); }), 79, 25))
      << run.capture().dump();
  run.type("2");
  run.press("Enter");
  run.resize(80, 24);
  Screen s = wait_for_screen(run, [](const Screen& now) { return now.row(2).text == TEXTS_B.no_record; });
  EXPECT_EQ(s.row(2).text, TEXTS_B.no_record) << "the best result, with nobody on the list\n" << s.dump();

  // Under a notice of another size: the key that returns to the menu.
  run.resize(1, 1);
  ASSERT_TRUE(shows_notice(wait_for_screen(run, [](const Screen& now) { return shows_notice(now, 1, 1); }), 1, 1))
      << run.capture().dump();
  run.type("x");
  run.resize(80, 25);
  s = wait_for_screen(run, [](const Screen& now) { return now.row(6).text == "-"; });
  EXPECT_EQ(s.row(2).text, TEXTS_B.menu_heading) << s.dump();
  EXPECT_EQ(s.row(6).text, "-") << "the menu on a cleared screen, waiting";
  for (int r = 7; r <= 25; ++r) EXPECT_EQ(s.row(r).text, "") << s.dump();
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_EQ(c.row, 6);
  EXPECT_EQ(c.col, 2);
  EXPECT_TRUE(c.visible);
}

}  // namespace
}  // namespace guess::e2e
