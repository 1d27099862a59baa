#include "engine/engine.h"
int main() { return guess::run_program(guess::SWEDISH_EDITION); }
