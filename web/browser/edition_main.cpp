// The main of every program of the page: the build compiles it once for each
// edition of editions/editions.cmake (see programs/edition_main.cpp).
#include "web/browser/browser_host.h"
#if GUESS_EDITION_LOGO
#include "logo/logo.h"
#endif

int main() {
  constexpr const guess::ListedEdition& listed = guess::LISTED_EDITIONS[GUESS_EDITION_INDEX];
#if GUESS_EDITION_LOGO
  return guess::run_page_program(*listed.edition, guess::show_logo);
#else
  return guess::run_page_program(*listed.edition);
#endif
}
