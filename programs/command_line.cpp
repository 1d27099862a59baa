/*
 * Decides what a run does from its arguments and composes the texts it may print. Nothing here
 * writes output or reads the environment: read_command_line returns the texts and the exit code in
 * a CommandLine, and run_program prints them and leaves, or goes on to the game when play is still
 * true. The help is put together at each call from the tables EDIT_KEYS and EXIT_STATUSES and from
 * ProgramInfo, so a change there reaches it without an edit here. No state is kept between calls.
 */
#include "programs/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "console/line_editor.h"

#ifndef GUESS_VERSION
#error "GUESS_VERSION comes from the build (the project's version)"
#endif

namespace guess {

namespace {

// How much of a refused argument the message repeats: enough to recognise
// it, never a flood on standard error.
constexpr std::size_t SHOWN_ARGUMENT_BYTES = 60;

// An argument as it may be shown on a terminal: control and non-ASCII bytes
// as \xNN, so that what was typed cannot send the terminal a sequence; a long
// one cut, with an ellipsis.
std::string shown(std::string_view arg) {
  std::string s;
  for (const char ch : arg.substr(0, SHOWN_ARGUMENT_BYTES)) {
    // A plain char may be negative; without the cast, byte 0xc3 would widen to a negative int and
    // print as more than two hex digits.
    const auto b = static_cast<unsigned char>(ch);
    // The backslash is escaped too, so a typed \x1b cannot be mistaken for an escaped control
    // byte.
    if (b >= 0x20 && b < 0x7f && b != '\\') {
      s += ch;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      s += hex;
    }
  }
  // The limit counts bytes of the argument, not of the result: 60 escape characters come out as
  // 240 columns, still without an ellipsis.
  if (arg.size() > SHOWN_ARGUMENT_BYTES) s += "\u2026";
  return s;
}

// "kitty, sixel or blocks"
std::string presenter_list(const ProgramInfo& program) {
  std::string s;
  const std::size_t n = program.presenters.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Only the last name gets " or ": two names give "a or b", and a single one stands alone.
    if (i > 0) s += i + 1 == n ? " or " : ", ";
    s += program.presenters[i];
  }
  return s;
}

// `lead` and the words, broken into lines of at most 79 columns, the lines
// after the first indented as far as the words start.
std::string wrapped(const std::string& lead, std::string_view words) {
  constexpr std::size_t WIDTH = 79;
  std::string s, line = lead;
  bool empty = true;
  while (!words.empty()) {
    // Without a further space find returns npos, which min turns into the rest of the text.
    const std::size_t end = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, end);
    // Drops the word and its space; the last word has none, and removing more than is left would
    // be undefined.
    words.remove_prefix(std::min(end + 1, words.size()));
    // A word too long for any line still goes on one, since a line without words is never broken
    // off.
    if (!empty && line.size() + 1 + word.size() > WIDTH) {
      s += line + "\n";
      line = std::string(lead.size(), ' ');
      empty = true;
    }
    line += (empty ? "" : " ") + std::string(word);
    empty = false;
  }
  return s + line + "\n";
}

}  // namespace

std::string graphics_setting_warning(const ProgramInfo& program, const char* setting) {
  if (setting == nullptr || program.presenters.empty()) return {};
  const std::string_view value(setting);
  // Named in any case, as the presenter choice reads it.
  const auto same = [](std::string_view a, std::string_view b) {
    // Only the setting's side is lowered, so the presenters' names must be in lower case. Lengths
    // count as well: "six" does not match "sixel".
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
  };
  for (const std::string_view name : program.presenters)
    if (same(value, name)) return {};
  return std::string(program.name) + ": GUESS_GRAPHICS='" + shown(value) + "' is none of " + presenter_list(program) +
         "; the logo is drawn as the terminal allows\n";
}

