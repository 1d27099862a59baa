// The farewell screen: its first line, the blinking name, and each edition's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editions/cp437_literal.h"
#include "support/program_run.h"
#include "support/every_edition.h"

namespace guess {
namespace {

using testing::FinishedRun;
using testing::run_with_keys;
using testing::operator""_cp437s;

std::string s(std::string_view v) { return std::string(v); }

// A first game won with one try (at noon) and the name typed for the record.
std::string record_by(std::string_view name) { return "1\r56\r" + s(name) + "\r"; }

std::string name_of_length(std::size_t n) {
  std::string name;
  for (std::size_t i = 0; i < n; ++i) name += static_cast<char>('a' + i % 26);
  return name;
}

constexpr std::uint8_t GREEN = 0x02;
constexpr std::uint8_t BLINKING_RED = 0x84;

// Row `row` holds the blinking name from `col` on and everything else of the
// row in colour 2.
void expect_highlight(const FinishedRun& run, int row, int col, int length) {
  for (int c = 1; c <= TEXT_COLUMNS; ++c) {
    const bool in_name = c >= col && c < col + length;
    EXPECT_EQ(run.attr(row, c), in_name ? BLINKING_RED : GREEN) << "row " << row << " column " << c;
  }
}

struct FarewellTexts {
  const Edition* edition;
  std::string_view first_line_no_name;
  std::string_view first_line_named;  // the holder's name is "Pelaaja"
  std::string_view row4;
  int name_col, name_length;
  int cursor_row;  // after the name (and the empty line where the edition prints it)
};

const FarewellTexts farewells[] = {
    {&FINNISH_EDITION, "Sinun kannattaa lukea allaoleva teksti moneen kertaan :"_cp437,
     "Pelaaja, kannattaa lukea allaoleva teksti moneen kertaan :"_cp437,
     "Kannattaa kokeilla muitakin Veimo Hyrynän tekemiä pelejä."_cp437, 29, 13, 6},
    {&SWEDISH_EDITION, "Du borde läsa nedanstående text flera gånger :"_cp437,
     "Pelaaja, borde läsa nedanstående text flera gånger :"_cp437,
     "Det lönar sig också att prova andra av Veimo Hyrynä gjorda spel."_cp437, 40, 12, 6},
    {&SPANISH_EDITION, " lee oluchas veces:", "Pelaaja lee oluchas veces:",
     "Tiene que probar algunos juegos de  Veimo Hyrynä"_cp437, 37, 12, 5},
};

TEST(Farewell, EveryEditionHasItsTexts) {
  EXPECT_TRUE(has_a_row_for_every_edition(farewells, &FarewellTexts::edition));
}

TEST(Farewell, ScreenWithAndWithoutAName) {
  for (const FarewellTexts& f : farewells) {
    const Edition& e = *f.edition;
    SCOPED_TRACE(std::string(e.module_name));
    const struct {
      std::string keys;
      std::string_view first_line;
    } cases[] = {
        {"3\r", f.first_line_no_name},
        {record_by("Pelaaja") + "3\r", f.first_line_named},
        // A holder who typed no name is greeted like nobody.
        {record_by("") + "3\r", f.first_line_no_name},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.keys);
      const auto run = run_with_keys(e, c.keys);
      ASSERT_TRUE(run->ran_out_of_keys());  // in the key wait
      std::vector<std::string> rows{s(c.first_line)};
      for (std::string_view line : e.messages.farewell_lines) rows.emplace_back(line);
      rows[3] = s(f.row4);
      testing::expect_screen(*run, rows);
      expect_highlight(*run, 4, f.name_col, f.name_length);
      EXPECT_EQ(run->cursor_row(), f.cursor_row);
      EXPECT_EQ(run->cursor_col(), 1);
      EXPECT_EQ(run->console.state().foreground, 20);
    }
  }
}

TEST(Farewell, FinnishGapKeepsOneBlankOnEachSideOfTheName) {
  const auto run = run_with_keys(FINNISH_EDITION, "3\r");
  EXPECT_EQ(run->console.text().cell(4, 28).ch, ' ');
  EXPECT_EQ(run->console.text().cell(4, 42).ch, ' ');
  EXPECT_EQ(run->console.text().cell(4, 29).ch, 'V');
  EXPECT_EQ(run->console.text().cell(4, 41).ch, 0x6E);  // the "n" behind the 84h
  EXPECT_EQ(run->console.text().cell(4, 40).ch, 0x84);
  EXPECT_EQ(run->row(21), "");
  EXPECT_EQ(run->row(20), "                               Beta testaaja");
}

TEST(Farewell, LongSubjectPushesTheRowsDown) {
  const struct {
    const Edition* edition;
    std::size_t name_length;
    std::vector<std::string> first_rows;  // rows 1 to 6
  } table[] = {
      // The longest names whose first line still fits on row 1.
      {&FINNISH_EDITION, 29,
       {name_of_length(29) + ", kannattaa lukea allaoleva teksti moneen kertaan :"_cp437s, "", "",
        "Kannattaa kokeilla muitakin Veimo Hyrynän tekemiä pelejä."_cp437s,
        "Peleissä ei pitäisi olla BUGEJA :)"_cp437s,
        "Peli on varmasti suomalainen tuote (jota kannattaa suosia)"}},
      // One more: the tail starts on row 2, the name lands on an empty row 4
      // and the gap on row 5 stays empty.
      {&FINNISH_EDITION, 30,
       {name_of_length(30) + ",", " kannattaa lukea allaoleva teksti moneen kertaan :", "",
        std::string(28, ' ') + "Veimo Hyrynän"_cp437s,
        "Kannattaa kokeilla muitakin               tekemiä pelejä."_cp437s,
        "Peleissä ei pitäisi olla BUGEJA :)"_cp437s}},
      // A subject of two rows, and the tail on the third.
      {&FINNISH_EDITION, 150,
       {name_of_length(150).substr(0, 80), name_of_length(150).substr(80) + ",",
        " kannattaa lukea allaoleva teksti moneen kertaan :", std::string(28, ' ') + "Veimo Hyrynän"_cp437s, "",
        "Kannattaa kokeilla muitakin               tekemiä pelejä."_cp437s}},
      {&SWEDISH_EDITION, 35,
       {name_of_length(35) + ", borde läsa nedanstående text flera gånger :"_cp437s, "", "",
        "Det lönar sig också att prova andra av Veimo Hyrynä gjorda spel."_cp437s,
        "Det borde inte finnas några buggar i spelen :)"_cp437s,
        "Spelet är garanterad finsk kvalitet (vilket man borde föredra)"_cp437s}},
      {&SWEDISH_EDITION, 36,
       {name_of_length(36) + ",", " borde läsa nedanstående text flera gånger :"_cp437s, "",
        std::string(39, ' ') + "Veimo Hyrynä"_cp437s,
        "Det lönar sig också att prova andra av              gjorda spel."_cp437s,
        "Det borde inte finnas några buggar i spelen :)"_cp437s}},
      {&SPANISH_EDITION, 61,
       {name_of_length(61) + " lee oluchas veces:", "", "", "Tiene que probar algunos juegos de  Veimo Hyrynä"_cp437s,
        "", "El juego hecho ole cuolquer idioma."}},
      {&SPANISH_EDITION, 62,
       {name_of_length(62), " lee oluchas veces:", "", std::string(36, ' ') + "Veimo Hyrynä"_cp437s,
        "Tiene que probar algunos juegos de", ""}},
  };
  for (const auto& t : table) {
    const Edition& e = *t.edition;
    SCOPED_TRACE(std::string(e.module_name) + " name of " + std::to_string(t.name_length));
    const auto run = run_with_keys(e, record_by(name_of_length(t.name_length)) + "3\r");
    ASSERT_TRUE(run->ran_out_of_keys());
    for (int r = 1; r <= 6; ++r) {
      std::string expected = t.first_rows[static_cast<std::size_t>(r - 1)];
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      EXPECT_EQ(run->row(r), expected) << "row " << r;
    }
    // Still at its fixed place, whatever stands there.
    expect_highlight(*run, 4, e.highlight_col, static_cast<int>(e.messages.highlight_text.size()));
    EXPECT_EQ(run->cursor_row(), e.blank_after_highlight ? 6 : 5);
    EXPECT_EQ(run->cursor_col(), 1);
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
  logo_calls.row4 = console.text().row_text(4);
  logo_calls.keys_left = static_cast<HeadlessHost&>(console.host()).keys_left();
}

TEST(Farewell, KeyEndsEachEditionItsOwnWay) {
  for (const FarewellTexts& f : farewells) {
    const Edition& e = *f.edition;
    SCOPED_TRACE(std::string(e.module_name));
    logo_calls = {};
    // The key "k" ends the wait; "z" behind it is never read.
    const auto run = run_with_keys(e, "3\rkz", recording_logo);
    EXPECT_FALSE(run->ran_out_of_keys());
    EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
    EXPECT_EQ(run->end.exit_code, 0);
    EXPECT_EQ(run->host.keys_left(), 1u);
    if (e.shows_logo) {
      // Finnish: the logo comes after the key, on the farewell screen as it stood.
      EXPECT_EQ(logo_calls.count, 1);
      EXPECT_EQ(logo_calls.edition, &e);
      EXPECT_EQ(logo_calls.row4, f.row4);
      EXPECT_EQ(logo_calls.keys_left, 1u);
    } else {
      EXPECT_EQ(logo_calls.count, 0);
    }
    if (e.clear_at_end) {
      // Spanish: the screen is empty when the program has ended.
      testing::expect_screen(*run, {});
      EXPECT_EQ(run->cursor_row(), 1);
      EXPECT_EQ(run->cursor_col(), 1);
    } else {
      // Finnish and Swedish: the farewell screen stays, the name still blinking.
      EXPECT_EQ(run->row(1), f.first_line_no_name);
      EXPECT_EQ(run->row(4), f.row4);
      expect_highlight(*run, 4, f.name_col, f.name_length);
    }
  }
}

TEST(Farewell, FinnishEndsWithoutALogoDisplayToo) {
  // The Finnish record with no logo display given still ends after the key.
  const auto run = run_with_keys(FINNISH_EDITION, "3\rk");
  EXPECT_FALSE(run->ran_out_of_keys());
  EXPECT_EQ(run->end.kind, ProgramEnd::Kind::normal);
  EXPECT_EQ(run->row(4), "Kannattaa kokeilla muitakin Veimo Hyrynän tekemiä pelejä."_cp437);
}

}  // namespace
}  // namespace guess
