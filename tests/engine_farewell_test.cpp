// The farewell screen: its first line, the blinking name, and each edition's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/every_edition.h"
#include "support/program_run.h"

namespace guess {
namespace {

using rows::farewell_cursor_row;
using rows::farewell_first_line;
using rows::farewell_rows;
using rows::text;
using rows::trimmed;
using testing::FinishedRun;
using testing::run_with_keys;

// A first game won with one try (at noon) and the name typed for the record.
std::string record_by(std::string_view name) { return "1\r56\r" + text(name) + "\r"; }

std::string name_of_length(std::size_t n) {
  std::string name;
  for (std::size_t i = 0; i < n; ++i) name += static_cast<char>('a' + i % 26);
  return name;
}

constexpr std::uint8_t GREEN = 0x02;
constexpr std::uint8_t BLINKING_RED = 0x84;

// The edition's highlight row holds the blinking name at its column and
// everything else of the row in colour 2.
void expect_highlight(const FinishedRun& run, const Edition& e) {
  const int length = static_cast<int>(e.messages.highlight_text.size());
  for (int c = 1; c <= TEXT_COLUMNS; ++c) {
    const bool in_name = c >= e.highlight_col && c < e.highlight_col + length;
    EXPECT_EQ(run.attr(e.highlight_row, c), in_name ? BLINKING_RED : GREEN)
        << "row " << e.highlight_row << " column " << c;
  }
}

std::string highlight_row_of(const Edition& e) {
  return trimmed(farewell_rows(e).at(static_cast<std::size_t>(e.highlight_row - 1)));
}

TEST(Farewell, ScreenWithAndWithoutAName) {
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    SCOPED_TRACE(std::string(e.module_name));
    const struct {
      std::string keys;
      std::string_view holder;
    } cases[] = {
        {"3\r", ""},
        {record_by("Pelaaja") + "3\r", "Pelaaja"},
        // A holder who typed no name is greeted like nobody.
        {record_by("") + "3\r", ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.keys);
      const auto run = run_with_keys(e, c.keys);
      ASSERT_TRUE(run->ran_out_of_keys());  // in the key wait
      testing::expect_screen(*run, farewell_rows(e, c.holder));
      expect_highlight(*run, e);
      EXPECT_EQ(run->cursor_row(), farewell_cursor_row(e));
      EXPECT_EQ(run->cursor_col(), 1);
      EXPECT_EQ(run->console.state().foreground, 20);
    }
  }
}

TEST(Farewell, TheNameStandsInItsGapWithABlankOnEachSide) {
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const auto run = run_with_keys(*e, "3\r");
    const std::string_view name = e->messages.highlight_text;
    const int last = e->highlight_col + static_cast<int>(name.size()) - 1;
    EXPECT_EQ(run->console.text().cell(e->highlight_row, e->highlight_col - 1).ch, ' ');
    if (last < TEXT_COLUMNS) {
      EXPECT_EQ(run->console.text().cell(e->highlight_row, last + 1).ch, ' ');
    }
    for (int c = e->highlight_col; c <= last; ++c)
      EXPECT_EQ(run->console.text().cell(e->highlight_row, c).ch,
                static_cast<std::uint8_t>(name[static_cast<std::size_t>(c - e->highlight_col)]))
          << "column " << c;
  }
}

