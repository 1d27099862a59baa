/*
 * Checks how console programs end and what each ending leaves on the screen. A case sets up a
 * Console over a HeadlessHost, makes the ending call inside end_of, which hands back the
 * ProgramEnd, and then reads its result, the text rows and the cursor. Where an ending pauses for
 * a key, the key is queued on the host beforehand, since the test cannot type while the call runs.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "headless/headless_host.h"
#include "support/ending.h"

namespace guess {
namespace {

using testing::end_of;

TEST(ProgramEnds, EndProgramLeavesTheTextScreen) {
  HeadlessHost host;
  Console con(host, "GUESS_B ");
  con.clear_screen();
  con.print_line("stays");
  const ProgramEnd e = end_of([&] { con.end_program(); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::normal);
  EXPECT_EQ(e.exit_code, 0);
  EXPECT_EQ(con.text().row_text(1), "stays");
  EXPECT_EQ(con.state().cursor_row, 2);
  EXPECT_GT(host.presents(), 0);
}

TEST(ProgramEnds, EndAfterGraphicsModeLeavesAnEmptyTextScreen) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.clear_screen();
  con.print_line("farewell");
  con.set_screen_mode(13);
  con.write_video_byte(0, 5);
  end_of([&] { con.end_program(); });
  EXPECT_EQ(con.mode(), VideoMode::text);
  // Coming back from graphics empties the text page and homes the cursor, whereas a program that
  // stayed in text mode keeps its rows.
  EXPECT_EQ(con.text().row_text(1), "");
  EXPECT_EQ(con.state().cursor_row, 1);
  EXPECT_EQ(con.state().cursor_col, 1);
}

TEST(ProgramEnds, FatalErrorReportFromTheCursor) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.clear_screen();
  con.set_color(20);
  con.locate(6, 1);
  host.type("ab");  // typed ahead: dropped after the pause
  const ProgramEnd e = end_of([&] { con.report_fatal_error("Disk not ready"); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
  EXPECT_EQ(e.exit_code, 1);
  // The report starts on the row below the cursor: from row 6 it takes row 7, leaves 8 blank and
  // prompts on 9.
  const std::string report = con.text().row_text(7);
  const std::string start = "Disk not ready in module GUESS_A  at address ";
  ASSERT_EQ(report.substr(0, start.size()), start);
  const std::string place = report.substr(start.size());
  ASSERT_EQ(place.size(), 9u) << place;
  EXPECT_EQ(place[4], ':');
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(std::isxdigit(place[i]) && !std::islower(place[i])) << place;
  EXPECT_EQ(con.text().row_text(8), "");
  EXPECT_EQ(con.text().row_text(9), "Hit any key to return to system");
  EXPECT_EQ(con.state().cursor_row, 10);
  EXPECT_EQ(host.drops(), 1);
  EXPECT_EQ(host.keys_left(), 0u);
}

TEST(ProgramEnds, SameCallSiteSameAddress) {
  auto site = [] { return CallSite::current(); };
  // Both calls run the one current() inside the lambda, so they share an address; the direct call
  // below stands elsewhere and must differ.
  EXPECT_EQ(Console::address_of(site()), Console::address_of(site()));
  EXPECT_NE(Console::address_of(site()), Console::address_of(CallSite::current()));
}

TEST(ProgramEnds, BreakEndingRightBehindTheTypedLine) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.clear_screen();
  con.print_text("-12");
  host.type("k");
  const ProgramEnd e = end_of([&] { con.break_ending(); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::break_key);
  EXPECT_EQ(e.exit_code, 0);
  // The marker goes on at the cursor in the same row, and no blank row precedes the prompt.
  EXPECT_EQ(con.text().row_text(1), "-12*Break*");
  EXPECT_EQ(con.text().row_text(2), "Hit any key to return to system");
  EXPECT_EQ(con.state().cursor_row, 3);
}

TEST(ProgramEnds, ReportInGraphicsModeThenTextModeAgain) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  con.set_screen_mode(13);
  host.type(" ");
  // Column 41 would fit the 80 columns of text mode; it is refused here because mode 13 has 40.
  const ProgramEnd e = end_of([&] { con.locate(22, 41); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
  EXPECT_EQ(con.mode(), VideoMode::text);
}

}  // namespace
}  // namespace guess
