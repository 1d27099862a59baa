/*
 * Runs the guessing game from title to farewell, with the edition supplying the texts and small
 * differences and the console doing all input and output. run_program makes one RunState and hands
 * it to the menu loop, which passes it to each game and screen; that is how the best result
 * outlives a game but not the run. The loop has no exit of its own: the program ends through
 * Console::end_program, called by the farewell or by a quitting guess.
 */
#include "engine/engine.h"

#include <cmath>

#include "console/line_input.h"

namespace guess {

namespace {

// The menu answers are the same in every edition.
constexpr std::string_view PLAY_ANSWER = "1";
constexpr std::string_view QUIT_ANSWER = "3";

// The list row of the best-result screen: the screen is cleared and three rows
// precede it, and the name goes over the full stops behind "1 ".
constexpr int RECORD_ROW = 4;
// Column 3 is just behind the "1 " that opens record_line.
constexpr int RECORD_NAME_COL = 3;

void print_hint(const Edition& edition, Console& console, std::string_view hint, float guess) {
  if (edition.hint_shows_guess) {
    console.print_text(hint);
    console.print_number_line(guess);
  } else {
    console.print_line(hint);
  }
}

// A whole number from GUESS_MIN to GUESS_MAX. The product is floored in double
// precision: rounding it to a single first could lift a product just below a
// whole number up to it.
float draw_secret(Console& console) {
  // Each game seeds anew from the timer. RandomGenerator::seed replaces only bits 8-23 of its
  // state, so the low bits left by earlier draws still count.
  console.seed_random(static_cast<double>(console.timer_seconds()));
  const double unit = static_cast<double>(console.random_unit());
  // A unit in [0, 1) gives a floor of 0 to 99; 0.425 gives 42, to which GUESS_MIN is added.
  return static_cast<float>(std::floor(unit * 100.0) + static_cast<double>(GUESS_MIN));
}

}  // namespace

void run_program(const Edition& edition, Console& console, LogoDisplay show_logo) {
  const MessageTable& m = edition.messages;
  console.clear_screen();
  console.set_color(text_color);
  RunState state;  // no tries, NO_RECORD, no name, no answer: nothing of an earlier run
  console.set_screen_mode(0);
  console.print_line(m.title);
  console.print_line();
  console.print_line(m.rules_heading);
  for (std::string_view line : m.rules_lines) console.print_line(line);
  run_menu(edition, console, state, show_logo);
}

void run_menu(const Edition& edition, Console& console, RunState& state, LogoDisplay show_logo) {
  const MessageTable& m = edition.messages;
  for (;;) {
    console.print_line();
    console.print_line(m.menu_heading);
    console.print_line(m.menu_item_1);
    console.print_line(m.menu_item_2);
    console.print_line(m.menu_item_3);
    state.menu_choice = input_text(console, m.menu_prompt);
    if (state.menu_choice == PLAY_ANSWER) {
      console.clear_screen();
      play_game(edition, console, state);
    } else if (state.menu_choice == QUIT_ANSWER) {
      show_farewell(edition, console, state, show_logo);
    } else {
      // Every other answer lands here, an empty one included, not just "2".
      show_best_result(edition, console, state);
    }
  }
}

void play_game(const Edition& edition, Console& console, RunState& state) {
  const MessageTable& m = edition.messages;
  state.tries = 0;
  state.secret = draw_secret(console);

  for (;;) {
    state.guess = input_number(console, m.guess_prompt);
    // Counted before the checks, so a guess out of range costs a try although it gets no hint.
    state.tries = state.tries + 1;
    if (state.guess == QUIT_GUESS) console.end_program();
    if (state.guess < GUESS_MIN || state.guess > GUESS_MAX) {
      console.clear_screen();
    } else if (state.guess > state.secret) {
      // The hint describes the secret, not the guess: 60 against 42 prints hint_lower.
      console.clear_screen();
      print_hint(edition, console, m.hint_lower, state.guess);
    } else if (state.guess < state.secret) {
      console.clear_screen();
      print_hint(edition, console, m.hint_higher, state.guess);
    } else {
      break;
    }
  }

  console.print_line();
  if (edition.win_shows_secret) console.print_number(state.secret);
  console.print_text(m.win_prefix);
  console.print_number(state.tries);
  console.print_line(m.win_suffix);

  // A tie keeps the earlier holder. NO_RECORD has to be above any real count, or a first win would
  // not be recorded.
  if (state.tries < state.best_tries) {
    state.best_tries = state.tries;
    state.best_name = input_text(console, m.name_prompt);
    console.clear_screen();
  }
}

void show_best_result(const Edition& edition, Console& console, RunState& state) {
  const MessageTable& m = edition.messages;
  console.clear_screen();
  console.print_line();
  // Tests the count rather than the name, so a record with an empty name is still shown.
  if (state.best_tries == NO_RECORD) {
    console.print_line(m.no_record);
  } else {
    console.print_line(m.record_heading);
    console.print_line();
    console.print_text(m.record_line);
    console.print_number(state.best_tries);
    console.print_line(state.best_tries == 1 ? m.record_suffix_one : m.record_suffix_many);
    console.locate(RECORD_ROW, RECORD_NAME_COL);
    console.print_line(state.best_name);
  }
  console.wait_key();
  console.clear_screen();
}

void show_farewell(const Edition& edition, Console& console, RunState& state, LogoDisplay show_logo) {
  const MessageTable& m = edition.messages;
  console.clear_screen();
  // Without a name, whether nobody has won or the holder left it empty, the edition's default
  // subject is used.
  const std::string subject = state.best_name.empty()
                                  ? std::string(m.farewell_default_subject)
                                  : state.best_name + std::string(m.farewell_name_suffix);
  console.print_text(subject);
  console.print_line(m.farewell_tail);
  for (std::string_view line : m.farewell_lines) console.print_line(line);

  // The position is fixed, so the lines above must neither scroll nor take an extra row; the
  // highlight is written last because it goes over them.
  console.locate(edition.highlight_row, edition.highlight_col);
  console.set_color(highlight_color);
  console.print_line(m.highlight_text);
  if (edition.blank_after_highlight) console.print_line();

  console.wait_key();
  if (edition.clear_at_end) console.clear_screen();
  // Needs both the edition's flag and a display passed in by the caller; null skips the picture.
  // It must come before end_program, which ends the run.
  if (edition.shows_logo && show_logo != nullptr) show_logo(edition, console);
  console.end_program();
}

}  // namespace guess
