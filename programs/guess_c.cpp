#include "engine/engine.h"
int main() { return guess::run_program(guess::SPANISH_EDITION); }
