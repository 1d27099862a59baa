// Games played on the headless console at noon, when the first game draws 56.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/every_edition.h"
#include "support/program_run.h"

namespace guess {
namespace {

using rows::hint_row;
using rows::menu_rows;
using rows::record_row;
using rows::text;
using rows::trimmed;
using rows::win_row;
using testing::expect_screen;
using testing::run_with_keys;
using testing::secret_of_game_at_noon;

int width(std::string_view v) { return static_cast<int>(v.size()); }

// The rows given, then the menu below them (a game that set no record).
std::vector<std::string> then_menu(std::vector<std::string> r, const Edition& e) {
  for (std::string& line : menu_rows(e)) r.push_back(std::move(line));
  return r;
}

TEST(Game, FirstGameAtNoonDraws56) { EXPECT_EQ(secret_of_game_at_noon(1), 56.0f); }

TEST(Game, HintsOutOfRangeEmptyAndNonWholeGuessesThenWinAndRecord) {
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    const MessageTable& m = e.messages;
    SCOPED_TRACE(std::string(e.module_name));
    const std::string prompt = text(m.guess_prompt);
    struct Step {
      std::string keys;  // typed from the start of the program
      std::vector<std::string> rows;
      int cursor_row, cursor_col;
    };
    const Step steps[] = {
        // The menu clears the screen before the first prompt.
        {"1\r", {prompt}, 1, width(prompt) + 1},
        {"1\r60\r", {hint_row(e, m.hint_lower, "60"), prompt}, 2, width(prompt) + 1},
        {"1\r60\r50\r", {hint_row(e, m.hint_higher, "50"), prompt}, 2, width(prompt) + 1},
        // Out of range and the empty line (the number 0): a cleared screen, no word.
        {"1\r60\r50\r101\r", {prompt}, 1, width(prompt) + 1},
        {"1\r60\r50\r101\r\r", {prompt}, 1, width(prompt) + 1},
        {"1\r60\r50\r101\r\r55.5\r", {hint_row(e, m.hint_higher, "55.5"), prompt}, 2, width(prompt) + 1},
        // Six tries, all counted; the name is asked right below the win line.
        {"1\r60\r50\r101\r\r55.5\r56\r",
         {hint_row(e, m.hint_higher, "55.5"), prompt + "56", "", win_row(e, 56, 6), text(m.name_prompt)},
         5,
         width(m.name_prompt) + 1},
        // After the name the menu stands on a cleared screen.
        {"1\r60\r50\r101\r\r55.5\r56\rPelaaja\r", menu_rows(e), 6, width(m.menu_prompt) + 1},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.keys);
      const auto run = run_with_keys(e, step.keys);
      ASSERT_TRUE(run->ran_out_of_keys());
      expect_screen(*run, step.rows);
      EXPECT_EQ(run->cursor_row(), step.cursor_row);
      EXPECT_EQ(run->cursor_col(), step.cursor_col);
    }
  }
}

TEST(Game, OutOfRangeGuessesCountAsTries) {
  // 0, -5, 0.5, 100.5 and 101 clear the screen silently and count; so does the
  // empty line. Three of them and the right guess make four tries.
  const char* out_of_range[] = {"0", "-5", "0.5", "100.5", "101", ""};
  for (const Edition* e : ALL_EDITIONS) {
    const MessageTable& m = e->messages;
    for (const char* bad : out_of_range) {
      SCOPED_TRACE(std::string(e->module_name) + " " + bad);
      const std::string keys = std::string("1\r") + bad + "\r" + bad + "\r" + bad + "\r56\r";
      const auto run = run_with_keys(*e, keys);
      expect_screen(*run, {text(m.guess_prompt) + "56", "", win_row(*e, 56, 4), text(m.name_prompt)});
    }
  }
}

TEST(Game, LineThatIsNoNumberIsAskedAgainAndDoesNotCount) {
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const MessageTable& m = e->messages;
    const auto run = run_with_keys(*e, "1\rabc\r56\r");
    ASSERT_TRUE(run->ran_out_of_keys());
    expect_screen(*run, {text(m.guess_prompt) + "abc", "", "Redo from start", text(m.guess_prompt) + "56", "",
                         win_row(*e, 56, 1), text(m.name_prompt)});
  }
}

