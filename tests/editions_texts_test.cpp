// Every text of every edition: its length and the bytes of its letters beyond
// ASCII, as they must reach the screen; and the parameters that place the
// screens.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions/edition.h"

namespace guess {
namespace {

struct TextCase {
  std::string_view key;
  std::size_t length;
  // Position (from 0) and code page 437 byte of every character beyond ASCII.
  std::vector<std::pair<std::size_t, unsigned>> letters;
};

const TextCase finnish_texts[] = {
    {"title", 24, {}},
    {"rules_heading", 25, {}},
    {"menu_heading", 19, {{3, 0x84}, {16, 0x84}}},
    {"menu_item_1", 17, {}},
    {"menu_item_2", 32, {}},
    {"menu_item_3", 15, {}},
    {"menu_prompt", 1, {}},
    {"guess_prompt", 26, {{2, 0x94}, {4, 0x84}}},
    {"hint_lower", 21, {}},
    {"hint_higher", 21, {}},
    {"win_prefix", 20, {}},
    {"win_suffix", 13, {{12, 0x84}}},
    {"name_prompt", 8, {}},
    {"no_record", 35, {{20, 0x84}, {23, 0x84}, {24, 0x84}}},
    {"record_heading", 29, {{1, 0x84}, {3, 0x84}}},
    {"record_line", 37, {}},
    {"record_suffix_one", 13, {}},
    {"record_suffix_many", 14, {}},
    {"farewell_default_subject", 5, {}},
    {"farewell_name_suffix", 1, {}},
    {"farewell_tail", 50, {}},
    {"highlight_text", 13, {{11, 0x84}}},
    {"logo_path", 11, {}},
    {"logo_default_ext", 4, {}},
    {"logo_not_found", 23, {{18, 0x94}}},
    {"logo_signature", 2, {}},
    {"logo_not_bmp", 41, {}},
    {"logo_not_256", 34, {{27, 0x84}}},
    {"logo_palette_wait", 26, {}},
    {"rules_lines[0]", 42, {{25, 0x84}}},
    {"rules_lines[1]", 54, {{15, 0x84}, {16, 0x84}, {20, 0x94}, {23, 0x84}, {25, 0x84}, {26, 0x84}, {45, 0x84}, {46, 0x84}}},
    {"rules_lines[2]", 28, {}},
    {"rules_lines[3]", 52, {{31, 0x8E}}},
    {"rules_lines[4]", 61, {}},
    {"rules_lines[5]", 62, {{46, 0x84}, {50, 0x84}, {51, 0x84}}},
    {"rules_lines[6]", 33, {{25, 0x84}, {29, 0x84}}},
    {"rules_lines[7]", 71, {{3, 0x84}, {4, 0x84}}},
    {"rules_lines[8]", 45, {}},
    {"farewell_lines[0]", 0, {}},
    {"farewell_lines[1]", 0, {}},
    {"farewell_lines[2]", 57, {{48, 0x84}, {55, 0x84}}},
    {"farewell_lines[3]", 34, {{7, 0x84}, {15, 0x84}}},
    {"farewell_lines[4]", 58, {}},
    {"farewell_lines[5]", 55, {{17, 0x84}, {20, 0x84}, {37, 0x8E}, {40, 0x8E}, {53, 0x84}}},
    {"farewell_lines[6]", 0, {}},
    {"farewell_lines[7]", 59, {{17, 0x84}, {29, 0x84}, {57, 0x84}}},
    {"farewell_lines[8]", 25, {}},
    {"farewell_lines[9]", 34, {}},
    {"farewell_lines[10]", 0, {}},
    {"farewell_lines[11]", 0, {}},
    {"farewell_lines[12]", 42, {{17, 0x84}}},
    {"farewell_lines[13]", 0, {}},
    {"farewell_lines[14]", 0, {}},
    {"farewell_lines[15]", 13, {}},
    {"farewell_lines[16]", 54, {{32, 0x84}, {33, 0x84}}},
    {"farewell_lines[17]", 53, {{32, 0x84}, {33, 0x84}}},
    {"farewell_lines[18]", 44, {}},
    {"farewell_lines[19]", 0, {}},
};

const TextCase swedish_texts[] = {
    {"title", 26, {}},
    {"rules_heading", 24, {{12, 0x84}, {16, 0x94}}},
    {"menu_heading", 18, {{13, 0x94}}},
    {"menu_item_1", 24, {}},
    {"menu_item_2", 33, {{12, 0x86}, {20, 0x84}}},
    {"menu_item_3", 15, {}},
    {"menu_prompt", 1, {}},
    {"guess_prompt", 20, {}},
    {"hint_lower", 18, {{6, 0x84}, {16, 0x84}}},
    {"hint_higher", 18, {{6, 0x84}, {11, 0x94}, {16, 0x84}}},
    {"win_prefix", 19, {{12, 0x84}}},
    {"win_suffix", 9, {{3, 0x94}, {6, 0x94}}},
    {"name_prompt", 11, {}},
    {"no_record", 23, {{6, 0x84}, {9, 0x84}, {15, 0x86}}},
    {"record_heading", 35, {{5, 0x84}, {13, 0x86}, {21, 0x84}}},
    {"record_line", 37, {}},
    {"record_suffix_one", 8, {{3, 0x94}, {6, 0x94}}},
    {"record_suffix_many", 8, {{3, 0x94}, {6, 0x94}}},
    {"farewell_default_subject", 2, {}},
    {"farewell_name_suffix", 1, {}},
    {"farewell_tail", 44, {{8, 0x84}, {19, 0x86}, {37, 0x86}}},
    {"highlight_text", 12, {{11, 0x84}}},
    {"logo_path", 0, {}},
    {"logo_default_ext", 0, {}},
    {"logo_not_found", 0, {}},
    {"logo_signature", 0, {}},
    {"logo_not_bmp", 0, {}},
    {"logo_not_256", 0, {}},
    {"logo_palette_wait", 0, {}},
    {"rules_lines[0]", 56, {{29, 0x86}}},
    {"rules_lines[1]", 56, {{3, 0x86}, {44, 0x94}, {47, 0x94}}},
    {"rules_lines[2]", 27, {}},
    {"rules_lines[3]", 50, {{9, 0x86}, {18, 0x86}, {43, 0x84}, {49, 0x86}}},
    {"rules_lines[4]", 69, {{23, 0x86}, {25, 0x84}, {30, 0x94}, {48, 0x84}}},
    {"rules_lines[5]", 67, {{3, 0x84}, {29, 0x84}, {35, 0x84}, {52, 0x86}, {58, 0x94}, {61, 0x94}}},
    {"rules_lines[6]", 10, {{4, 0x84}}},
    {"rules_lines[7]", 48, {{13, 0x86}, {29, 0x86}}},
    {"rules_lines[8]", 41, {{22, 0x86}, {29, 0x84}}},
    {"farewell_lines[0]", 0, {}},
    {"farewell_lines[1]", 0, {}},
    {"farewell_lines[2]", 64, {{5, 0x94}, {18, 0x86}}},
    {"farewell_lines[3]", 46, {{23, 0x86}}},
    {"farewell_lines[4]", 62, {{7, 0x84}, {55, 0x94}}},
    {"farewell_lines[5]", 70, {{2, 0x86}, {68, 0x8E}}},
    {"farewell_lines[6]", 0, {}},
    {"farewell_lines[7]", 67, {{22, 0x86}, {25, 0x86}, {39, 0x86}, {44, 0x94}, {63, 0x86}}},
    {"farewell_lines[8]", 16, {{11, 0x84}}},
    {"farewell_lines[9]", 36, {}},
    {"farewell_lines[10]", 0, {}},
    {"farewell_lines[11]", 11, {}},
    {"farewell_lines[12]", 59, {{30, 0x99}}},
    {"farewell_lines[13]", 59, {{30, 0x99}}},
    {"farewell_lines[14]", 42, {}},
    {"farewell_lines[15]", 0, {}},
};

const TextCase spanish_texts[] = {
    {"title", 33, {}},
    {"rules_heading", 32, {}},
    {"menu_heading", 19, {}},
    {"menu_item_1", 14, {}},
    {"menu_item_2", 21, {}},
    {"menu_item_3", 18, {}},
    {"menu_prompt", 1, {}},
    {"guess_prompt", 22, {}},
    {"hint_lower", 18, {}},
    {"hint_higher", 16, {}},
    {"win_prefix", 22, {}},
    {"win_suffix", 6, {}},
    {"name_prompt", 15, {}},
    {"no_record", 26, {}},
    {"record_heading", 16, {}},
    {"record_line", 37, {}},
    {"record_suffix_one", 5, {}},
    {"record_suffix_many", 5, {}},
    {"farewell_default_subject", 0, {}},
    {"farewell_name_suffix", 0, {}},
    {"farewell_tail", 19, {}},
    {"highlight_text", 12, {{11, 0x84}}},
    {"logo_path", 0, {}},
    {"logo_default_ext", 0, {}},
    {"logo_not_found", 0, {}},
    {"logo_signature", 0, {}},
    {"logo_not_bmp", 0, {}},
    {"logo_not_256", 0, {}},
    {"logo_palette_wait", 0, {}},
    {"rules_lines[0]", 52, {}},
    {"rules_lines[1]", 50, {}},
    {"rules_lines[2]", 21, {}},
    {"farewell_lines[0]", 0, {}},
    {"farewell_lines[1]", 0, {}},
    {"farewell_lines[2]", 34, {}},
    {"farewell_lines[3]", 0, {}},
    {"farewell_lines[4]", 35, {}},
    {"farewell_lines[5]", 20, {}},
    {"farewell_lines[6]", 39, {}},
    {"farewell_lines[7]", 0, {}},
    {"farewell_lines[8]", 0, {}},
    {"farewell_lines[9]", 12, {}},
    {"farewell_lines[10]", 50, {}},
    {"farewell_lines[11]", 48, {}},
};


std::map<std::string, std::string_view> texts_of(const Edition& edition) {
  const MessageTable& m = edition.messages;
  std::map<std::string, std::string_view> t{
      {"title", m.title},
      {"rules_heading", m.rules_heading},
      {"menu_heading", m.menu_heading},
      {"menu_item_1", m.menu_item_1},
      {"menu_item_2", m.menu_item_2},
      {"menu_item_3", m.menu_item_3},
      {"menu_prompt", m.menu_prompt},
      {"guess_prompt", m.guess_prompt},
      {"hint_lower", m.hint_lower},
      {"hint_higher", m.hint_higher},
      {"win_prefix", m.win_prefix},
      {"win_suffix", m.win_suffix},
      {"name_prompt", m.name_prompt},
      {"no_record", m.no_record},
      {"record_heading", m.record_heading},
      {"record_line", m.record_line},
      {"record_suffix_one", m.record_suffix_one},
      {"record_suffix_many", m.record_suffix_many},
      {"farewell_default_subject", m.farewell_default_subject},
      {"farewell_name_suffix", m.farewell_name_suffix},
      {"farewell_tail", m.farewell_tail},
      {"highlight_text", m.highlight_text},
      {"logo_path", m.logo_path},
      {"logo_default_ext", m.logo_default_ext},
      {"logo_not_found", m.logo_not_found},
      {"logo_signature", m.logo_signature},
      {"logo_not_bmp", m.logo_not_bmp},
      {"logo_not_256", m.logo_not_256},
      {"logo_palette_wait", m.logo_palette_wait},
  };
  for (std::size_t i = 0; i < m.rules_lines.size(); ++i) t["rules_lines[" + std::to_string(i) + "]"] = m.rules_lines[i];
  for (std::size_t i = 0; i < m.farewell_lines.size(); ++i)
    t["farewell_lines[" + std::to_string(i) + "]"] = m.farewell_lines[i];
  return t;
}

struct EditionTexts {
  const char* name;
  const Edition* edition;
  std::span<const TextCase> cases;
};

const EditionTexts all_editions[] = {
    {"finnish", &FINNISH_EDITION, finnish_texts},
    {"swedish", &SWEDISH_EDITION, swedish_texts},
    {"spanish", &SPANISH_EDITION, spanish_texts},
};

TEST(EditionTexts, EveryTextHasItsLengthAndLettersAndNothingElse) {
  for (const EditionTexts& e : all_editions) {
    const auto texts = texts_of(*e.edition);
    // The table names every text of the edition, list entries included.
    EXPECT_EQ(texts.size(), e.cases.size()) << e.name;
    for (const TextCase& c : e.cases) {
      SCOPED_TRACE(std::string(e.name) + " " + std::string(c.key));
      const auto found = texts.find(std::string(c.key));
      ASSERT_NE(found, texts.end());
      const std::string_view text = found->second;
      ASSERT_EQ(text.size(), c.length);
      std::vector<std::pair<std::size_t, unsigned>> letters;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) letters.emplace_back(i, b);
        // No control characters: the screens print none.
        EXPECT_GE(b, 0x20) << "at " << i;
        EXPECT_NE(b, 0x7F) << "at " << i;
      }
      EXPECT_EQ(letters, c.letters);
    }
  }
}

