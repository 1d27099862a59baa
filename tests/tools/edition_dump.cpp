// Writes the golden dump of each edition of the list into tests/editions/, or
// of the programs named:
//   edition_dump <source folder> [program...]
// Run it after changing an edition's texts, and read the dump's difference
// before committing it.
#include <fstream>
#include <iostream>
#include <string>

#include "support/edition_dump.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: edition_dump <source folder> [program...]\n";
    return 2;
  }
  int written = 0;
  for (const guess::ListedEdition& e : guess::LISTED_EDITIONS) {
    bool asked = argc == 2;
    for (int i = 2; i < argc; ++i) asked = asked || e.program == argv[i];
    if (!asked) continue;
    const std::string path = std::string(argv[1]) + "/" + guess::dump_path(e.program);
    std::ofstream out(path, std::ios::binary);
    out << guess::dump_edition(e);
    out.close();
    if (!out) {
      std::cerr << "edition_dump: cannot write " << path << "\n";
      return 1;
    }
    std::cout << "wrote " << path << "\n";
    ++written;
  }
  if (written != (argc == 2 ? static_cast<int>(guess::LISTED_EDITIONS.size()) : argc - 2)) {
    std::cerr << "edition_dump: a program named is not in the editions' list\n";
    return 1;
  }
  return 0;
}
