// The main of every program: the build compiles it once for each edition of
// editions/editions.cmake, with that edition's place in the list
// (GUESS_EDITION_INDEX) and, for an edition with the logo, GUESS_EDITION_LOGO.
#include "programs/program_main.h"
#ifndef GUESS_EDITION_LOGO
#define GUESS_EDITION_LOGO 0
#endif
#if GUESS_EDITION_LOGO
#include "logo/logo.h"
#include "terminal_codec/graphics_display.h"
#endif

int main(int argc, char** argv) {
  constexpr const guess::ListedEdition& listed = guess::LISTED_EDITIONS[GUESS_EDITION_INDEX];
  static_assert(listed.links_logo == bool(GUESS_EDITION_LOGO), "the build links the logo where the list says so");
#if GUESS_EDITION_LOGO
  return guess::run_program({{listed.program, listed.language, *listed.edition, guess::graphics_setting_names()},
                             *listed.edition, guess::show_logo,
                             guess::make_graphics_display},
                            argc, argv);
#else
  return guess::run_program({{listed.program, listed.language, *listed.edition}, *listed.edition}, argc, argv);
#endif
}
