// The host in a web page: the page's keyboard, its canvas and its clock.
// The program runs on the page's thread; every wait gives the thread back to
// the browser (the program's stack is put aside meanwhile) and costs nothing
// until a key arrives.
#pragma once
#include "console/host.h"
#include "editions/edition.h"
#include "engine/engine.h"

namespace guess {

// The whole program in the page: returns its exit status and tells the page
// how it ended.
int run_page_program(const Edition& edition, LogoDisplay show_logo = nullptr);

}  // namespace guess
