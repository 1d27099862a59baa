// The programs' entry: the real terminal, and every end handed back to the shell.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>

#include "programs/program_main.h"

#include "console/host_rules.h"

#include "terminal/terminal_host.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"

namespace guess {

namespace {

// Memory set aside at the start. When an allocation fails it is given back,
// so that the end can unwind with memory to spare (hand the terminal back,
// write the last screen, report); should memory run out again on the way, the
// end is made at once: the hand-back that needs no memory, one line, status 1.
constexpr std::size_t RESERVE_BYTES = 512 * 1024;
void* g_reserve = nullptr;
char g_out_of_memory_line[64];
std::size_t g_out_of_memory_length = 0;

void on_out_of_memory() {
  if (g_reserve != nullptr) {
    std::free(g_reserve);
    g_reserve = nullptr;
    throw std::bad_alloc();
  }
  hand_back_in_emergency();
  ssize_t r = write(STDERR_FILENO, g_out_of_memory_line, g_out_of_memory_length);
  (void)r;
  _exit(1);
}

void prepare_for_out_of_memory(std::string_view module_name) {
  const int n = std::snprintf(g_out_of_memory_line, sizeof g_out_of_memory_line, "%.*s: out of memory\n",
                              static_cast<int>(module_name.size()), module_name.data());
  g_out_of_memory_length = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof g_out_of_memory_line - 1) : 0;
  g_reserve = std::malloc(RESERVE_BYTES);
  if (g_reserve != nullptr) std::memset(g_reserve, 0, RESERVE_BYTES);  // really taken, not only promised
  std::set_new_handler(on_out_of_memory);
}

}  // namespace

int run_program(const Program& program, int argc, char** argv) {
  // Settled before the terminal session starts, so that a wrong argument
  // leaves the terminal as it was.
  const CommandLine command_line =
      read_command_line(program.info, std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0));
  if (!command_line.play) {
    std::fputs(command_line.out.c_str(), stdout);
    std::fputs(command_line.err.c_str(), stderr);
    if (std::fflush(stdout) != 0 && command_line.exit_code == 0) return 1;
    return command_line.exit_code;
  }
  // A terminal that cannot show the game is not taken at all.
  if (isatty(STDOUT_FILENO) == 1) {
    const std::string refusal = terminal_refusal(program.info.name);
    if (!refusal.empty()) {
      std::fputs(refusal.c_str(), stderr);
      return 1;
    }
  }
  const Edition& edition = program.edition;
  const LogoDisplay show_logo = program.show_logo;
  const GraphicsDisplayMaker graphics = program.graphics;
  // Said before the terminal is taken, where the shell still shows it.
  std::fputs(graphics_setting_warning(program.info, std::getenv("GUESS_GRAPHICS")).c_str(), stderr);
  prepare_for_out_of_memory(edition.module_name);
  ProgramEnd end;
  try {
    const std::unique_ptr<Host> host = make_terminal_host(graphics ? graphics() : nullptr);
    end = run_to_end(*host, edition.module_name, [&](Console& console) { run_program(edition, console, show_logo); });
  } catch (const std::bad_alloc&) {
    std::fwrite(g_out_of_memory_line, 1, g_out_of_memory_length, stderr);
    return 1;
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
