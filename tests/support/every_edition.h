// What the tests of every edition share: the check that a per-edition table
// has a row for each edition of the build's list (editions/editions.cmake),
// and the screen rows an edition's record makes, so that a test names no text
// of an edition itself (the texts are in the records and their golden dumps,
// tests/editions/). Rows are code page 437 bytes, as on the console; utf8()
// gives them as a terminal shows them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/cp437.h"
#include "editions/edition.h"

namespace guess {

// `key` names the row's edition: its record (const Edition*) or its program's name.
template <class Rows, class Row, class Key>
::testing::AssertionResult has_a_row_for_every_edition(const Rows& rows, Key Row::*key) {
  std::string missing;
  for (const ListedEdition& e : LISTED_EDITIONS) {
    const bool found = std::any_of(std::begin(rows), std::end(rows), [&](const Row& r) {
      if constexpr (std::is_same_v<Key, const Edition*>) {
        return r.*key == e.edition;
      } else {
        return std::string_view(r.*key) == e.program;
      }
    });
    if (!found) missing += " " + std::string(e.program);
  }
  if (missing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row for" << missing;
}

// The record of the program `program` of the list ("guess_b"), so that a test
// that names its program takes the texts it expects from that program's record.
inline const Edition& edition_of(std::string_view program) {
  for (const ListedEdition& e : LISTED_EDITIONS)
    if (e.program == program) return *e.edition;
  throw std::invalid_argument("no program " + std::string(program) + " in the editions' list");
}

// The first program of the list whose record is `wanted`, for a test about a
// behaviour that not every edition has (the logo, the farewell that stays).
template <class Wanted>
const ListedEdition& first_edition_that(Wanted wanted) {
  for (const ListedEdition& e : LISTED_EDITIONS)
    if (wanted(*e.edition)) return e;
  throw std::invalid_argument("no edition of the list has what the test needs");
}

namespace rows {

inline std::string text(std::string_view v) { return std::string(v); }

// A row as the screen reads it back: blanks at its end dropped.
inline std::string trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The row with `over` written from column `col` (from 1), blanks filling any gap.
inline std::string written_over(std::string row, int col, std::string_view over) {
  const auto at = static_cast<std::size_t>(col - 1);
  if (row.size() < at + over.size()) row.resize(at + over.size(), ' ');
  row.replace(at, over.size(), over);
  return row;
}

// A number as the game prints it: the sign's blank, the digits, a blank.
inline std::string printed_number(std::string_view digits) { return " " + text(digits) + " "; }
inline std::string printed_number(int n) { return printed_number(std::to_string(n)); }

// Row 1 after a wrong guess: the hint, and the guess where the edition shows it.
inline std::string hint_row(const Edition& e, std::string_view hint, std::string_view guess) {
  return e.hint_shows_guess ? text(hint) + printed_number(guess) : text(hint);
}

// The line of a won game.
inline std::string win_row(const Edition& e, int secret, int tries) {
  const MessageTable& m = e.messages;
  return (e.win_shows_secret ? printed_number(secret) : "") + text(m.win_prefix) + printed_number(tries) +
         text(m.win_suffix);
}

// Row 4 of the best-result screen: the name over the list row's full stops.
inline std::string record_row(const Edition& e, int tries, std::string_view name) {
  const MessageTable& m = e.messages;
  const std::string row =
      text(m.record_line) + printed_number(tries) + text(tries == 1 ? m.record_suffix_one : m.record_suffix_many);
  return written_over(row, 3, name);
}

// The menu below a cleared row 1, as after a game or the best result.
inline std::vector<std::string> menu_rows(const Edition& e) {
  const MessageTable& m = e.messages;
  return {"", text(m.menu_heading), text(m.menu_item_1), text(m.menu_item_2), text(m.menu_item_3), text(m.menu_prompt)};
}

// The first screen: title, rules and the menu with its prompt on the last row.
inline std::vector<std::string> first_screen_rows(const Edition& e) {
  const MessageTable& m = e.messages;
  std::vector<std::string> r{text(m.title), "", text(m.rules_heading)};
  for (std::string_view line : m.rules_lines) r.emplace_back(line);
  for (std::string& line : menu_rows(e)) r.push_back(std::move(line));
  return r;
}

// The farewell's first line, for the record holder `name` ("" for nobody).
inline std::string farewell_first_line(const Edition& e, std::string_view name) {
  const MessageTable& m = e.messages;
  const std::string subject = name.empty() ? text(m.farewell_default_subject) : text(name) + text(m.farewell_name_suffix);
  return subject + text(m.farewell_tail);
}

// The farewell screen as printed from row `first_line_rows + 1` on, below a
// first line of that many rows, with the name written over it at its place.
inline std::vector<std::string> farewell_rows(const Edition& e, std::vector<std::string> first_lines) {
  std::vector<std::string> r = std::move(first_lines);
  for (std::string_view line : e.messages.farewell_lines) r.emplace_back(line);
  auto& row = r.at(static_cast<std::size_t>(e.highlight_row - 1));
  row = written_over(row, e.highlight_col, e.messages.highlight_text);
  return r;
}
inline std::vector<std::string> farewell_rows(const Edition& e, std::string_view name = {}) {
  return farewell_rows(e, std::vector<std::string>{farewell_first_line(e, name)});
}

// Where the cursor waits for the farewell's key: below the name, and below
// the empty line behind it where the edition prints one.
inline int farewell_cursor_row(const Edition& e) { return e.highlight_row + 1 + (e.blank_after_highlight ? 1 : 0); }

// A text of code page 437 bytes as a terminal shows it.
inline std::string utf8(std::string_view cp437) {
  std::string s;
  for (const char ch : cp437) append_cp437_glyph(s, static_cast<std::uint8_t>(ch));
  return s;
}

// The farewell's last row that is not empty (from 1), on the screen of farewell_rows.
inline int last_farewell_row(const Edition& e) {
  const std::vector<std::string> r = farewell_rows(e);
  int row = static_cast<int>(r.size());
  while (row > 1 && trimmed(r.at(static_cast<std::size_t>(row - 1))).empty()) --row;
  return row;
}

}  // namespace rows

// An edition's texts as a terminal shows them (UTF-8), for the tests that
// read a real terminal's screen or bytes; a row as shown drops the blanks at
// its end.
struct ShownTexts {
  explicit ShownTexts(const Edition& e)
      : edition(e),
        title(rows::trimmed(rows::utf8(e.messages.title))),
        menu_heading(rows::trimmed(rows::utf8(e.messages.menu_heading))),
        guess_prompt(rows::trimmed(rows::utf8(e.messages.guess_prompt))),
        hint_lower(rows::utf8(e.messages.hint_lower)),
        win_prefix(rows::utf8(e.messages.win_prefix)),
        name_prompt(rows::utf8(e.messages.name_prompt)),
        no_record(rows::trimmed(rows::utf8(e.messages.no_record))),
        farewell_line(rows::trimmed(rows::utf8(rows::farewell_first_line(e, {})))),
        highlight(rows::utf8(e.messages.highlight_text)),
        logo_not_found(rows::utf8(e.messages.logo_not_found)),
        logo_palette_wait(rows::utf8(e.messages.logo_palette_wait)),
        module_name(e.module_name) {
    for (std::string_view line : e.messages.rules_lines) rules.push_back(rows::trimmed(rows::utf8(line)));
    for (const std::string& row : rows::farewell_rows(e)) farewell.push_back(rows::trimmed(rows::utf8(row)));
    farewell_end = farewell_row(rows::last_farewell_row(e));
    farewell_end.erase(0, farewell_end.find_first_not_of(' '));
  }
  explicit ShownTexts(std::string_view program) : ShownTexts(edition_of(program)) {}

  // Row `row` (from 1) of the farewell screen with nobody on the list.
  const std::string& farewell_row(int row) const { return farewell.at(static_cast<std::size_t>(row - 1)); }

  // The guess prompt's row with `typed` answered after it.
  std::string guess_typed(std::string_view typed) const {
    return rows::utf8(edition.messages.guess_prompt) + std::string(typed);
  }

  const Edition& edition;
  std::string title;
  std::vector<std::string> rules;
  std::string menu_heading;
  std::string guess_prompt;  // alone on its row, so without the blank at its end
  std::string hint_lower;
  std::string win_prefix;
  std::string name_prompt;
  std::string no_record;
  std::string farewell_line;          // the farewell's first line with nobody on the list
  std::vector<std::string> farewell;  // the farewell screen's rows, nobody on the list
  // The farewell's last text without the blanks around it: where it shows,
  // the farewell screen has been drawn.
  std::string farewell_end;
  std::string highlight;
  std::string logo_not_found;
  std::string logo_palette_wait;
  std::string module_name;  // with its blanks, as the error reports print it
};

}  // namespace guess