TEST(Game, ThousandTriesSetNoRecordWhileNobodyHoldsOne) {
  // best_tries starts at 1000, so a first game of 999 tries is a record and
  // one of 1000 tries is not: the menu follows below the win line and the
  // best-result screen still has nobody on the list.
  std::string misses;
  for (int i = 0; i < 998; ++i) misses += "0\r";
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const MessageTable& m = e->messages;
    {
      const auto run = run_with_keys(*e, "1\r" + misses + "56\rPelaaja\r2\r");
      EXPECT_EQ(run->row(4), trimmed(record_row(*e, 999, "Pelaaja")));
    }
    const auto run = run_with_keys(*e, "1\r" + misses + "0\r56\r");
    expect_screen(*run, then_menu({text(m.guess_prompt) + "56", "", win_row(*e, 56, 1000)}, *e));
    const auto later = run_with_keys(*e, "1\r" + misses + "0\r56\r2\r");
    EXPECT_EQ(later->row(2), m.no_record);
  }
}

TEST(Game, AnEqualResultSetsNoRecordAndTheMenuFollowsBelowTheWinLine) {
  // The second game of a run at noon is seeded anew, but the generator's low
  // byte has moved on: it draws 47.
  ASSERT_EQ(secret_of_game_at_noon(2), 47.0f);
  // First game: 2 tries and a record. Second game: again 2 tries.
  const std::string two_games = "1\r50\r56\rPelaaja\r1\r50\r47\r";
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    const MessageTable& m = e.messages;
    SCOPED_TRACE(std::string(e.module_name));
    const auto run = run_with_keys(e, two_games);
    ASSERT_TRUE(run->ran_out_of_keys());
    expect_screen(*run, then_menu({hint_row(e, m.hint_lower, "50"), text(m.guess_prompt) + "47", "", win_row(e, 47, 2)}, e));
    EXPECT_EQ(run->cursor_row(), 10);
    EXPECT_EQ(run->cursor_col(), width(m.menu_prompt) + 1);

    // The record of the first game still stands.
    const auto later = run_with_keys(e, two_games + "2\r");
    EXPECT_EQ(later->row(4), trimmed(record_row(e, 2, "Pelaaja")));
  }
}

TEST(Game, QuitGuessEndsTheProgramAtOnce) {
  // 666 as the first guess and later in a game; the keys behind it are never read.
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const std::string prompt = text(e->messages.guess_prompt);
    {
      const auto run = run_with_keys(*e, "1\r666\r3\r");
      EXPECT_FALSE(run->ran_out_of_keys());
      EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
      EXPECT_EQ(run->end.exit_code, 0);
      EXPECT_EQ(run->host.keys_left(), 2u);
      expect_screen(*run, {prompt + "666"});
      EXPECT_EQ(run->cursor_row(), 2);
      EXPECT_EQ(run->cursor_col(), 1);
    }
    {
      const auto run = run_with_keys(*e, "1\r60\r666\r");
      EXPECT_FALSE(run->ran_out_of_keys());
      EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
      EXPECT_EQ(run->row(2), prompt + "666");
      EXPECT_EQ(run->row(3), "");
      EXPECT_EQ(run->cursor_row(), 3);
      EXPECT_EQ(run->cursor_col(), 1);
    }
  }
}

TEST(Game, BoundsAreAcceptedGuesses) {
  // 1 and 100 get hints (56 lies between them), unlike 0 and 101.
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto low = run_with_keys(*e, "1\r1\r");
    EXPECT_EQ(low->row(1), trimmed(hint_row(*e, e->messages.hint_higher, "1")));
    const auto high = run_with_keys(*e, "1\r100\r");
    EXPECT_EQ(high->row(1), trimmed(hint_row(*e, e->messages.hint_lower, "100")));
  }
}

TEST(Game, EmptyNameStillSetsTheRecord) {
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto run = run_with_keys(*e, "1\r50\r56\r\r2\r");
    EXPECT_EQ(run->row(2), e->messages.record_heading);
    EXPECT_EQ(run->row(4), trimmed(record_row(*e, 2, "")));
  }
}

}  // namespace
}  // namespace guess