std::vector<KeyHelp> key_help() {
  std::vector<KeyHelp> rows;
  std::vector<Edit> edits;
  for (const EditKey& k : EDIT_KEYS) {
    // edits[i] is the action of rows[i], so both lists must grow together. Keys of one action
    // share a row even when they are apart in EDIT_KEYS.
    std::size_t i = 0;
    while (i < edits.size() && edits[i] != k.edit) ++i;
    if (i == edits.size()) {
      edits.push_back(k.edit);
      rows.push_back({k.name, describe(k.edit)});
    } else {
      rows[i].keys += std::string(", ") + k.name;
    }
  }
  return rows;
}

std::string number_in_words(std::size_t n) {
  constexpr std::string_view WORDS[] = {"no",    "one",  "two", "three", "four", "five",  "six",
                                        "seven", "eight", "nine", "ten",  "eleven", "twelve"};
  // The index is the number itself: 0 gives "no", 12 "twelve", and 13 falls back to digits.
  return n < std::size(WORDS) ? std::string(WORDS[n]) : std::to_string(n);
}

std::string version_text(const ProgramInfo& program) {
  return std::string(program.name) + " " + GUESS_VERSION + "\n";
}

std::string help_text(const ProgramInfo& program) {
  const std::string name(program.name);
  std::string s = "Usage: " + name + " [--help | --version]\n\n";
  s += "The number-guessing game of the old PC text screen, " + std::string(program.language) + " edition.\n";
  s += "It draws a whole number from 1 to 100. At the menu, 1 starts a game, 2 shows\n"
       "the best result of this run and 3 says farewell; each answer and each guess\n"
       "ends with Enter. The guess 666 ends the program at once.\n";
  if (program.edition.shows_logo) s += "At the end it draws the logo picture LOGO.BMP from drive A:.\n";
  s += "\nKeys while typing a line (it starts in overwrite mode):\n";
  for (const KeyHelp& k : key_help()) {
    std::string line = "  " + k.keys;
    // Descriptions start at column 23, or two spaces after a longer key list: "Left, Ctrl+]" with
    // its indent takes 14 and gets 9 spaces.
    line.resize(std::max<std::size_t>(line.size() + 2, 23), ' ');
    s += line + std::string(k.what) + "\n";
  }
  s += "\nEnvironment:\n";
  if (program.edition.shows_logo) {
    s += "  GUESS_DRIVE_A   the folder that stands for drive A: (default: drive_a beside\n"
         "                  the program, else the one installed with it)\n"
         "  GUESS_GRAPHICS  how the logo is drawn: " + presenter_list(program) + " (default:\n"
         "                  what the terminal answers it supports)\n";
  }
  s += "  COLORTERM       truecolor or 24bit: the PC's exact colours; else 16 colours\n"
       "  TERM            the terminal's terminfo entry: what it can show and how\n";
  s += "\nExit status:\n";
  // A one-digit code makes a lead of 5 columns, so continued lines are indented by 5.
  for (const ExitStatus& e : EXIT_STATUSES) s += wrapped("  " + std::to_string(e.code) + "  ", e.when);
  s += "  Ended by a signal from outside, the program ends by that signal once the\n"
       "  terminal has been handed back.\n";
  s += "\nOptions:\n"
       "  --help     shows this help\n"
       "  --version  shows the version\n";
  return s;
}

CommandLine read_command_line(const ProgramInfo& program, std::span<const char* const> args) {
  CommandLine c;
  if (args.empty()) return c;
  c.play = false;
  // Every argument is checked before any is obeyed.
  for (const char* arg : args) {
    const std::string_view a(arg);
    if (a == "--help" || a == "--version") continue;
    const std::string name(program.name);
    // The first refused argument ends the check with out still empty: "--help x" reports x and
    // shows no help.
    c.exit_code = EXIT_REFUSED_ARGUMENT;
    c.err = name + ": " + (a.starts_with('-') ? "unknown option '" : "unexpected argument '") + shown(a) + "'\n" +
            "Try '" + name + " --help' for more information.\n";
    return c;
  }
  // With several accepted options the first decides: "--version --help" shows the version.
  c.out = std::string_view(args.front()) == "--help" ? help_text(program) : version_text(program);
  return c;
}

}  // namespace guess
