// Each program played from its first screen to its end in a real terminal:
// a game found by halving the range with the hints, the record and its name,
// the best-result screen, and the farewell screen with the blinking name.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

struct PlayTexts {
  const char* program;
  int prompt_row;  // the menu prompt of the first screen
  std::string title;
  std::string guess_prompt;  // as shown, blanks at the end dropped
  std::string hint_lower;
  std::string hint_higher;
  bool hint_shows_guess;
  bool win_shows_secret;
  std::string win_prefix;
  std::string win_suffix;
  std::string name_prompt;
  std::string menu_heading;
  std::string record_heading;
  std::string record_suffix_one;
  std::string record_suffix_many;
  std::string farewell_line;  // row 1 with the name "Pelaaja"
  std::string farewell_row4;
  int name_col, name_length;
  std::string first_rule, last_rule;
  int last_credit_row;
  std::string last_credit;
};

const PlayTexts editions[] = {
    {"guess_a", 18, "Numeron arvaus peli v1,0", "Syötä jokin luku (1-100):", "Luku on pienempi kuin",
     "Luku on suurempi kuin", true, false, "Arvasit luvun oikein", ". yrityksellä", "Nimesi?:",
     "Mitä haluat tehdä :", "Tämän pelikerran paras tulos:", ". arvauskerta", ". arvauskertaa",
     "Pelaaja, kannattaa lukea allaoleva teksti moneen kertaan :",
     "Kannattaa kokeilla muitakin Veimo Hyrynän tekemiä pelejä.", 29, 13,
     "- Peli arpoo luvun yhdestä sataan (1-100).", "* Huom! Listat nollautuvat kun sammutat pelin", 20,
     "                               Beta testaaja"},
    {"guess_b", 18, "Nummer gissnings spel v1,0", "Ge ett tal (1-100):", "Talet är mindre än", "Talet är större än",
     true, false, "Du gissade rätt med", ". försök.", "Ditt namn?:", "Vad vill du göra :",
     "Den här spelgångens bästa resultat:", ". försök", ". försök",
     "Pelaaja, borde läsa nedanstående text flera gånger :",
     "Det lönar sig också att prova andra av Veimo Hyrynä gjorda spel.", 40, 12,
     "- Spelet lottar ett nummer från ett till hundra (1-100).", "* OBS! Listan nollas då du stänger spelet", 16,
     "                              Beta-testare"},
    {"guess_c", 12, "Adivinar el numero del juego v1,0", "Da un numero (1-100):", "Numero es chiquito",
     "Numero es grande", false, true, "verda dero numero!!! (", ". por)", "Como te llama?:", "Que quieres hacer :",
     "Mejor resultado:", ". por", ". por", "Pelaaja lee oluchas veces:",
     "Tiene que probar algunos juegos de  Veimo Hyrynä", 37, 12,
     "- El juego rifa el numero uno hasta el cien (1-100).", "  tiene que adiuinor.", 13,
     "    Ulvred Grimlaven........Yo Tradusi en sueco"},
};

void PrintTo(const PlayTexts& t, std::ostream* os) { *os << t.program; }

std::string program_path(const char* name) { return std::string(GUESS_BIN_DIR) + "/" + name; }

// Polls the screen until `ok` holds; fails the test with the last screen on timeout.
Screen wait_for_screen(TmuxRun& run, const std::function<bool(const Screen&)>& ok, const std::string& what) {
  return run.wait_for_screen(ok, std::chrono::seconds(10), what.c_str());
}

