// The README's table of editing keys says what the editor's own table says.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/line_editor.h"

namespace guess {
namespace {

struct Row {
  std::string keys;
  std::string what;
  std::string insert;
};

std::string trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows of the table that follows the marker comment.
std::vector<Row> readme_rows() {
  std::ifstream in(GUESS_SOURCE_DIR "/README.md");
  std::string line;
  while (std::getline(in, line) && line.find("checked against the editor's key table") == std::string::npos) {
  }
  std::vector<Row> rows;
  std::getline(in, line);  // header
  std::getline(in, line);  // rule
  while (std::getline(in, line) && line.rfind("| ", 0) == 0) {
    std::vector<std::string> cells;
    // Each cell ends at " |"; the first starts behind the leading "| ".
    std::string rest = line.substr(2);
    for (std::size_t bar; (bar = rest.find(" |")) != std::string::npos; rest = rest.substr(bar + 2))
      cells.push_back(trim(rest.substr(0, bar)));
    if (cells.size() == 3) rows.push_back({cells[0], cells[1], cells[2]});
  }
  return rows;
}

// The editor's table grouped as the README shows it: the keys of one edit
// together, in the order they first appear.
std::vector<Row> editor_rows() {
  std::vector<Row> rows;
  std::vector<Edit> edits;
  for (const EditKey& k : EDIT_KEYS) {
    std::size_t i = 0;
    while (i < edits.size() && edits[i] != k.edit) ++i;
    const std::string name = k.name;
    if (i == edits.size()) {
      edits.push_back(k.edit);
      const char* insert = k.edit == Edit::toggle_insert ? "switched" : k.keeps_insert ? "kept" : "overwrite";
      rows.push_back({name, std::string(describe(k.edit)), insert});
    } else {
      rows[i].keys += ", " + name;
    }
  }
  return rows;
}

TEST(ReadmeKeys, TableMatchesTheEditorsKeys) {
  const std::vector<Row> readme = readme_rows(), editor = editor_rows();
  ASSERT_FALSE(readme.empty()) << "no key table found in README.md";
  ASSERT_EQ(readme.size(), editor.size());
  for (std::size_t i = 0; i < editor.size(); ++i) {
    EXPECT_EQ(readme[i].keys, editor[i].keys) << "row " << i + 1;
    EXPECT_EQ(readme[i].what, editor[i].what) << "row " << i + 1 << " (" << editor[i].keys << ")";
    EXPECT_EQ(readme[i].insert, editor[i].insert) << "row " << i + 1 << " (" << editor[i].keys << ")";
  }
}

}  // namespace
}  // namespace guess
