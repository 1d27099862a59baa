// The screenshot judge on made-up windows: the shipped logo drawn at known
// scales and places, with the faults a terminal can show.
#include "x11/screen_check.h"
#include "x11/x_terminal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace guess::x11 {
namespace {

// Read from disk on first use and kept for the whole run, so the drawing helpers and the
// expectations work from one and the same picture.
const IndexedPicture& logo() {
  static const IndexedPicture p = read_bmp8(std::string(GUESS_DRIVE_A_DIR) + "/LOGO.BMP");
  return p;
}

// The logo drawn pixel for pixel (nearest neighbour) into a window of w x h
// filled with `around`, its corner at (left, top).
Image drawn(int w, int h, double sx, double sy, double left, double top, Rgb around) {
  // Each screen pixel is sampled at its centre. At scale 2 with the corner at 8, y = 8 gives 0.25
  // and row 0, y = 10 gives 1.25 and row 1. The floor matters just outside the picture: y = 7
  // gives -0.25, which a bare cast would turn into row 0 and so draw the logo one pixel too far
  // up.
  const IndexedPicture& p = logo();
  Image img{w, h, std::vector<Rgb>(static_cast<std::size_t>(w) * h, around)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int u = static_cast<int>(std::floor((x + 0.5 - left) / sx));
      const int v = static_cast<int>(std::floor((y + 0.5 - top) / sy));
      if (u >= 0 && v >= 0 && u < p.width && v < p.height) img.at(x, y) = p.shown(p.at(u, v));
    }
  return img;
}

// The logo as half blocks: each 8 x 8 screen square the average of 4 x 4 pixels.
Image half_blocks() {
  const IndexedPicture& p = logo();
  // 80 x 50 blocks of 4 x 4 file pixels cover 320 x 200, and each becomes 8 x 8 on the screen. The
  // result is the logo at scale 2 without a border.
  Image img{640, 400, std::vector<Rgb>(640 * 400)};
  for (int by = 0; by < 50; ++by)
    for (int bx = 0; bx < 80; ++bx) {
      int r = 0, g = 0, b = 0;
      for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u) {
          const Rgb c = p.shown(p.at(4 * bx + u, 4 * by + v));
          r += c.r, g += c.g, b += c.b;
        }
      // Adding 8 before dividing by 16 rounds the average to the nearest value: a sum of 24 gives
      // 2, where plain division would give 1.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) img.at(8 * bx + x, 8 * by + y) = {(r + 8) / 16, (g + 8) / 16, (b + 8) / 16};
    }
  return img;
}

// One window and what the judge must say of it. The window is a function, so it is drawn when its
// test runs and not while the tests are being registered. A scale_x of 0 leaves scale and place
// unchecked.
struct PictureCase {
  const char* what;
  std::function<Image()> window;
  int footprint;
  bool whole_and_exact;
  double scale_x, scale_y;
  int x0, y0;
};

// GoogleTest finds this by argument type and prints the case's name where it would otherwise dump
// the struct's bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.what; }

class FindPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FindPicture, FindsScaleAndPlaceAndJudgesEveryPixel) {
  const PictureCase& c = GetParam();
  PictureExpectation e;
  e.footprint = c.footprint;
  // White is the terminal's own background in each case, whatever the window is really filled
  // with. The cases with white or black around the logo rest on that difference.
  e.terminal_background = {255, 255, 255};
  const PictureFinding f = find_picture(c.window(), logo(), e);
  // Stops here when nothing was found, as the remaining fields would then hold only their
  // defaults.
  ASSERT_TRUE(f.found) << c.what;
  EXPECT_EQ(f.whole_and_exact(), c.whole_and_exact) << c.what << ": " << f.describe();
  if (c.scale_x > 0) {
    EXPECT_NEAR(f.scale_x, c.scale_x, 0.01) << c.what;
    EXPECT_NEAR(f.scale_y, c.scale_y, 0.01) << c.what;
    EXPECT_EQ(f.x0, c.x0) << c.what;
    EXPECT_EQ(f.y0, c.y0) << c.what;
  }
}

// The argument is a palette index, not a position: this is the colour of entry 0, whatever pixel
// lies in the logo's corner.
Rgb register0() { return logo().shown(0); }

