/*
 * Runs the Swedish edition in the page, without a logo display.
 */
#include "web/browser/browser_host.h"

int main() { return guess::run_page_program(guess::SWEDISH_EDITION); }
