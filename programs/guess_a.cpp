#include "programs/program_main.h"
#include "logo/logo.h"

int main() { return guess::run_program(guess::FINNISH_EDITION, guess::show_logo); }
