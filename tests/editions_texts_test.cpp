// Every text of every edition against its golden dump (tests/editions/,
// written from the records by `cmake --build build --target edition_dumps`): a changed text shows
// as a changed line of the dump, and an edition without a dump fails. And
// what must hold for every text and parameter whatever it says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editions/cp437_literal.h"
#include "editions/edition.h"
#include "support/edition_dump.h"

namespace guess {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EditionTexts, EachEditionMatchesItsDump) {
  for (const ListedEdition& e : LISTED_EDITIONS) {
    SCOPED_TRACE(std::string(e.program));
    const std::string path = std::string(GUESS_SOURCE_DIR) + "/" + dump_path(e.program);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "no dump " << dump_path(e.program)
                    << ": write it with `cmake --build build --target edition_dumps` and read it";
      continue;
    }
    std::stringstream kept;
    kept << in.rdbuf();
    const std::vector<std::string> want = lines_of(kept.str()), got = lines_of(dump_edition(e));
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
      const std::string w = i < want.size() ? want[i] : "(nothing)", g = i < got.size() ? got[i] : "(nothing)";
      EXPECT_EQ(g, w) << dump_path(e.program) << " line " << i + 1
                      << " (if the record is right, write the dump again: cmake --build build --target edition_dumps)";
    }
  }
}

TEST(EditionTexts, NoTextHoldsAControlCharacter) {
  // The screens print none.
  for (const Edition* e : ALL_EDITIONS) {
    for (const auto& [key, text] : texts_of(*e)) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << e->module_name << " " << key << " at " << i;
      }
    }
  }
}

TEST(Cp437Literal, GivesTheCodePageBytesOfItsCharacters) {
  // Spelled out byte by byte, independent of the table the literal reads.
  EXPECT_EQ("äöåÄÖÜéñ¡"_cp437, std::string_view("\x84\x94\x86\x8E\x99\x9A\x82\xA4\xAD"));
  EXPECT_EQ("A:\\LOGO.BMP (1-100): ~"_cp437, std::string_view("A:\\LOGO.BMP (1-100): ~"));
  EXPECT_EQ(""_cp437, std::string_view());
}

TEST(EditionParameters, TheBuildLinksTheLogoWhereTheRecordDrawsIt) {
  for (const ListedEdition& e : LISTED_EDITIONS) {
    EXPECT_EQ(e.links_logo, e.edition->shows_logo)
        << e.program << ": LOGO in editions/editions.cmake and the record's shows_logo disagree";
  }
}

TEST(EditionParameters, ModuleNamesHaveEightCharacters) {
  // The fatal error report's field.
  for (const Edition* e : ALL_EDITIONS) EXPECT_EQ(e->module_name.size(), 8u) << e->module_name;
}

TEST(EditionParameters, BlinkingNameFallsIntoAGapOfItsRow) {
  // The farewell screen writes the name at a fixed place; the row printed
  // there must have blanks (or nothing) under the name and on each side of it.
  for (const Edition* e : ALL_EDITIONS) {
    SCOPED_TRACE(std::string(e->module_name));
    const std::size_t entry = static_cast<std::size_t>(e->highlight_row) - 2;  // row 1 is the first line
    ASSERT_LT(entry, e->messages.farewell_lines.size());
    const std::string_view row = e->messages.farewell_lines[entry];
    const int first = e->highlight_col - 1;  // the blank before the name
    const int last = e->highlight_col + static_cast<int>(e->messages.highlight_text.size());  // the blank after it
    ASSERT_LE(last, 80);
    for (int col = first; col <= last; ++col) {
      const auto i = static_cast<std::size_t>(col - 1);
      if (i < row.size()) {
        EXPECT_EQ(row[i], ' ') << "column " << col;
      }
    }
  }
}

}  // namespace
}  // namespace guess