TEST(EditionTexts, SamplesReadAsCodePage437Bytes) {
  // A few texts spelled out byte by byte, independent of the source literals.
  EXPECT_EQ(FINNISH_EDITION.messages.guess_prompt, std::string_view("Sy\x94t\x84 jokin luku (1-100): "));
  EXPECT_EQ(FINNISH_EDITION.messages.farewell_lines[5],
            std::string_view("Kysele pelin teki\x84lt\x84 eli VEIMO HYRYN\x8ELT\x8E uusia pelej\x84."));
  EXPECT_EQ(SWEDISH_EDITION.messages.farewell_lines[12],
            std::string_view("      Dumaro Tolvarine........\x99versatte spelet till spanska"));
  EXPECT_EQ(SWEDISH_EDITION.messages.menu_item_2, std::string_view("2. -Se spelg\x86ngens b\x84sta resultat"));
  EXPECT_EQ(SPANISH_EDITION.messages.highlight_text, std::string_view("Veimo Hyryn\x84"));
  EXPECT_EQ(FINNISH_EDITION.messages.logo_path, std::string_view("A:\\LOGO.BMP"));
}

struct Parameters {
  const Edition* edition;
  int highlight_row, highlight_col;
  bool shows_logo, hint_shows_guess, win_shows_secret, blank_after_highlight, clear_at_end;
  std::string_view module_name;
};

TEST(EditionParameters, EachEditionSteersItsScreens) {
  const Parameters table[] = {
      {&FINNISH_EDITION, 4, 29, true, true, false, true, false, "GUESS_A "},
      {&SWEDISH_EDITION, 4, 40, false, true, false, true, false, "GUESS_B "},
      {&SPANISH_EDITION, 4, 37, false, false, true, false, true, "GUESS_C "},
  };
  for (const Parameters& p : table) {
    SCOPED_TRACE(std::string(p.module_name));
    EXPECT_EQ(p.edition->highlight_row, p.highlight_row);
    EXPECT_EQ(p.edition->highlight_col, p.highlight_col);
    EXPECT_EQ(p.edition->shows_logo, p.shows_logo);
    EXPECT_EQ(p.edition->hint_shows_guess, p.hint_shows_guess);
    EXPECT_EQ(p.edition->win_shows_secret, p.win_shows_secret);
    EXPECT_EQ(p.edition->blank_after_highlight, p.blank_after_highlight);
    EXPECT_EQ(p.edition->clear_at_end, p.clear_at_end);
    EXPECT_EQ(p.edition->module_name, p.module_name);
    EXPECT_EQ(p.edition->module_name.size(), 8u);
  }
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
