// The programs' command line: --help and --version; anything else is refused
// before the terminal is touched.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"

namespace guess {

// What the help says about one program.
struct ProgramInfo {
  std::string_view name;      // the executable's name
  std::string_view language;  // of its texts, in English
  const Edition& edition;     // whether it draws the logo (and reads drive A:)
  // The names GUESS_GRAPHICS takes: the logo's presenters built into this
  // program (none for a program without the logo).
  std::span<const std::string_view> presenters = {};
};

struct CommandLine {
  bool play = true;  // no arguments: the game
  int exit_code = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// args: the arguments after the program's name.
CommandLine read_command_line(const ProgramInfo& program, std::span<const char* const> args);

std::string help_text(const ProgramInfo& program);

// The one line for standard error when GUESS_GRAPHICS (setting; null: unset)
// names no presenter of this program, else nothing. The program then makes
// its own choice, as without the setting.
std::string graphics_setting_warning(const ProgramInfo& program, const char* setting);
std::string version_text(const ProgramInfo& program);

// Every exit status of the programs and when it is given: for the help and
// the manual page.
struct ExitStatus {
  int code;
  std::string_view when;
};
inline constexpr int EXIT_REFUSED_ARGUMENT = 2;
inline constexpr ExitStatus EXIT_STATUSES[] = {
    {0, "every end of the game, and --help and --version"},
    {1, "a fatal error report (\"... in module GUESS_A at address ...\"); out of memory, a terminal that "
        "cannot position the cursor or another failure, each named in a line on standard error; the output of "
        "--help or --version not written"},
    {EXIT_REFUSED_ARGUMENT, "a refused argument: a line on standard error that names it and one that points to --help"},
};

// A count in words ("three"), for the texts that say how many programs there are.
std::string number_in_words(std::size_t n);

// The line editor's keys grouped by what they do, in the editor's order,
// with the words that say it: for the help and the manual page.
struct KeyHelp {
  std::string keys;  // "Left, Ctrl+]"
  std::string_view what;
};
std::vector<KeyHelp> key_help();

}  // namespace guess
