// Games played on the headless console at noon, when the first game draws 56.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editions/cp437_literal.h"
#include "support/program_run.h"
#include "support/every_edition.h"

namespace guess {
namespace {

using testing::expect_screen;
using testing::run_with_keys;
using testing::operator""_cp437s;
using testing::secret_of_game_at_noon;

struct GameTexts {
  const Edition* edition;
  std::string_view prompt;
  std::string_view after_60;    // row 1 after the guess 60
  std::string_view after_50;    // row 1 after the guess 50
  std::string_view after_55_5;  // row 1 after the guess 55.5
  std::string_view win_in_6;    // the win line after 6 tries on 56
  std::string_view name_prompt;
  std::string_view menu_heading;
};

const GameTexts game_texts[] = {
    {&FINNISH_EDITION, "Syötä jokin luku (1-100): "_cp437, "Luku on pienempi kuin 60 "_cp437,
     "Luku on suurempi kuin 50 "_cp437, "Luku on suurempi kuin 55.5 "_cp437,
     "Arvasit luvun oikein 6 . yrityksellä"_cp437, "Nimesi?:"_cp437, "Mitä haluat tehdä :"_cp437},
    {&SWEDISH_EDITION, "Ge ett tal (1-100): "_cp437, "Talet är mindre än 60 "_cp437, "Talet är större än 50 "_cp437,
     "Talet är större än 55.5 "_cp437, "Du gissade rätt med 6 . försök."_cp437, "Ditt namn?:"_cp437,
     "Vad vill du göra :"_cp437},
    {&SPANISH_EDITION, "Da un numero (1-100): "_cp437, "Numero es chiquito"_cp437, "Numero es grande"_cp437,
     "Numero es grande"_cp437, " 56 verda dero numero!!! ( 6 . por)"_cp437, "Como te llama?:"_cp437,
     "Que quieres hacer :"_cp437},
};

std::string s(std::string_view v) { return std::string(v); }

int width(std::string_view v) { return static_cast<int>(v.size()); }

TEST(Game, FirstGameAtNoonDraws56) { EXPECT_EQ(secret_of_game_at_noon(1), 56.0f); }

TEST(Game, HintsOutOfRangeEmptyAndNonWholeGuessesThenWinAndRecord) {
  for (const GameTexts& g : game_texts) {
    const Edition& e = *g.edition;
    SCOPED_TRACE(std::string(e.module_name));
    const std::string prompt = s(g.prompt);
    struct Step {
      std::string keys;  // typed from the start of the program
      std::vector<std::string> rows;
      int cursor_row, cursor_col;
    };
    const Step steps[] = {
        // The menu clears the screen before the first prompt.
        {"1\r", {prompt}, 1, width(g.prompt) + 1},
        {"1\r60\r", {s(g.after_60), prompt}, 2, width(g.prompt) + 1},
        {"1\r60\r50\r", {s(g.after_50), prompt}, 2, width(g.prompt) + 1},
        // Out of range and the empty line (the number 0): a cleared screen, no word.
        {"1\r60\r50\r101\r", {prompt}, 1, width(g.prompt) + 1},
        {"1\r60\r50\r101\r\r", {prompt}, 1, width(g.prompt) + 1},
        {"1\r60\r50\r101\r\r55.5\r", {s(g.after_55_5), prompt}, 2, width(g.prompt) + 1},
        // Six tries, all counted; the name is asked right below the win line.
        {"1\r60\r50\r101\r\r55.5\r56\r",
         {s(g.after_55_5), prompt + "56", "", s(g.win_in_6), s(g.name_prompt)},
         5,
         width(g.name_prompt) + 1},
        // After the name the menu stands on a cleared screen.
        {"1\r60\r50\r101\r\r55.5\r56\rPelaaja\r",
         {"", s(g.menu_heading), s(e.messages.menu_item_1), s(e.messages.menu_item_2), s(e.messages.menu_item_3),
          "-"},
         6,
         2},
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
  for (const char* bad : out_of_range) {
    SCOPED_TRACE(bad);
    const std::string keys = std::string("1\r") + bad + "\r" + bad + "\r" + bad + "\r56\r";
    const auto run = run_with_keys(FINNISH_EDITION, keys);
    expect_screen(*run, {"Syötä jokin luku (1-100): 56"_cp437s, "", "Arvasit luvun oikein 4 . yrityksellä"_cp437s,
                         "Nimesi?:"});
  }
}

TEST(Game, LineThatIsNoNumberIsAskedAgainAndDoesNotCount) {
  const auto run = run_with_keys(FINNISH_EDITION, "1\rabc\r56\r");
  ASSERT_TRUE(run->ran_out_of_keys());
  expect_screen(*run, {"Syötä jokin luku (1-100): abc"_cp437s, "", "Redo from start", "Syötä jokin luku (1-100): 56"_cp437s,
                       "", "Arvasit luvun oikein 1 . yrityksellä"_cp437s, "Nimesi?:"});
}

TEST(Game, ThousandTriesSetNoRecordWhileNobodyHoldsOne) {
  // best_tries starts at 1000, so a first game of 999 tries is a record and
  // one of 1000 tries is not: the menu follows below the win line and the
  // best-result screen still has nobody on the list.
  std::string misses;
  for (int i = 0; i < 998; ++i) misses += "0\r";
  {
    const auto run = run_with_keys(FINNISH_EDITION, "1\r" + misses + "56\rPelaaja\r2\r");
    EXPECT_EQ(run->row(4), "1 Pelaaja............................ 999 . arvauskertaa"_cp437);
  }
  {
    const auto run = run_with_keys(FINNISH_EDITION, "1\r" + misses + "0\r56\r");
    const MessageTable& m = FINNISH_EDITION.messages;
    expect_screen(*run, {"Syötä jokin luku (1-100): 56"_cp437s, "", "Arvasit luvun oikein 1000 . yrityksellä"_cp437s, "",
                         s(m.menu_heading), s(m.menu_item_1), s(m.menu_item_2), s(m.menu_item_3), "-"});
    const auto later = run_with_keys(FINNISH_EDITION, "1\r" + misses + "0\r56\r2\r");
    EXPECT_EQ(later->row(2), "Listalle ei ole vielä pääsyt kukaan"_cp437);
  }
}

struct SecondGameTexts {
  const Edition* edition;
  std::string_view after_50;  // row 1 after the guess 50 on the drawn number 47
  std::string_view win_in_2;  // the win line of the second game
  std::string_view record;    // row 4 of the best-result screen afterwards
};

TEST(Game, AnEqualResultSetsNoRecordAndTheMenuFollowsBelowTheWinLine) {
  // The second game of a run at noon is seeded anew, but the generator's low
  // byte has moved on: it draws 47.
  ASSERT_EQ(secret_of_game_at_noon(2), 47.0f);
  const SecondGameTexts table[] = {
      {&FINNISH_EDITION, "Luku on pienempi kuin 50"_cp437, "Arvasit luvun oikein 2 . yrityksellä"_cp437,
       "1 Pelaaja............................ 2 . arvauskertaa"_cp437},
      {&SWEDISH_EDITION, "Talet är mindre än 50"_cp437, "Du gissade rätt med 2 . försök."_cp437,
       "1 Pelaaja............................ 2 . försök"_cp437},
      {&SPANISH_EDITION, "Numero es chiquito"_cp437, " 47 verda dero numero!!! ( 2 . por)"_cp437,
       "1 Pelaaja............................ 2 . por"_cp437},
  };
  EXPECT_TRUE(has_a_row_for_every_edition(table, &SecondGameTexts::edition));
  // First game: 2 tries and a record. Second game: again 2 tries.
  const std::string two_games = "1\r50\r56\rPelaaja\r1\r50\r47\r";
  for (const SecondGameTexts& t : table) {
    const Edition& e = *t.edition;
    const MessageTable& m = e.messages;
    SCOPED_TRACE(std::string(e.module_name));
    const auto run = run_with_keys(e, two_games);
    ASSERT_TRUE(run->ran_out_of_keys());
    expect_screen(*run, {s(t.after_50), s(m.guess_prompt) + "47", "", s(t.win_in_2), "", s(m.menu_heading),
                         s(m.menu_item_1), s(m.menu_item_2), s(m.menu_item_3), "-"});
    EXPECT_EQ(run->cursor_row(), 10);
    EXPECT_EQ(run->cursor_col(), 2);

    // The record of the first game still stands.
    const auto later = run_with_keys(e, two_games + "2\r");
    EXPECT_EQ(later->row(4), t.record);
  }
}

TEST(Game, EveryEditionHasItsTexts) {
  EXPECT_TRUE(has_a_row_for_every_edition(game_texts, &GameTexts::edition));
}

TEST(Game, QuitGuessEndsTheProgramAtOnce) {
  // 666 as the first guess and later in a game; the keys behind it are never read.
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const std::string prompt = s(e->messages.guess_prompt);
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
  const auto run = run_with_keys(FINNISH_EDITION, "1\r1\r");
  EXPECT_EQ(run->row(1), "Luku on suurempi kuin 1"_cp437);
  const auto high = run_with_keys(FINNISH_EDITION, "1\r100\r");
  EXPECT_EQ(high->row(1), "Luku on pienempi kuin 100"_cp437);
}

TEST(Game, EmptyNameStillSetsTheRecord) {
  const auto run = run_with_keys(FINNISH_EDITION, "1\r50\r56\r\r2\r");
  EXPECT_EQ(run->row(2), "Tämän pelikerran paras tulos:"_cp437);
  EXPECT_EQ(run->row(4), "1 ................................... 2 . arvauskertaa");
}

}  // namespace
}  // namespace guess
