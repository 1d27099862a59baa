/*
 * Starts the Finnish edition, passing run_program the logo drawing and the maker of its graphics
 * display.
 */
#include "programs/program_main.h"
#include "logo/logo.h"
#include "terminal/graphics_display.h"

int main(int argc, char** argv) {
  return guess::run_program({{"guess_a", "Finnish", true}, guess::FINNISH_EDITION, guess::show_logo,
                             guess::make_graphics_display},
                            argc, argv);
}
