#include "programs/program_main.h"
#include "logo/logo.h"
#include "terminal/graphics_output.h"

int main() { return guess::run_program(guess::FINNISH_EDITION, guess::show_logo, guess::make_graphics_display); }