// The windows that must fail still give their true scale and place, except the grey one, so a
// fault in the content may not throw off the geometry. The scrolled window expects y0 = -16, a
// corner above the window's edge.
INSTANTIATE_TEST_SUITE_P(
    Windows, FindPicture,
    ::testing::Values(PictureCase{"twice the size, centred, border in colour 0",
                                  [] { return drawn(640, 416, 2, 2, 0, 8, register0()); }, 1, true, 2, 2, 0, 8},
                      PictureCase{"stretched to kitty's cells",
                                  [] { return drawn(800, 475, 2.5, 2.375, 0, 0, register0()); }, 1, true, 2.5, 2.375, 0,
                                  0},
                      PictureCase{"natural size in a corner", [] { return drawn(480, 325, 1, 1, 0, 0, register0()); },
                                  1, true, 1, 1, 0, 0},
                      PictureCase{"scrolled up by a row of 16 pixels",
                                  [] { return drawn(640, 400, 2, 2, 0, -16, register0()); }, 1, false, 2, 2, 0, -16},
                      PictureCase{"drawn down to a third of its rows",
                                  [] {
                                    Image i = drawn(640, 416, 2, 2, 0, 8, register0());
                                    // The logo starts at y = 8 with two screen rows per file row,
                                    // so 66 of its 200 rows end at y = 140. From there on the
                                    // window has only the border's colour.
                                    for (int y = 8 + 2 * 66; y < 416; ++y)
                                      for (int x = 0; x < 640; ++x) i.at(x, y) = register0();
                                    return i;
                                  },
                                  1, false, 2, 2, 0, 8},
                      PictureCase{"the terminal's white around it",
                                  [] {
                                    return drawn(640, 416, 2, 2, 0, 8, {255, 255, 255});
                                  },
                                  1, false, 2, 2, 0, 8},
                      PictureCase{"black around it, not colour 0",
                                  [] {
                                    // Black is neither register 0 nor the terminal background
                                    // named in the expectation, yet the logo must still be placed
                                    // correctly.
                                    return drawn(640, 416, 2, 2, 0, 8, {0, 0, 0});
                                  },
                                  1, false, 2, 2, 0, 8},
                      PictureCase{"one pixel of another colour",
                                  [] {
                                    Image i = drawn(640, 416, 2, 2, 0, 8, register0());
                                    i.at(300, 100) = {0, 255, 0};
                                    return i;
                                  },
                                  1, false, 2, 2, 0, 8},
                      PictureCase{"half blocks in 24-bit colour", half_blocks, 4, true, 2, 2, 0, 0},
                      PictureCase{"half blocks in flat grey",
                                  [] {
                                    Image i = half_blocks();
                                    // The braces are evaluated in full before the assignment, so
                                    // all three channels get the average of the old values.
                                    for (Rgb& p : i.pixels)
                                      p = {(p.r + p.g + p.b) / 3, (p.r + p.g + p.b) / 3, (p.r + p.g + p.b) / 3};
                                    return i;
                                  },
                                  4, false, 0, 0, 0, 0}));

TEST(FindPicture, CountsWhatIsWrong) {
  PictureExpectation e;
  e.terminal_background = {255, 255, 255};
  Image i = drawn(640, 416, 2, 2, 0, 8, register0());
  // One fault in each region: (300, 100) lies within the logo, (5, 2) above its top at y = 8. Each
  // must be counted once, and on its own side.
  i.at(300, 100) = {0, 255, 0};
  i.at(5, 2) = {255, 255, 255};
  const PictureFinding f = find_picture(i, logo(), e);
  EXPECT_EQ(f.pixels, 640 * 400);
  EXPECT_EQ(f.mismatched, 1);
  // The window is 416 rows high and the logo 400, which leaves 8 rows above and 8 below.
  EXPECT_EQ(f.border_pixels, 640 * 16);
  EXPECT_EQ(f.border_off, 1);
  EXPECT_EQ(f.worst_border, (Rgb{255, 255, 255}));
  const Image marked = mark_mismatches(i, logo(), e, f);
  EXPECT_EQ(marked.at(300, 100), (Rgb{255, 0, 255}));
  EXPECT_EQ(marked.at(5, 2), (Rgb{255, 0, 255}));
  EXPECT_EQ(marked.at(301, 100), i.at(301, 100));
}

TEST(LookAt, TellsInkFromBackground) {
  // Two 8 x 16 cells on black: the first with a green bar, the second blank.
  Image w{16, 16, std::vector<Rgb>(16 * 16, {0, 0, 0})};
  // Rows 3 to 11 of a single column make the 9 ink pixels expected below.
  for (int y = 3; y < 12; ++y) w.at(2, y) = {0, 170, 0};
  const CellGrid g = grid_of(w, 2, 1);
  const CellLook ink = look_at(w, g, 1, 1), blank = look_at(w, g, 1, 2);
  EXPECT_EQ(ink.background, (Rgb{0, 0, 0}));
  EXPECT_EQ(ink.ink, (Rgb{0, 170, 0}));
  EXPECT_EQ(ink.ink_pixels, 9);
  EXPECT_TRUE(is_green(ink.ink));
  EXPECT_FALSE(is_red(ink.ink));
  EXPECT_TRUE(blank.blank());
  EXPECT_FALSE(same_look(ink, blank));
}

// The session bus's own lines are set apart from the emulator's complaints:
// a CI run failed on "Reloaded configuration" while packages were installed.
TEST(EmulatorLog, TheSessionBusIsNotTheEmulator) {
  // Only the start of a line decides. The second list has a line that names the bus further on,
  // and an empty one, and neither may count.
  for (const char* line : {"dbus-daemon[4120]: Reloaded configuration",
                           "dbus-daemon[77]: [session uid=0 pid=77] Activating service name='org.a11y.Bus' requested by "
                           "':1.0' (uid=0 pid=78 comm=\"konsole\")",
                           "dbus-daemon[77]: [session uid=0 pid=77] Successfully activated service 'org.a11y.Bus'"})
    EXPECT_TRUE(from_session_bus(line)) << line;
  for (const char* line : {"unknown private set/reset mode 2026", "urxvt: unable to parse color 'x'",
                           "konsole: a message that names dbus-daemon[1] later on", ""})
    EXPECT_FALSE(from_session_bus(line)) << line;
}

}  // namespace
}  // namespace guess::x11
