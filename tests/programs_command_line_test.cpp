// The command line: --help and --version answer and end, anything else is
// refused with a message, and no argument at all starts the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "programs/command_line.h"
#include "support/every_edition.h"

namespace guess {
namespace {

// Checks what a program does with its arguments before a game starts: each call returns a value
// holding the text for standard output or standard error, the exit code and whether to play, so no
// process is run here. The same constants serve as programs with all presenters, without sixel and
// without a logo, and tests compare their help and warnings. Other tests hold the help against the
// tables it must agree with, namely the editing keys and the exit statuses. The last two read the
// README and compare its first sentence and hint table with the build's list of editions, so
// changing an edition can fail them.
constexpr std::string_view ALL_PRESENTERS[] = {"kitty", "sixel", "blocks"};
constexpr std::string_view WITHOUT_SIXEL[] = {"kitty", "blocks"};
const ProgramInfo FINNISH{"guess_a", "Finnish", FINNISH_EDITION, ALL_PRESENTERS};
const ProgramInfo FINNISH_WITHOUT_SIXEL{"guess_a", "Finnish", FINNISH_EDITION, WITHOUT_SIXEL};
// No presenters are given, which makes this the program without a logo: its help must leave out
// the logo settings, and a graphics setting brings no warning.
const ProgramInfo SWEDISH{"guess_b", "Swedish", SWEDISH_EDITION};

// The list holds only what follows the program's own name, so an empty one means that nothing was
// typed. The vector keeps pointers, so the strings must outlive the call.
CommandLine read(const ProgramInfo& p, std::vector<const char*> args) { return read_command_line(p, args); }

TEST(CommandLine, NoArgumentsPlays) {
  const CommandLine c = read(FINNISH, {});
  EXPECT_TRUE(c.play);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "");
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<const char*> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, help_text(FINNISH)},
      {{"--version"}, std::string("guess_a ") + GUESS_VERSION + "\n"},
      {{"--version", "--help"}, std::string("guess_a ") + GUESS_VERSION + "\n"},  // the first one counts
      {{"--help", "--help"}, help_text(FINNISH)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CommandLine r = read(FINNISH, c.args);
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, AnythingElseIsRefusedWithTheHint) {
  struct Case {
    std::vector<const char*> args;
    std::string first_line;
  };
  // A leading '-' alone decides the wording: "-" and "--" count as options, while the empty string
  // and one starting with ESC are arguments. The backslash is escaped too, as \x5c, so a typed
  // "\x1b" cannot be mistaken for an escaped ESC byte.
  const Case cases[] = {
      {{"--nonsense"}, "guess_a: unknown option '--nonsense'"},
      {{"-h"}, "guess_a: unknown option '-h'"},
      {{"--help=x"}, "guess_a: unknown option '--help=x'"},
      {{"-"}, "guess_a: unknown option '-'"},
      {{"--"}, "guess_a: unknown option '--'"},
      {{"play"}, "guess_a: unexpected argument 'play'"},
      {{""}, "guess_a: unexpected argument ''"},
      // Checked before anything is obeyed: no help when a later argument is wrong.
      {{"--help", "extra"}, "guess_a: unexpected argument 'extra'"},
      // What reaches the terminal is never a control sequence.
      {{"\x1b[2J\x07"}, "guess_a: unexpected argument '\\x1b[2J\\x07'"},
      {{"p\xc3\xa4\\"}, "guess_a: unexpected argument 'p\\xc3\\xa4\\x5c'"},
  };
  // A long argument is cut: the message stays one short line, whatever was passed.
  const std::string sixty(60, 'x'), long_arg = sixty + std::string(131'000, 'y');
  // The dash counts towards the limit of 60, so the message keeps '-' and 59 of the x's, hence
  // substr(1) in the expected text.
  const std::string long_option = "-" + long_arg;
  // The cut is made on the bytes passed, before escaping: 20 control bytes and 40 z's are kept,
  // and they show as 20 * 4 + 40 = 120 characters.
  const std::string long_escaped = std::string(20, '\x01') + std::string(200, 'z');
  std::string escaped_sixty;
  for (int i = 0; i < 20; ++i) escaped_sixty += "\\x01";
  escaped_sixty += std::string(40, 'z');
  // Exactly 60 bytes pass whole, without the ellipsis. The rows point into the strings above,
  // which must therefore live until the loop is done.
  const Case cut[] = {
      {{sixty.c_str()}, "guess_a: unexpected argument '" + sixty + "'"},
      {{long_arg.c_str()}, "guess_a: unexpected argument '" + sixty + "\u2026'"},
      {{long_option.c_str()}, "guess_a: unknown option '-" + sixty.substr(1) + "\u2026'"},
      {{long_escaped.c_str()}, "guess_a: unexpected argument '" + escaped_sixty + "\u2026'"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(cut), std::end(cut));
  for (const Case& c : all) {
    SCOPED_TRACE(c.first_line);
    const CommandLine r = read(FINNISH, c.args);
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.first_line + "\nTry 'guess_a --help' for more information.\n");
  }
}

TEST(CommandLine, HelpNamesEveryEditingKeyAndOnlyTheProgramsOwnSettings) {
  const std::string a = help_text(FINNISH), b = help_text(SWEDISH);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the usage line.
  EXPECT_EQ(a.rfind("Usage: guess_a [--help | --version]\n", 0), 0u);
  EXPECT_NE(a.find("Finnish edition"), std::string::npos);
  EXPECT_EQ(b.rfind("Usage: guess_b [--help | --version]\n", 0), 0u);
  for (const EditKey& k : EDIT_KEYS) EXPECT_NE(a.find(k.name), std::string::npos) << k.name;
  for (const char* setting : {"GUESS_DRIVE_A", "GUESS_GRAPHICS", "LOGO.BMP"}) {
    EXPECT_NE(a.find(setting), std::string::npos) << setting;
    EXPECT_EQ(b.find(setting), std::string::npos) << setting << ": guess_b draws no logo";
  }
  for (const std::string* text : {&a, &b}) {
    EXPECT_NE(text->find("COLORTERM"), std::string::npos);
    // The blanks in front matter: without them COLORTERM could satisfy the search for TERM.
    EXPECT_NE(text->find("  TERM "), std::string::npos);
    EXPECT_NE(text->find("  2  a refused argument"), std::string::npos);
    std::size_t start = 0;
    // The length is counted in bytes without the newline, so 79 is the longest line that passes.
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 79u) << text->substr(start, end - start);
  }
}

TEST(CommandLine, KeyHelpGroupsTheEditorsTableInOrder) {
  const std::vector<KeyHelp> rows = key_help();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().keys, "Left, Ctrl+]");
  EXPECT_EQ(rows.front().what, "one character left");
  // Every key once, each beside the first key of the same edit.
  std::vector<std::string> grouped, listed;
  for (const KeyHelp& r : rows) {
    EXPECT_FALSE(r.what.empty()) << r.keys;
    std::string rest = r.keys;
    // "Left, Ctrl+]" gives "Left" here and leaves "Ctrl+]" for the push after the loop. A key name
    // containing a comma and a blank would be split in two.
    for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos; rest = rest.substr(comma + 2))
      grouped.push_back(rest.substr(0, comma));
    grouped.push_back(rest);
  }
  for (const EditKey& k : EDIT_KEYS) listed.push_back(k.name);
  // Grouping moves keys away from their table order, so both lists are sorted before comparing.
  // Duplicates stay, so a key that is missing or grouped twice still shows as a difference.
  std::sort(grouped.begin(), grouped.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(grouped, listed);
}


