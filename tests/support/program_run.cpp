/*
 * Plays an edition's program to its end on a headless console and keeps the state it left for the
 * tests, beside a separate calculation of the secret numbers.
 */
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/random.h"

namespace guess::testing {

// host is declared before console, so it already exists when console is built on it.
FinishedRun::FinishedRun(const Edition& edition) : console(host, std::string(edition.module_name)) {}

std::unique_ptr<FinishedRun> run_with_keys(const Edition& edition, std::string_view keys, LogoDisplay show_logo) {
  auto run = std::make_unique<FinishedRun>(edition);
  run->host.set_time({12, 0, 0, 0});
  run->host.type(keys);
  try {
    run_program(edition, run->console, show_logo);
  } catch (const ProgramEnd& end) {
    run->end = end;
  }
  return run;
}

namespace {
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

void expect_screen(const FinishedRun& run, const std::vector<std::string>& rows) {
  for (int r = 1; r <= TEXT_ROWS; ++r) {
    const std::size_t i = static_cast<std::size_t>(r - 1);
    const std::string expected = i < rows.size() ? without_trailing_blanks(rows[i]) : std::string();
    EXPECT_EQ(run.row(r), expected) << "row " << r;
  }
}

float secret_of_game_at_noon(int n) {
  RandomGenerator generator;
  float secret = 0;
  for (int game = 1; game <= n; ++game) {
    // Noon in seconds since midnight, 12 * 3600. The games share one generator object, so whatever
    // seed leaves in it carries over.
    generator.seed(43200.0);
    // A unit value of 0.555 gives 55 + 1 = 56.
    secret = static_cast<float>(std::floor(static_cast<double>(generator.next_unit()) * 100.0) + 1.0);
  }
  return secret;
}

}  // namespace guess::testing
