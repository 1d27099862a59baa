// The first screen of each program and the menu below it.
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

// One edition's expected first screen. Title and menu heading are spelled out here, so a wrong
// text in the edition's own message table fails the test; the rules and menu items are read from
// that table, so for them the screen is only compared with the table.
struct FirstScreen {
  const Edition* edition;
  std::string_view title;
  std::string_view menu_heading;
  // Row of the "-" prompt, counted from 1, which is also the number of rows printed.
  int prompt_row;
};

const FirstScreen first_screens[] = {
    {&FINNISH_EDITION, "Numeron arvaus peli v1,0"_cp437, "Mitä haluat tehdä :"_cp437, 18},
    {&SWEDISH_EDITION, "Nummer gissnings spel v1,0"_cp437, "Vad vill du göra :"_cp437, 18},
    {&SPANISH_EDITION, "Adivinar el numero del juego v1,0"_cp437, "Que quieres hacer :"_cp437, 12},
};

TEST(ProgramStart, IntroThenMenuRowByRowInGreen) {
  for (const FirstScreen& f : first_screens) {
    const Edition& e = *f.edition;
    SCOPED_TRACE(std::string(e.module_name));
    // With no keys to read, the run stops at its first wait for input, leaving the first screen to
    // inspect.
    const auto run = run_with_keys(e, "");
    ASSERT_TRUE(run->ran_out_of_keys());  // waiting at the menu prompt

    std::vector<std::string> rows{std::string(f.title), "", std::string(e.messages.rules_heading)};
    for (std::string_view line : e.messages.rules_lines) rows.emplace_back(line);
    // Six rows follow the rules. Finnish: 3 rows on top, 9 rules lines and these 6 put the prompt
    // on row 18.
    rows.insert(rows.end(), {"", std::string(f.menu_heading), std::string(e.messages.menu_item_1),
                             std::string(e.messages.menu_item_2), std::string(e.messages.menu_item_3), "-"});
    expect_screen(*run, rows);
    EXPECT_EQ(static_cast<int>(rows.size()), f.prompt_row);

    // Every printed character is green; the cursor waits right behind "-".
    for (int r = 1; r <= f.prompt_row; ++r)
      for (int c = 1; c <= static_cast<int>(rows[static_cast<std::size_t>(r - 1)].size()); ++c)
        ASSERT_EQ(run->attr(r, c), 0x02) << "row " << r << " column " << c;
    EXPECT_EQ(run->console.state().foreground, 2);
    EXPECT_EQ(run->cursor_row(), f.prompt_row);
    EXPECT_EQ(run->cursor_col(), 2);
  }
}

TEST(ProgramStart, EveryEditionHasItsFirstScreen) {
  // The loop above visits just the editions in the table, so one left out would go untested
  // without this check.
  EXPECT_TRUE(has_a_row_for_every_edition(first_screens, &FirstScreen::edition));
}

TEST(ProgramStart, FinnishRulesEndOnRowTwelve) {
  const auto run = run_with_keys(FINNISH_EDITION, "");
  EXPECT_EQ(run->row(4), "- Peli arpoo luvun yhdestä sataan (1-100)."_cp437);
  EXPECT_EQ(run->row(12), "* Huom! Listat nollautuvat kun sammutat pelin"_cp437);
  EXPECT_EQ(run->row(13), "");
  EXPECT_EQ(run->row(14), "Mitä haluat tehdä :"_cp437);
  EXPECT_EQ(run->row(17), "3. -Lopeta peli"_cp437);
}

TEST(ProgramStart, EveryRunStartsWithoutARecord) {
  // A record set in one run is unknown to the next run of the same program.
  const auto first = run_with_keys(SWEDISH_EDITION, "1\r56\rSpelare\r2\r");
  // Must hold before going on: unless the first run set a record, the empty list below proves
  // nothing.
  ASSERT_EQ(first->row(2), "Den här spelgångens bästa resultat:"_cp437);
  const auto second = run_with_keys(SWEDISH_EDITION, "2\r");
  EXPECT_EQ(second->row(2), "Ingen är ännu på listan"_cp437);
}

}  // namespace
}  // namespace guess
