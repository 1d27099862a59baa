#include "programs/program_main.h"
int main() { return guess::run_program(guess::SWEDISH_EDITION); }
