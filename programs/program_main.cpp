// The programs' entry: the real terminal, and every end handed back to the shell.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "programs/program_main.h"

#include "terminal/terminal_host.h"

namespace guess {

int run_program(const Edition& edition, LogoDisplay show_logo, GraphicsDisplayMaker graphics) {
  ProgramEnd end;
  try {
    const std::unique_ptr<Host> host = make_terminal_host(graphics ? graphics() : nullptr);
    Console console(*host, std::string(edition.module_name));
    try {
      run_program(edition, console, show_logo);
    } catch (const ProgramEnd& e) {
      end = e;
    }
  } catch (const std::exception& e) {
    // The host is gone by now, so the message lands on a usable terminal.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(edition.module_name.size()), edition.module_name.data(), e.what());
    return 1;
  }
  if (end.kind == ProgramEnd::Kind::signal && end.signal > 0) {
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
  return end.exit_code;
}

}  // namespace guess
