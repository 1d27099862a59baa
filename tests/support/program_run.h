// Running a whole program on the headless console with scripted keys.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "headless/headless_host.h"
#include "editions/cp437_literal.h"
#include "editions/edition.h"
#include "engine/engine.h"

namespace guess::testing {

struct FinishedRun {
  explicit FinishedRun(const Edition& edition);

  HeadlessHost host;
  Console console;
  ProgramEnd end;

  // A row as it stands, blanks at its end dropped.
  std::string row(int r) const { return console.text().row_text(r); }
  std::uint8_t attr(int r, int c) const { return console.text().cell(r, c).attr; }
  int cursor_row() const { return console.text().state().cursor_row; }
  int cursor_col() const { return console.text().state().cursor_col; }
  // True when the program stopped because it wanted a key that was never
  // typed (so the screen is the one of that prompt or key wait); false when it
  // ended by itself.
  bool ran_out_of_keys() const { return host.waits() > 0; }
};

// Starts the edition's program at noon (the first game draws 56), types the
// keys ahead (terminal bytes: "\r" is Enter) and runs it until it ends.
std::unique_ptr<FinishedRun> run_with_keys(const Edition& edition, std::string_view keys,
                                           LogoDisplay show_logo = nullptr);

// Expects rows 1.. to read as given (blanks at the end of an expected row do not
// count, as on the screen) and every later row to be empty.
void expect_screen(const FinishedRun& run, const std::vector<std::string>& rows);

// The number the n-th game of a run started at noon draws (from 1), worked out
// with the generator alone.
float secret_of_game_at_noon(int n);

// "Syötä"_cp437s: the code page 437 bytes as a std::string, for building rows.
template <detail::Utf8Literal S>
std::string operator""_cp437s() {
  return std::string(operator""_cp437<S>());
}

}  // namespace guess::testing