TEST(CommandLine, HelpNamesThePresentersBuiltIn) {
  EXPECT_NE(help_text(FINNISH).find("how the logo is drawn: kitty, sixel or blocks"), std::string::npos);
  const std::string without = help_text(FINNISH_WITHOUT_SIXEL);
  EXPECT_NE(without.find("how the logo is drawn: kitty or blocks"), std::string::npos);
  EXPECT_EQ(without.find("sixel"), std::string::npos);
}

TEST(CommandLine, AGraphicsSettingThatNamesNoPresenterIsWarnedOfInOneSafeLine) {
  struct Case {
    const ProgramInfo* program;
    const char* setting;
    std::string warning;
  };
  const std::string tail = " is none of kitty, sixel or blocks; the logo is drawn as the terminal allows\n";
  // An unset variable (null) is silent, but one set to nothing is warned of. Upper and lower case
  // are alike, while a blank at the end is not forgiven. A newline in the value comes out as \x0a,
  // which keeps the warning on one line.
  const Case cases[] = {
      {&FINNISH, nullptr, ""},
      {&FINNISH, "kitty", ""},
      {&FINNISH, "sixel", ""},
      {&FINNISH, "blocks", ""},
      {&FINNISH, "", "guess_a: GUESS_GRAPHICS=''" + tail},
      {&FINNISH, "Kitty", ""},
      {&FINNISH, "BLOCKS", ""},
      {&FINNISH, "kitty ", "guess_a: GUESS_GRAPHICS='kitty '" + tail},
      {&FINNISH, "foo", "guess_a: GUESS_GRAPHICS='foo'" + tail},
      {&FINNISH, "\x1b]0;x\x07\n", "guess_a: GUESS_GRAPHICS='\\x1b]0;x\\x07\\x0a'" + tail},
      {&FINNISH_WITHOUT_SIXEL, "sixel",
       "guess_a: GUESS_GRAPHICS='sixel' is none of kitty or blocks; the logo is drawn as the terminal allows\n"},
      // A program without the logo has no use for the setting.
      {&SWEDISH, "foo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    EXPECT_EQ(graphics_setting_warning(*c.program, c.setting), c.warning);
  }
}

}  // namespace
}  // namespace guess

