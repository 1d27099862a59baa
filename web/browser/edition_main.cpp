// The main of the page's program: every edition of editions/editions.cmake
// in one module, so that a player who tries them all loads the engine once.
// The page names the edition to run by its letter, the one argument.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "logo/logo.h"
#include "web/browser/browser_host.h"

// clang-format off
// Resolves once the page has put drive A:'s files in place, or has given up on them.
EM_ASYNC_JS(void, page_drive_ready, (), { await Module.page.driveReady(); });
// clang-format on

namespace {

// The page fetches the logo's file after the first screen; the farewell
// waits for it, which is seldom any time at all.
void show_logo_from_page(const guess::Edition& edition, guess::Console& console) {
  page_drive_ready();
  guess::show_logo(edition, console);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wanted = std::string("guess_") + (argc > 1 ? argv[1] : "");
  for (const guess::ListedEdition& listed : guess::LISTED_EDITIONS) {
    if (listed.program != wanted) continue;
    return guess::run_page_program(*listed.edition, listed.links_logo ? show_logo_from_page : nullptr);
  }
  return 2;  // the page names only the programs of the list
}
