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

}  // namespace rows

}  // namespace guess