namespace guess {
namespace {

TEST(CommandLine, HelpListsEveryExitStatusTheProgramsGive) {
  // What program_main returns: 0, 1 for a fatal error report, for memory run
  // out, for a terminal refused and for a failure it reports, 2 for a refusal.
  const std::string help = help_text(SWEDISH);
  // The section runs from the newline before its heading to the end of the help. Without the
  // heading, find gives npos and substr throws, which fails the test.
  const std::string section = help.substr(help.find("\nExit status:\n"));
  std::vector<int> codes;
  for (const ExitStatus& s : EXIT_STATUSES) {
    codes.push_back(s.code);
    // The newline and the blanks on both sides tie the number to the start of a row, so a digit
    // inside a description does not count.
    EXPECT_NE(section.find("\n  " + std::to_string(s.code) + "  "), std::string::npos) << s.code;
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2}));
  std::string flat;  // the section's words with its line breaks as blanks
  // Runs of blanks and newlines shrink to one blank, so a phrase is found even where the help
  // wraps it, as in "cannot position" and "the cursor" on two rows.
  for (std::size_t i = 0; i < section.size(); ++i) {
    if (section[i] == '\n' || section[i] == ' ') {
      if (flat.empty() || flat.back() != ' ') flat += ' ';
    } else {
      flat += section[i];
    }
  }
  for (const char* when : {"fatal error report", "out of memory", "cannot position the cursor", "refused argument"})
    EXPECT_NE(flat.find(when), std::string::npos) << when;
  EXPECT_EQ(read(SWEDISH, {"x"}).exit_code, EXIT_REFUSED_ARGUMENT);
}

TEST(Readme, SaysHowManyProgramsTheListHasAndNamesEach) {
  std::ifstream in(GUESS_SOURCE_DIR "/README.md");
  std::string text, line;
  // Lines that are not empty are joined by one blank, so the heading and a wrapped first sentence
  // become one string. A README that cannot be opened leaves the text empty, and the comparison
  // below fails.
  while (std::getline(in, line))
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  std::vector<std::string_view> languages;
  std::string programs;
  for (std::size_t i = 0; i < LISTED_EDITIONS.size(); ++i) {
    const ListedEdition& e = LISTED_EDITIONS[i];
    // Two programs in one language add it once, so the count of languages can be lower than that
    // of programs.
    if (std::find(languages.begin(), languages.end(), e.language) == languages.end()) languages.push_back(e.language);
    // Three programs read "x, y and z": a comma before the second, "and" before the last, nothing
    // before the first.
    if (i > 0) programs += i + 1 == LISTED_EDITIONS.size() ? " and " : ", ";
    programs += "`" + std::string(e.program) + "` (" + std::string(e.language) + ")";
  }
  std::string count = number_in_words(LISTED_EDITIONS.size());
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char.
  count.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(count.front())));
  const std::string want = count + " terminal programs of one number-guessing game, in " +
                           number_in_words(languages.size()) + " languages: " + programs + ".";
  EXPECT_EQ(text.rfind("# Guess the number " + want, 0), 0u) << "the README's first sentence should read: " << want;
}

TEST(Readme, HintTableHasARowOfEveryProgramWithItsHints) {
  std::ifstream in(GUESS_SOURCE_DIR "/README.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const ListedEdition& e : LISTED_EDITIONS) {
    // The closing backtick belongs to the match, so a program whose name merely begins with this
    // one does not supply the row.
    const std::string start = "| `" + std::string(e.program) + "` | \"";
    const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    // This has to stop the test, since the loop below dereferences the row.
    ASSERT_NE(row, lines.end()) << "no row of " << e.program << " in the README's hint table";
    // The records hold code page 437 bytes and the README is UTF-8, so hints are converted first.
    // Only the opening quote is searched for, so the quoted text may go on after the hint.
    for (const std::string_view hint : {e.edition->messages.hint_lower, e.edition->messages.hint_higher})
      EXPECT_NE(row->find("\"" + rows::utf8(hint)), std::string::npos) << e.program << ": " << rows::utf8(hint);
  }
}

}  // namespace
}  // namespace guess