// The number of characters of a UTF-8 text.
int glyphs(const std::string& s) {
  int n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// " 5" for 5: the list format's sign position; the blank behind follows in the texts.
std::string number(int n) { return " " + std::to_string(n) + " "; }

void expect_colour(const ScreenRow& row, int from, int to, int pc_colour, bool blink) {
  for (int c = from; c <= to; ++c) {
    EXPECT_TRUE(has_pc_foreground(row.at(c), pc_colour)) << "column " << c << " of \"" << row.text << "\"";
    EXPECT_EQ(row.at(c).blink, blink) << "column " << c << " of \"" << row.text << "\"";
  }
}

class PlayThrough : public ::testing::TestWithParam<PlayTexts> {};

TEST_P(PlayThrough, FromFirstScreenToTheEnd) {
  const PlayTexts& t = GetParam();
  RunOptions options;
  options.env = {{"GUESS_DRIVE_A", GUESS_DRIVE_A_DIR}};
  TmuxRun run(program_path(t.program), options);
  const std::string before = run.stty_before();

  // The first screen: title, rules, menu, and the prompt "-" waiting.
  ASSERT_TRUE(run.wait_for_text(t.title)) << run.capture().dump();
  Screen screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(t.prompt_row).text == "-"; }, "the menu prompt");
  EXPECT_EQ(screen.row(1).text, t.title);
  EXPECT_EQ(screen.row(2).text, "");
  EXPECT_EQ(screen.row(4).text, t.first_rule);
  EXPECT_EQ(screen.row(t.prompt_row - 6).text, t.last_rule);
  EXPECT_EQ(screen.row(t.prompt_row - 5).text, "");
  EXPECT_EQ(screen.row(t.prompt_row - 4).text, t.menu_heading);
  expect_colour(screen.row(1), 1, glyphs(t.title), 2, false);

  // A game: halve the range with the hints until the number is found.
  run.type("1");
  run.press("Enter");
  wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.guess_prompt; }, "the first guess prompt");
  int low = 1, high = 100, tries = 0, prompt_row = 1, secret = 0;
  for (;;) {
    ASSERT_LE(low, high);
    ASSERT_LT(tries, 7);
    const int guess = (low + high) / 2;
    const std::string typed = t.guess_prompt + " " + std::to_string(guess);
    run.type(std::to_string(guess));
    wait_for_screen(run, [&](const Screen& s) { return s.row(prompt_row).text == typed; }, "the typed guess");
    run.press("Enter");
    ++tries;
    // Either a hint on a cleared screen with the prompt below it, or the win
    // line two rows below the guess.
    screen = wait_for_screen(
        run,
        [&](const Screen& s) {
          return s.row(prompt_row + 2).text.find(t.win_prefix) != std::string::npos ||
                 (s.row(2).text == t.guess_prompt && s.row(prompt_row).text != typed);
        },
        "the answer to " + std::to_string(guess));
    if (screen.row(2).text == t.guess_prompt && screen.row(prompt_row).text != typed) {
      // The row ends with the guess in list format where the edition shows it.
      const std::string hint = screen.row(1).text;
      const std::string shown = t.hint_shows_guess ? " " + std::to_string(guess) : "";
      if (starts_with(hint, t.hint_lower)) {
        EXPECT_EQ(hint, t.hint_lower + shown);
        high = guess - 1;
      } else {
        EXPECT_EQ(hint, t.hint_higher + shown);
        low = guess + 1;
      }
      prompt_row = 2;
      continue;
    }
    secret = guess;
    break;
  }
  std::string win = (t.win_shows_secret ? number(secret) : "") + t.win_prefix + number(tries) + t.win_suffix;
  EXPECT_EQ(screen.row(prompt_row + 1).text, "");
  EXPECT_EQ(screen.row(prompt_row + 2).text, win);

  // The first win of a run is a record: the name, then the menu on a cleared screen.
  screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(prompt_row + 3).text == t.name_prompt; }, "the name prompt");
  run.type("Pelaaja");
  run.press("Enter");
  screen = wait_for_screen(
      run, [&](const Screen& s) { return s.row(2).text == t.menu_heading && s.row(6).text == "-"; },
      "the menu on a cleared screen");
  EXPECT_EQ(screen.row(1).text, "");

  // The best result, with the name over the full stops; any key goes back.
  run.type("2");
  run.press("Enter");
  screen = wait_for_screen(run, [&](const Screen& s) { return s.row(2).text == t.record_heading; }, "the best result");
  const std::string dots(28, '.');
  EXPECT_EQ(screen.row(4).text,
            "1 Pelaaja" + dots + number(tries) + (tries == 1 ? t.record_suffix_one : t.record_suffix_many));
  run.type("x");
  wait_for_screen(run, [&](const Screen& s) { return s.row(2).text == t.menu_heading && s.row(6).text == "-"; },
                  "the menu after the best result");

  // The farewell screen: the name blinks in red in its gap, all else is green.
  run.type("3");
  run.press("Enter");
  screen = wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.farewell_line; }, "the farewell");
  screen = wait_for_screen(run, [&](const Screen& s) { return s.row(4).text == t.farewell_row4; }, "the blinking name");
  EXPECT_EQ(screen.row(t.last_credit_row).text, t.last_credit);
  const ScreenRow& row4 = screen.row(4);
  expect_colour(row4, t.name_col, t.name_col + t.name_length - 1, 4, true);
  expect_colour(row4, 1, t.name_col - 1, 2, false);
  expect_colour(row4, t.name_col + t.name_length, glyphs(t.farewell_row4), 2, false);

  run.type("k");
  if (std::string(t.program) == "guess_a") {
    // The logo picture is drawn in the graphics mode, on the alternate screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!run.alternate_screen() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(run.alternate_screen()) << "no logo shown";
  }
  const auto status = run.wait_for_exit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), before);
  screen = run.capture();
  if (std::string(t.program) == "guess_b") {
    // The farewell screen stays, the name still blinking.
    EXPECT_EQ(screen.row(4).text, t.farewell_row4);
    expect_colour(screen.row(4), t.name_col, t.name_col + t.name_length - 1, 4, true);
  } else {
    // guess_a: the logo's graphics mode is left for an empty text screen;
    // guess_c: the screen is cleared after the key.
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(screen.row(r).text, "") << "row " << r << "\n" << screen.dump();
  }
}

TEST_P(PlayThrough, QuitGuessEndsAtOnceWithTheGuessLeftOnTheScreen) {
  const PlayTexts& t = GetParam();
  TmuxRun run(program_path(t.program));
  const std::string before = run.stty_before();
  wait_for_screen(run, [&](const Screen& s) { return s.row(t.prompt_row).text == "-"; }, "the menu prompt");
  run.type("1");
  run.press("Enter");
  wait_for_screen(run, [&](const Screen& s) { return s.row(1).text == t.guess_prompt; }, "the guess prompt");
  run.type("666");
  run.press("Enter");
  const auto status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(run.stty_after(), before);
  const Screen screen = run.capture();
  EXPECT_EQ(screen.row(1).text, t.guess_prompt + " 666");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(screen.row(r).text, "") << "row " << r;
  // The shell goes on at the start of the next row.
  const TmuxRun::Cursor cursor = run.cursor();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.col, 1);
  EXPECT_TRUE(cursor.visible);
}

TEST(PlayThroughTable, HasEveryProgram) { EXPECT_TRUE(has_a_row_for_every_edition(editions, &PlayTexts::program)); }

INSTANTIATE_TEST_SUITE_P(Editions, PlayThrough, ::testing::ValuesIn(editions),
                         [](const ::testing::TestParamInfo<PlayTexts>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace guess::e2e