TEST(Farewell, LongSubjectPushesTheRowsDown) {
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    const MessageTable& m = e.messages;
    // The longest name whose first line still fits on row 1.
    const int fits = TEXT_COLUMNS - static_cast<int>(m.farewell_name_suffix.size() + m.farewell_tail.size());
    ASSERT_GT(fits, 0) << e.module_name;
    const std::string longest = name_of_length(static_cast<std::size_t>(fits));
    const std::string one_more = name_of_length(static_cast<std::size_t>(fits) + 1);
    // A subject of two rows whose tail does not fit behind it.
    const std::string two_rows = name_of_length(150);
    const std::string two_rows_subject = two_rows + text(m.farewell_name_suffix);
    ASSERT_LE(two_rows_subject.size(), 2u * TEXT_COLUMNS);
    ASSERT_GT(two_rows_subject.size() - TEXT_COLUMNS + m.farewell_tail.size(), std::size_t{TEXT_COLUMNS});
    const struct {
      std::string name;
      std::vector<std::string> first_lines;  // the rows of the first line
    } cases[] = {
        {longest, {farewell_first_line(e, longest)}},
        // One more: the tail starts on row 2, and every row below moves down.
        {one_more, {one_more + text(m.farewell_name_suffix), text(m.farewell_tail)}},
        {two_rows, {two_rows_subject.substr(0, TEXT_COLUMNS), two_rows_subject.substr(TEXT_COLUMNS), text(m.farewell_tail)}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.module_name) + " name of " + std::to_string(c.name.size()));
      const auto run = run_with_keys(e, record_by(c.name) + "3\r");
      ASSERT_TRUE(run->ran_out_of_keys());
      // The name is still written at its fixed place, whatever was printed there.
      const std::vector<std::string> want = farewell_rows(e, c.first_lines);
      for (int r = 1; r <= 6; ++r) EXPECT_EQ(run->row(r), trimmed(want.at(static_cast<std::size_t>(r - 1)))) << "row " << r;
      expect_highlight(*run, e);
      EXPECT_EQ(run->cursor_row(), farewell_cursor_row(e));
      EXPECT_EQ(run->cursor_col(), 1);
    }
  }
}

// What the logo display saw when it was called.
struct LogoCalls {
  int count = 0;
  const Edition* edition = nullptr;
  std::string row4;
  std::size_t keys_left = 0;
};
LogoCalls logo_calls;

void recording_logo(const Edition& edition, Console& console) {
  ++logo_calls.count;
  logo_calls.edition = &edition;
  logo_calls.row4 = console.text().row_text(edition.highlight_row);
  logo_calls.keys_left = static_cast<HeadlessHost&>(console.host()).keys_left();
}

TEST(Farewell, KeyEndsEachEditionItsOwnWay) {
  for (const Edition* edition : ALL_EDITIONS) {
    const Edition& e = *edition;
    SCOPED_TRACE(std::string(e.module_name));
    logo_calls = {};
    // The key "k" ends the wait; "z" behind it is never read.
    const auto run = run_with_keys(e, "3\rkz", recording_logo);
    EXPECT_FALSE(run->ran_out_of_keys());
    EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
    EXPECT_EQ(run->end.exit_code, 0);
    EXPECT_EQ(run->host.keys_left(), 1u);
    if (e.shows_logo) {
      // The logo comes after the key, on the farewell screen as it stood.
      EXPECT_EQ(logo_calls.count, 1);
      EXPECT_EQ(logo_calls.edition, &e);
      EXPECT_EQ(logo_calls.row4, e.clear_at_end ? "" : highlight_row_of(e));
      EXPECT_EQ(logo_calls.keys_left, 1u);
    } else {
      EXPECT_EQ(logo_calls.count, 0);
    }
    if (e.clear_at_end) {
      // The screen is empty when the program has ended.
      testing::expect_screen(*run, {});
      EXPECT_EQ(run->cursor_row(), 1);
      EXPECT_EQ(run->cursor_col(), 1);
    } else {
      // The farewell screen stays, the name still blinking.
      testing::expect_screen(*run, farewell_rows(e));
      expect_highlight(*run, e);
    }
  }
}

TEST(Farewell, AnEditionWithTheLogoEndsWithoutALogoDisplayToo) {
  // Its record with no logo display given still ends after the key.
  int with_logo = 0;
  for (const Edition* e : ALL_EDITIONS) {
    if (!e->shows_logo) continue;
    ++with_logo;
    SCOPED_TRACE(std::string(e->module_name));
    const auto run = run_with_keys(*e, "3\rk");
    EXPECT_FALSE(run->ran_out_of_keys());
    EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
    EXPECT_EQ(run->row(e->highlight_row), e->clear_at_end ? "" : highlight_row_of(*e));
  }
  if (with_logo == 0) GTEST_SKIP() << "no edition of the list draws the logo";
}

}  // namespace
}  // namespace guess
