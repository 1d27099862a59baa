// Writes the page's key lists (game_keys.js) from the line editor's key
// table and the page's keys, so that the page takes exactly the keys the
// program gives meaning to:
//   make_game_keys <game_keys.js>
// (A .cc file: the web layer's library takes its folder's .cpp files.)
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "web/page_keys.h"

namespace {

std::string quoted(std::string_view s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\\' || c == '\'') q += '\\';
    q += c;
  }
  return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_game_keys <game_keys.js>\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Made by the build (web/tools/make_game_keys.cc) from the line editor's key table\n"
         "// (console/line_editor.cpp) and the page's keys (web/page_keys.cpp).\n"
         "// With Ctrl alone: the game's keys; every other Ctrl key is the browser's.\n"
         "export const GAME_CTRL = new Set([";
  bool first = true;
  for (const std::string_view k : guess::game_ctrl_keys()) {
    out << (first ? "" : ", ") << quoted(k);
    first = false;
  }
  out << "]);\n// A key the browser leaves unnamed, by its place: only those no layout renames.\n"
         "export const KEY_AT = {";
  first = true;
  for (const guess::PlacedKey& p : guess::PLACED_KEYS) {
    out << (first ? "" : ", ") << quoted(p.code) << ": " << quoted(p.name);
    first = false;
  }
  out << "};\n";
  out.close();
  if (!out) {
    std::cerr << "make_game_keys: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
