// The best-result screen and the menu's way to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/every_edition.h"
#include "support/program_run.h"

namespace guess {
namespace {

using rows::menu_rows;
using rows::record_row;
using rows::text;
using testing::expect_screen;
using testing::run_with_keys;

// Guesses for the first game at noon (drawn number 56) that take 1, 3 and 7 tries.
constexpr std::string_view ONE_TRY = "56\r";
constexpr std::string_view THREE_TRIES = "50\r60\r56\r";
// 0 and 101 lie outside 1-100 but count as tries: seven lines are typed and the record shows 7.
constexpr std::string_view SEVEN_TRIES = "50\r60\r0\r101\r55\r57\r56\r";

std::string after_record(std::string_view guesses, std::string_view name) {
  return "1\r" + text(guesses) + text(name) + "\r";
}

TEST(BestResult, WithoutRecordOnlyTheNoRecordLine) {
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto run = run_with_keys(*e, "2\r");
    ASSERT_TRUE(run->ran_out_of_keys());  // in the key wait
    expect_screen(*run, {"", text(e->messages.no_record)});
    EXPECT_EQ(run->cursor_row(), 3);
    EXPECT_EQ(run->cursor_col(), 1);
  }
}

TEST(BestResult, RecordRowWithTheNameOverTheFullStops) {
  const struct {
    std::string_view guesses;
    int tries;
    std::string_view name;
  } table[] = {
      {THREE_TRIES, 3, "Pelaaja"},
      {ONE_TRY, 1, "Spelare"},
      {SEVEN_TRIES, 7, "Jugador"},
      // An empty name leaves the full stops in full.
      {THREE_TRIES, 3, ""},
  };
  for (const Edition* e : ALL_EDITIONS) {
    for (const auto& t : table) {
      SCOPED_TRACE(std::string(e->module_name) + " " + std::to_string(t.tries) + " " + text(t.name));
      const auto run = run_with_keys(*e, after_record(t.guesses, t.name) + "2\r");
      ASSERT_TRUE(run->ran_out_of_keys());
      expect_screen(*run, {"", text(e->messages.record_heading), "", record_row(*e, t.tries, t.name)});
      EXPECT_EQ(run->cursor_row(), 5);
      EXPECT_EQ(run->cursor_col(), 1);
    }
  }
}

TEST(BestResult, LongNamesCoverTheRowUpToColumn80OrMoveToTheNextRow) {
  const std::string name35 = "Maija Meikalainen Pitkanimi Esimerk";
  const std::string name78 = name35 + " ja hanen koko sukunsa nimet yhdessa luettu";
  const std::string name79 = name78 + "b";
  ASSERT_EQ(name35.size(), 35u);
  ASSERT_EQ(name78.size(), 78u);
  for (const Edition* e : ALL_EDITIONS) {
    const std::string heading = text(e->messages.record_heading);
    // The list row of 3 tries must fit the row for the cases to mean what they say.
    ASSERT_LE(record_row(*e, 3, "").size(), std::size_t{TEXT_COLUMNS}) << e->module_name;
    const struct {
      std::string name;
      std::vector<std::string> rows;
      int cursor_row;
    } table[] = {
        // Over the full stops, the number and its words still behind it.
        {name35, {"", heading, "", record_row(*e, 3, name35)}, 5},
        // Up to column 80, over all of the row behind "1 ".
        {name78, {"", heading, "", "1 " + name78}, 5},
        // 79 characters do not fit from column 3: the name goes to row 5.
        {name79, {"", heading, "", record_row(*e, 3, ""), name79}, 6},
    };
    for (const auto& t : table) {
      SCOPED_TRACE(std::string(e->module_name) + " " + std::to_string(t.name.size()));
      const auto run = run_with_keys(*e, after_record(THREE_TRIES, t.name) + "2\r");
      ASSERT_TRUE(run->ran_out_of_keys());
      expect_screen(*run, t.rows);
      EXPECT_EQ(run->cursor_row(), t.cursor_row);
      EXPECT_EQ(run->cursor_col(), 1);
    }
  }
}

TEST(BestResult, KeyClearsTheScreenAndIsNotPassedToTheMenu) {
  // "x" ends the key wait; had it reached the menu, the answer would be "x3".
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto waiting = run_with_keys(*e, "2\rx");
    ASSERT_TRUE(waiting->ran_out_of_keys());
    expect_screen(*waiting, menu_rows(*e));
    EXPECT_EQ(waiting->cursor_row(), 6);
    EXPECT_EQ(waiting->cursor_col(), static_cast<int>(e->messages.menu_prompt.size()) + 1);

    const auto quitting = run_with_keys(*e, "2\rx3\rk");
    EXPECT_FALSE(quitting->ran_out_of_keys());
    if (!e->clear_at_end) {
      EXPECT_EQ(quitting->row(1), rows::trimmed(rows::farewell_first_line(*e, "")));
    }
    EXPECT_EQ(quitting->end.kind, ProgramEnd::Kind::normal);
  }
}

TEST(Menu, EveryAnswerButOneAndThreeShowsTheBestResult) {
  for (const Edition* e : ALL_EDITIONS) {
    for (const char* answer : {"2", "4", "12", "0", "", "x"}) {
      SCOPED_TRACE(std::string(e->module_name) + " " + answer);
      const auto run = run_with_keys(*e, std::string(answer) + "\r");
      ASSERT_TRUE(run->ran_out_of_keys());
      expect_screen(*run, {"", text(e->messages.no_record)});
    }
  }
}

TEST(Menu, AnswerWithBlanksAroundItStartsAGame) {
  // The line input removes the blanks around an answer.
  for (const Edition* e : ALL_EDITIONS) {
    for (const char* answer : {" 1", "1 ", "  1  "}) {
      SCOPED_TRACE(std::string(e->module_name) + " '" + answer + "'");
      const auto run = run_with_keys(*e, std::string(answer) + "\r");
      expect_screen(*run, {text(e->messages.guess_prompt)});
    }
  }
}

}  // namespace
}  // namespace guess
