// With output to a pipe, nothing is drawn and the last screen comes out as
// plain text at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace guess::e2e {
namespace {

const std::string GUESS_A = std::string(GUESS_BIN_DIR) + "/guess_a";

std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool is_address(std::string_view s) {
  if (s.size() < 9 || s[4] != ':') return false;
  for (std::size_t i = 0; i < 9; ++i)
    if (i != 4 && !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  return true;
}

// The fatal report of the logo is written on the graphics screen, whose text
// grid is the last screen: the report is in the text, in rows of 40 columns.
TEST(PlainOutput, AFatalErrorInTheLogoLeavesItsReportInThePipe) {
  char tmpl[] = "/tmp/guess-plain-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string drive = tmpl;
  {
    // The shipped logo with a height of 0: its layout divides by zero.
    std::ifstream in(std::string(GUESS_DRIVE_A_DIR) + "/LOGO.BMP", std::ios::binary);
    std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bmp.size(), 54u);
    bmp[22] = bmp[23] = '\0';
    std::ofstream(drive + "/LOGO.BMP", std::ios::binary) << bmp;
  }
  int status = -1;
  // The menu's answer, the farewell's key; the end of the keys is the report's key.
  const std::string out =
      run_command("printf '3\\nk' | env GUESS_DRIVE_A=" + shell_quote(drive) + " " + shell_quote(GUESS_A), &status);
  std::filesystem::remove_all(drive);
  EXPECT_EQ(status, 1) << out;

  std::vector<std::string> lines;
  std::istringstream split(out);
  for (std::string l; std::getline(split, l);) lines.push_back(l);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(code_points(l), 40u) << l;
    joined += l;
  }
  const std::string head = "Division by zero in module GUESS_A  at address ";
  const std::size_t at = joined.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_TRUE(is_address(std::string_view(joined).substr(at + head.size(), 9))) << out;
  EXPECT_EQ(lines.back(), "Hit any key to return to system") << out;
  EXPECT_EQ(out.find("Kiitos"), std::string::npos) << "the farewell screen was left for the picture\n" << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no terminal control in the text";
  EXPECT_EQ(out.back(), '\n');
}

}  // namespace
}  // namespace guess::e2e
