// The first screen of each program and the menu below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/every_edition.h"
#include "support/program_run.h"

namespace guess {
namespace {

using testing::expect_screen;
using testing::run_with_keys;

TEST(ProgramStart, IntroThenMenuRowByRowInGreen) {
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    SCOPED_TRACE(std::string(e.module_name));
    const auto run = run_with_keys(e, "");
    ASSERT_TRUE(run->ran_out_of_keys());  // waiting at the menu prompt

    const std::vector<std::string> rows = rows::first_screen_rows(e);
    expect_screen(*run, rows);
    const int prompt_row = static_cast<int>(rows.size());

    // Every printed character is green; the cursor waits right behind "-".
    for (int r = 1; r <= prompt_row; ++r)
      for (int c = 1; c <= static_cast<int>(rows[static_cast<std::size_t>(r - 1)].size()); ++c)
        ASSERT_EQ(run->attr(r, c), 0x02) << "row " << r << " column " << c;
    EXPECT_EQ(run->console.state().foreground, 2);
    EXPECT_EQ(run->cursor_row(), prompt_row);
    EXPECT_EQ(run->cursor_col(), static_cast<int>(e.messages.menu_prompt.size()) + 1);
  }
}

TEST(ProgramStart, EveryRunStartsWithoutARecord) {
  // A record set in one run is unknown to the next run of the same program.
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto first = run_with_keys(*e, "1\r56\rSpelare\r2\r");
    ASSERT_EQ(first->row(2), e->messages.record_heading);
    const auto second = run_with_keys(*e, "2\r");
    EXPECT_EQ(second->row(2), e->messages.no_record);
  }
}

}  // namespace
}  // namespace guess
