/*
 * Starts the Spanish edition, passing run_program no logo functions.
 */
#include "programs/program_main.h"

int main(int argc, char** argv) {
  return guess::run_program({{"guess_c", "Spanish", false}, guess::SPANISH_EDITION}, argc, argv);
}
