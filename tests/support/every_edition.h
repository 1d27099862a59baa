// The per-edition test tables: each must have a row for every edition of the
// build's list (editions/editions.cmake), so that a new edition without its
// rows fails rather than passes untested.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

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

}  // namespace guess
