#include "programs/program_main.h"
int main() { return guess::run_program(guess::SPANISH_EDITION); }
