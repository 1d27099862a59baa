// The table of presenters: each row's name is what GUESS_GRAPHICS takes, and
// the README and the manual list exactly the table's names, in its order.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/choice.h"
#include "graphics/presenter.h"

namespace guess {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << path;
  return s.str();
}

std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const Presenter p : all_presenters()) names.emplace_back(presenter_kind(p).name());
  return names;
}

// The README's row of GUESS_GRAPHICS: "how the logo is drawn: `kitty`,
// `sixel` or `blocks`, in any case ...", the words in backticks before the
// first parenthesis.
std::vector<std::string> readme_names() {
  const std::string readme = read_file(GUESS_SOURCE_DIR "/README.md");
  const std::size_t row = readme.find("| `GUESS_GRAPHICS` |");
  EXPECT_NE(row, std::string::npos);
  const std::size_t from = readme.find("how the logo is drawn:", row);
  const std::size_t to = readme.find('(', from);
  EXPECT_LT(to, readme.find('\n', row));
  const std::string list = readme.substr(from, to - from);
  std::vector<std::string> names;
  for (std::size_t a = list.find('`'); a != std::string::npos; a = list.find('`', a + 1)) {
    const std::size_t b = list.find('`', a + 1);
    names.push_back(list.substr(a + 1, b - a - 1));
    a = b;
  }
  return names;
}

// The manual's entry for GUESS_GRAPHICS: ".BR kitty ," ".B sixel" "or"
// ".BR blocks ." after "How the logo is drawn", each name the first word
// of a font line.
std::vector<std::string> manual_names() {
  std::istringstream page(read_file(GUESS_SOURCE_DIR "/programs/guess.6.in"));
  std::string line;
  while (std::getline(page, line) && line.rfind("How the logo is drawn", 0) != 0) {
  }
  std::vector<std::string> names;
  while (std::getline(page, line) && (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0 || line == "or")) {
    if (line == "or") continue;
    std::istringstream words(line.substr(line.find(' ') + 1));
    std::string name;
    words >> name;
    names.push_back(name);
  }
  return names;
}

TEST(Presenters, TheReadmeAndTheManualListTheTablesNames) {
  EXPECT_EQ(readme_names(), table_names());
  EXPECT_EQ(manual_names(), table_names());
}

TEST(Presenters, EachRowIsNamedByTheSettingInAnyCaseWhereItIsBuiltIn) {
  std::vector<std::string_view> built;
  for (const Presenter p : all_presenters()) {
    const PresenterKind& kind = presenter_kind(p);
    const std::string name(kind.name());
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, upper) << "lower-case letters";
    const std::optional<Presenter> want = kind.built_in() ? std::optional(p) : std::nullopt;
    EXPECT_EQ(presenter_setting(name), want) << name;
    EXPECT_EQ(presenter_setting(upper), want) << upper;
    if (kind.built_in()) built.push_back(kind.name());
  }
  EXPECT_TRUE(std::ranges::equal(graphics_setting_names(), built)) << "the public list is the table's, built in";
  EXPECT_TRUE(presenter_kind(FALLBACK_PRESENTER).built_in());
  EXPECT_EQ(presenter_kind(FALLBACK_PRESENTER).query(), "") << "the fallback needs nothing of the terminal";
}

}  // namespace
}  // namespace guess
