/*
 * Starts the Swedish edition, passing run_program no logo functions.
 */
#include "programs/program_main.h"

int main(int argc, char** argv) {
  return guess::run_program({{"guess_b", "Swedish", false}, guess::SWEDISH_EDITION}, argc, argv);
}
