/*
 * Runs the Finnish edition in the page, with the logo display.
 */
#include "web/browser/browser_host.h"
#include "logo/logo.h"

int main() { return guess::run_page_program(guess::FINNISH_EDITION, guess::show_logo); }
