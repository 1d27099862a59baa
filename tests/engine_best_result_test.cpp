// The best-result screen and the menu's way to it.
#include <gtest/gtest.h>


#include <string>
#include <type_traits>
#include <vector>

#include "editions/cp437_literal.h"
#include "support/program_run.h"
#include "support/every_edition.h"

namespace guess {
namespace {

using testing::expect_screen;
using testing::run_with_keys;
using testing::operator""_cp437s;

// Guesses for the first game at noon (drawn number 56) that take 1, 3 and 7 tries.
constexpr std::string_view ONE_TRY = "56\r";
constexpr std::string_view THREE_TRIES = "50\r60\r56\r";
// 0 and 101 lie outside 1-100 but count as tries: seven lines are typed and the record shows 7.
constexpr std::string_view SEVEN_TRIES = "50\r60\r0\r101\r55\r57\r56\r";

// Starts a game from the menu, wins it and answers the name question, which leaves the program at
// the menu again; callers add "2\r" to open the best result. An empty name is sent as a bare
// Enter.
std::string after_record(std::string_view guesses, std::string_view name) {
  return "1\r" + std::string(guesses) + std::string(name) + "\r";
}

TEST(BestResult, WithoutRecordOnlyTheNoRecordLine) {
  const struct {
    const Edition* edition;
    std::string_view no_record;
  } table[] = {
      {&FINNISH_EDITION, "Listalle ei ole vielä pääsyt kukaan"_cp437},
      {&SWEDISH_EDITION, "Ingen är ännu på listan"_cp437},
      {&SPANISH_EDITION, "Nadie a llegado A la Lista"_cp437},
  };
  using Row = std::remove_cvref_t<decltype(table[0])>;
  // The struct has no name of its own, so Row takes its type from the table; the member pointer
  // tells the helper which field holds the edition.
  EXPECT_TRUE(has_a_row_for_every_edition(table, &Row::edition));
  for (const auto& t : table) {
    SCOPED_TRACE(std::string(t.edition->module_name));
    const auto run = run_with_keys(*t.edition, "2\r");
    ASSERT_TRUE(run->ran_out_of_keys());  // in the key wait
    expect_screen(*run, {"", std::string(t.no_record)});
    // Row 1 is blank and the message stands on row 2, so the cursor waits at the start of row 3.
    EXPECT_EQ(run->cursor_row(), 3);
    EXPECT_EQ(run->cursor_col(), 1);
  }
}

TEST(BestResult, RecordRowWithTheNameOverTheFullStops) {
  const struct {
    const Edition* edition;
    std::string_view guesses;
    std::string_view name;
    std::string_view heading;
    // The name is written from column 3 over 35 full stops: the seven letters of "Pelaaja" leave
    // 28. Finnish has a separate word for a single try, while the Swedish and Spanish rows end
    // alike for 1 and 7.
    std::string_view row4;
  } table[] = {
      {&FINNISH_EDITION, THREE_TRIES, "Pelaaja", "Tämän pelikerran paras tulos:"_cp437,
       "1 Pelaaja............................ 3 . arvauskertaa"_cp437},
      {&FINNISH_EDITION, ONE_TRY, "Pelaaja", "Tämän pelikerran paras tulos:"_cp437,
       "1 Pelaaja............................ 1 . arvauskerta"_cp437},
      // An empty name leaves the full stops in full.
      {&FINNISH_EDITION, THREE_TRIES, "", "Tämän pelikerran paras tulos:"_cp437,
       "1 ................................... 3 . arvauskertaa"_cp437},
      {&SWEDISH_EDITION, SEVEN_TRIES, "Spelare", "Den här spelgångens bästa resultat:"_cp437,
       "1 Spelare............................ 7 . försök"_cp437},
      {&SWEDISH_EDITION, ONE_TRY, "Spelare", "Den här spelgångens bästa resultat:"_cp437,
       "1 Spelare............................ 1 . försök"_cp437},
      {&SPANISH_EDITION, SEVEN_TRIES, "Jugador", "Mejor resultado:",
       "1 Jugador............................ 7 . por"},
      {&SPANISH_EDITION, ONE_TRY, "Jugador", "Mejor resultado:", "1 Jugador............................ 1 . por"},
  };
  for (const auto& t : table) {
    // An edition has several rows here, so the expected text is added to tell them apart in a
    // failure.
    SCOPED_TRACE(std::string(t.edition->module_name) + std::string(t.row4));
    const auto run = run_with_keys(*t.edition, after_record(t.guesses, t.name) + "2\r");
    ASSERT_TRUE(run->ran_out_of_keys());
    expect_screen(*run, {"", std::string(t.heading), "", std::string(t.row4)});
    EXPECT_EQ(run->cursor_row(), 5);
    EXPECT_EQ(run->cursor_col(), 1);
  }
}

// The name starts at column 3, so 35 characters cover exactly the full stops and 78 reach column
// 80 (3 + 78 - 1), hiding the count and the word after it. One more would end at column 81, so row
// 4 keeps its full stops and the name starts at column 1 of row 5.
TEST(BestResult, LongNamesCoverTheRowUpToColumn80OrMoveToTheNextRow) {
  const std::string dots_row = "1 ................................... 3 . arvauskertaa"_cp437s;
  const std::string name35 = "Maija Meikalainen Pitkanimi Esimerk";
  const std::string name78 = name35 + " ja hanen koko sukunsa nimet yhdessa luettu";
  const std::string name79 = name78 + "b";
  // The cases depend on these exact lengths, so an edited name stops the test here instead of
  // failing in a confusing way below.
  ASSERT_EQ(name35.size(), 35u);
  ASSERT_EQ(name78.size(), 78u);
  const struct {
    std::string name;
    std::vector<std::string> rows;
    // 5 even when the name fills row 4 to its last column: the full row adds no extra line. Only
    // the name moved to row 5 pushes the cursor to 6.
    int cursor_row;
  } table[] = {
      {name35, {"", "Tämän pelikerran paras tulos:"_cp437s, "", "1 " + name35 + " 3 . arvauskertaa"}, 5},
      {name78, {"", "Tämän pelikerran paras tulos:"_cp437s, "", "1 " + name78}, 5},
      // 79 characters do not fit from column 3: the name goes to row 5.
      {name79, {"", "Tämän pelikerran paras tulos:"_cp437s, "", dots_row, name79}, 6},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name.size());
    const auto run = run_with_keys(FINNISH_EDITION, after_record(THREE_TRIES, t.name) + "2\r");
    ASSERT_TRUE(run->ran_out_of_keys());
    expect_screen(*run, t.rows);
    EXPECT_EQ(run->cursor_row(), t.cursor_row);
    EXPECT_EQ(run->cursor_col(), 1);
  }
}

TEST(BestResult, KeyClearsTheScreenAndIsNotPassedToTheMenu) {
  // "x" ends the key wait; had it reached the menu, the answer would be "x3".
  const auto waiting = run_with_keys(SWEDISH_EDITION, "2\rx");
  ASSERT_TRUE(waiting->ran_out_of_keys());
  const MessageTable& m = SWEDISH_EDITION.messages;
  // The whole screen is compared, so a leftover of the best-result screen would fail. The "-" on
  // row 6 is the prompt, with the cursor right after it and nothing typed.
  expect_screen(*waiting, {"", std::string(m.menu_heading), std::string(m.menu_item_1), std::string(m.menu_item_2),
                           std::string(m.menu_item_3), "-"});
  EXPECT_EQ(waiting->cursor_row(), 6);
  EXPECT_EQ(waiting->cursor_col(), 2);

  // The same keys carried on: 3 must arrive as an answer by itself. As "x3" it would open the best
  // result again, like the other answers tested below, and the closing text would not appear.
  const auto quitting = run_with_keys(SWEDISH_EDITION, "2\rx3\rk");
  // The program must finish by itself, without waiting for a key after the k.
  EXPECT_FALSE(quitting->ran_out_of_keys());
  EXPECT_EQ(quitting->row(1), "Du borde läsa nedanstående text flera gånger :"_cp437);
}

TEST(Menu, EveryAnswerButOneAndThreeShowsTheBestResult) {
  // "12" begins with a 1 and the empty answer has no character at all, so the menu has to compare
  // the whole answer and not just its first character.
  for (const char* answer : {"2", "4", "12", "0", "", "x"}) {
    SCOPED_TRACE(answer);
    const auto run = run_with_keys(FINNISH_EDITION, std::string(answer) + "\r");
    ASSERT_TRUE(run->ran_out_of_keys());
    // No game has been played in this run, so the best-result screen is known by its no-record
    // line.
    expect_screen(*run, {"", "Listalle ei ole vielä pääsyt kukaan"_cp437s});
  }
}

TEST(Menu, AnswerWithBlanksAroundItStartsAGame) {
  // The line input removes the blanks around an answer.
  for (const char* answer : {" 1", "1 ", "  1  "}) {
    SCOPED_TRACE(answer);
    const auto run = run_with_keys(FINNISH_EDITION, std::string(answer) + "\r");
    // The keys end with the menu answer, so the game stops at its first prompt, which stands alone
    // on row 1 with the menu gone.
    expect_screen(*run, {"Syötä jokin luku (1-100): "_cp437s});
  }
}

}  // namespace
}  // namespace guess
