// Writes the manual page from its template: the version, the installed
// drive A: folder, the editing keys and the exit statuses, as the programs'
// help lists them, and the programs of the editions' list and their count.
//   make_man <template> <output> <version> <drive A: folder>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "editions/edition.h"
#include "programs/command_line.h"

namespace {

// Text as roff shows it literally: backslashes escaped, and a line that
// would start with a control character kept as text.
std::string roff(std::string_view text) {
  std::string s;
  if (!text.empty() && (text.front() == '.' || text.front() == '\'')) s += "\\&";
  for (const char ch : text) {
    if (ch == '\\') {
      s += "\\e";
    } else if (ch == '-') {
      s += "\\-";
    } else {
      s += ch;
    }
  }
  return s;
}

std::string capitalized(std::string s) {
  if (!s.empty()) s.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(s.front())));
  return s;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: make_man <template> <output> <version> <drive A: folder>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "make_man: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string keys;
  for (const guess::KeyHelp& k : guess::key_help()) keys += ".TP\n.B " + roff(k.keys) + "\n" + roff(k.what) + "\n";
  std::string programs, synopsis, editions;
  for (const guess::ListedEdition& e : guess::LISTED_EDITIONS) {
    const std::string name = roff(e.program);
    programs += (programs.empty() ? "" : ", ") + name;
    synopsis += (synopsis.empty() ? "" : ".br\n") + (".B " + name + "\n.RB [ \\-\\-help \" | \" \\-\\-version ]\n");
    editions += ".TP\n.B " + name + "\n" + roff(e.language) + ".\n";
    if (e.edition->shows_logo)
      editions +=
          "At the end it shows the logo picture\n.I LOGO.BMP\nfrom drive A: in the graphics mode, after the farewell screen, "
          "once a key\nhas been pressed there.\n";
  }
  std::string exit_status;
  for (const guess::ExitStatus& s : guess::EXIT_STATUSES)
    exit_status += ".TP\n.B " + std::to_string(s.code) + "\n" + roff(capitalized(std::string(s.when))) + ".\n";
  const std::string count = capitalized(guess::number_in_words(guess::LISTED_EDITIONS.size()));
  std::string page = text.str();
  replace_all(page, "@EDITION_COUNT@", count);
  replace_all(page, "@EXIT_STATUS@\n", exit_status);
  replace_all(page, "@PROGRAMS@", programs);
  replace_all(page, "@SYNOPSIS@\n", synopsis);
  replace_all(page, "@EDITIONS@\n", editions);
  replace_all(page, "@KEYS@\n", keys);
  replace_all(page, "@VERSION@", argv[3]);
  replace_all(page, "@DRIVE_A@", roff(argv[4]));
  std::ofstream out(argv[2], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "make_man: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
