// The logo in a real terminal (tmux, so half blocks): the
// wait text while the colours load, the picture while it is drawn, and an
// empty text screen once the program has ended.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"

namespace guess::e2e {
namespace {

// The program that draws the logo, and what it shows, from its record.
const ListedEdition& LOGO_EDITION = first_edition_that([](const Edition& e) { return e.shows_logo; });
const std::string LOGO_PROGRAM = std::string(GUESS_BIN_DIR) + "/" + std::string(LOGO_EDITION.program);
const ShownTexts TEXTS(*LOGO_EDITION.edition);

// A drive folder with a 320 x 200 picture: the upper half red on the left and
// green on the right, the lower half blue, and at the right edge a stripe of
// red and blue half cells (it keeps every row's end visible to the capture,
// which drops blanks at the end of a row whatever their colour).
class PictureDrive {
 public:
  PictureDrive() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "guess_e2e_drive_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::vector<std::uint8_t> b(1078 + 320 * 200, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 1078);
    put32(14, 40);
    put32(18, 320);
    put32(22, 200);
    b[26] = 1;
    b[28] = 8;
    // Colour table entries: blue, green, red, reserved.
    const std::uint8_t table[4][3] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) b[54 + 4 * i + k] = table[i][k];
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        std::uint8_t c = y >= 100 ? 3 : (x < 160 ? 1 : 2);
        if (x >= 316) c = y % 8 < 4 ? 1 : 3;
        b[1078 + (199 - y) * 320 + x] = c;  // stored bottom-up
      }
    std::ofstream(path_ / "LOGO.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  ~PictureDrive() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

constexpr int RED = ScreenCell::RGB_FLAG | 0xFF0000;
constexpr int GREEN = ScreenCell::RGB_FLAG | 0x00FF00;
constexpr int BLUE = ScreenCell::RGB_FLAG | 0x0000FF;

// A character cell showing one colour over its whole area.
bool solid(const ScreenCell& c, int colour) {
  return c.bg == colour && (c.glyph == " " || (c.glyph == "\u2580" && c.fg == colour));
}

TEST(LogoE2E, PictureShowsWhileDrawnAndTheEndLeavesAnEmptyScreen) {
  PictureDrive drive;
  RunOptions o;
  o.env = {{"GUESS_DRIVE_A", drive.path()}, {"COLORTERM", "truecolor"}};
  TmuxRun run(LOGO_PROGRAM, o);
  ASSERT_TRUE(run.wait_for_text(TEXTS.title)) << run.capture().dump();
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");

  const std::string& wait_text = TEXTS.logo_palette_wait;
  bool saw_wait_text = false, saw_upper_half = false, saw_lower_half = false;
  std::size_t most_dots = 0;
  std::optional<int> status;
  const auto start = std::chrono::steady_clock::now();
  while (!(status = run.wait_for_exit(20ms)) && std::chrono::steady_clock::now() - start < 20s) {
    if (!run.alternate_screen()) continue;
    const Screen s = run.capture();
    // A character of the 40-column grid covers two cells: it shows in the first.
    std::string top;
    for (int c = 1; c <= 80; c += 2) top += s.row(1).at(c).glyph;
    while (!top.empty() && top.back() == ' ') top.pop_back();
    if (top.rfind(wait_text, 0) == 0) {
      saw_wait_text = true;
      const std::string rest = top.substr(wait_text.size());
      EXPECT_EQ(rest.find_first_not_of('.'), std::string::npos) << top;
      most_dots = std::max(most_dots, rest.size());
    }
    // Rows 1-12 of cells show the upper half, rows 13-25 the lower one.
    const bool upper = solid(s.row(3).at(10), RED) && solid(s.row(10).at(70), GREEN);
    const bool lower = solid(s.row(20).at(40), BLUE) && solid(s.row(24).at(1), BLUE);
    saw_upper_half = saw_upper_half || (upper && !lower);
    saw_lower_half = saw_lower_half || (upper && lower);
  }
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(saw_wait_text);
  EXPECT_LE(most_dots, 9u);
  EXPECT_GE(most_dots, 1u);
  EXPECT_TRUE(saw_upper_half) << "the picture grows from the top";
  EXPECT_TRUE(saw_lower_half) << "the picture is drawn down to its last rows";

  EXPECT_FALSE(run.alternate_screen());
  const Screen after = run.capture();
  for (const ScreenRow& r : after.rows) EXPECT_EQ(r.text, "") << after.dump();
  const TmuxRun::Cursor c = run.cursor();
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.col, 1);
  // The logo file is read, never changed.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(drive.path()) / "LOGO.BMP"), 1078u + 64000u);
}

TEST(LogoE2E, MissingLogoPrintsItsMessageAndLeavesNoFile) {
  PictureDrive drive;
  std::filesystem::remove(std::filesystem::path(drive.path()) / "LOGO.BMP");
  RunOptions o;
  o.env = {{"GUESS_DRIVE_A", drive.path()}};
  TmuxRun run(LOGO_PROGRAM, o);
  ASSERT_TRUE(run.wait_for_text(TEXTS.title)) << run.capture().dump();
  run.wait_until_still();
  run.type("3");
  run.press("Enter");
  ASSERT_TRUE(run.wait_for_text(TEXTS.farewell_end)) << run.capture().dump();
  run.wait_until_still();
  run.type("k");
  const std::optional<int> status = run.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << run.capture().dump();
  EXPECT_EQ(*status, 0);
  const Screen s = run.capture();
  EXPECT_EQ(s.row(6).text.rfind(TEXTS.logo_not_found, 0), 0u) << s.dump();
  EXPECT_TRUE(s.row(6).at(1).blink);
  EXPECT_TRUE(std::filesystem::is_empty(drive.path()));
}

}  // namespace
}  // namespace guess::e2e
