/*
 * Runs show_logo against a headless console and a temporary folder that plays drive A, then reads
 * back the text screen, palette, pixels and open files. Pictures are built in memory, some have
 * header fields patched, and they are written to the drive before the call. Fatal errors arrive as
 * a thrown ProgramEnd, with their report left on whichever screen was active. The first group
 * calls show_logo directly from a prepared text screen. The last group runs the Finnish program to
 * its end and reaches show_logo through a hook, which passes its results out in globals.
 */
#include <gtest/gtest.h>

#include "headless/headless_host.h"
#include "engine/engine.h"
#include "logo/logo.h"
#include "support/logo_fixture.h"

namespace guess {
namespace {

using testing::Bytes;
using testing::end_of;
using testing::TempDrive;

// Stands between the message and the address in a fatal report. The module name given to Console
// ends in a space itself, hence the two spaces after it.
constexpr std::string_view FATAL_TAIL = " in module GUESS_A  at address ";

// Watches the slow graphics steps: what row 1 of the graphics grid shows at
// each colour register load, and how many pixels were stored.
struct WatchingHost : HeadlessHost {
  std::vector<std::string> row1_at_register;
  long video_bytes = 0;
  // Every step other than a video byte is taken for a register load and records row 1 as it stands
  // at that moment. Tests that expect 256 entries rely on no other kind of step turning up.
  void pace(const Frame& f, PaceStep step) override {
    if (step == PaceStep::video_byte) {
      ++video_bytes;
      return;
    }
    // Empty cells hold 0 and become spaces, and trailing spaces are then cut, so the result
    // compares directly with the wait text and its dots.
    std::string row;
    for (int c = 1; c <= GRAPHICS_TEXT_COLUMNS; ++c) {
      const std::uint8_t ch = f.graphics->text_cell(1, c).ch;
      row += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    row1_at_register.push_back(row);
  }
};

// The whole graphics text grid, row after row, 40 characters each.
std::string graphics_grid(const Console& con) {
  // Rows are joined without a separator because a report can run over a row end: "Division by
  // zero" and the tail take 47 characters, more than the 40 of one row, and a search row by row
  // would miss it.
  std::string s;
  for (int r = 1; r <= GRAPHICS_TEXT_ROWS; ++r)
    for (int c = 1; c <= GRAPHICS_TEXT_COLUMNS; ++c) {
      const std::uint8_t ch = con.graphics().text_cell(r, c).ch;
      s += ch == 0 ? ' ' : static_cast<char>(ch);
    }
  return s;
}

// Counts whatever lies directly in the folder, so a stray file is noticed under any name.
std::size_t entries_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

// Returns the shared table by reference; tests that need another logo path change a copy.
const MessageTable& fi() { return FINNISH_EDITION.messages; }

// The message of the fatal error report, from the graphics grid or the text
// screen; "" when there is none.
std::string fatal_message(const Console& con) {
  // The grid is searched first because a failure after the mode switch reports there; the text
  // screen is the fallback for failures before it.
  const std::string grid = graphics_grid(con);
  if (const auto at = grid.find(FATAL_TAIL); at != std::string::npos) {
    // For a 16-character message at the start of the third row the tail is found at 96; 96 % 40 is
    // 16, so the message starts at 80. This holds only while the message itself fits in one row.
    const std::size_t start = at - at % GRAPHICS_TEXT_COLUMNS;  // every message starts a row
    return grid.substr(start, at - start);
  }
  for (int r = 1; r <= TEXT_ROWS; ++r) {
    const std::string row = con.text().row_text(r);
    if (const auto at = row.find(FATAL_TAIL); at != std::string::npos) return row.substr(0, at);
  }
  return "";
}

// show_logo on a console in the state the farewell screen leaves: text
// colour 20, cursor at the start of row 6.
struct LogoTest : ::testing::Test {
  // Declaration order matters here: the console is built on the host, and the files on both the
  // console and the drive's path, so host and drive must be constructed before their users and
  // destroyed after them.
  WatchingHost host;
  Console con{host, "GUESS_A "};
  TempDrive drive;
  ByteFiles files{con, drive.path()};

  void SetUp() override {
    con.clear_screen();
    // Colour 20 is red, 4, plus 16 for blinking, which a text cell stores as attribute 0x84.
    con.set_color(20);
    con.locate(6, 1);
  }
  void put_logo(const Bytes& b) { drive.write("LOGO.BMP", b); }
  // Runs show_logo; returns the fatal error's message, or "" when it returned.
  std::string run() {
    // An empty result means show_logo returned, which covers pictures drawn as well as files
    // turned away with a message. A fatal end without a readable report gets its own text so that
    // it can't pass for success.
    try {
      show_logo(FINNISH_EDITION, con, files);
    } catch (const ProgramEnd& e) {
      EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
      const std::string m = fatal_message(con);
      return m.empty() ? "ended without a report" : m;
    }
    return "";
  }
  std::uint8_t screen(int x, int y) const { return con.graphics().pixel(x, y); }
};

// The mode is still text afterwards, so the missing file is noticed before the switch to graphics.
// The folder must be as empty as before, with no file created by the attempt to open one.
TEST_F(LogoTest, MissingFileLeavesNoFileAndTellsSo) {
  EXPECT_EQ(run(), "");
  EXPECT_EQ(con.mode(), VideoMode::text);
  EXPECT_EQ(con.text().row_text(6), fi().logo_not_found);
  EXPECT_EQ(entries_in(drive.path()), 0u);
  EXPECT_EQ(files.open_count(), 0u);
}

// An existing file of zero bytes gives the same message as a missing one, and it is gone from the
// drive afterwards.
TEST_F(LogoTest, EmptyFileIsTreatedAsMissing) {
  put_logo({});
  EXPECT_EQ(run(), "");
  EXPECT_EQ(con.text().row_text(6), fi().logo_not_found);
  EXPECT_FALSE(drive.exists("LOGO.BMP"));
}

TEST_F(LogoTest, NameWithoutFullStopGetsTheDefaultExtension) {
  MessageTable m = fi();
  m.logo_path = "A:\\PICS\\LOGO";
  Edition e = FINNISH_EDITION;
  e.messages = m;
  // Two files tell which name was opened: LOGO.BMP has 24 bits per pixel and is turned away, while
  // plain LOGO is a good picture and would be drawn.
  BmpPicture bad;
  bad.bits_per_pixel = 24;
  drive.write("PICS/LOGO.BMP", make_bmp(bad));
  drive.write("PICS/LOGO", make_bmp(BmpPicture{}));
  show_logo(e, con, files);
  EXPECT_EQ(con.text().row_text(6), fi().logo_not_256);

  // A full stop anywhere, a folder name included, keeps the name as it is.
  m.logo_path = "A:\\V1.0\\LOGO";
  e.messages = m;
  // No V1.0/LOGO.BMP exists, so adding the extension would give the not-found message. The single
  // X gives the wrong-signature message instead, which proves the name was used unchanged.
  drive.write("V1.0/LOGO", {'X'});
  // The first message moved the cursor down to the next row, so it has to go back before row 6 can
  // be checked again.
  con.locate(6, 1);
  show_logo(e, con, files);
  EXPECT_EQ(con.text().row_text(6), fi().logo_not_bmp);
}

// Files that are turned away with a message, and what stays open.
TEST_F(LogoTest, FilesTurnedAwayWithAMessage) {
  BmpPicture bpp24;
  bpp24.bits_per_pixel = 24;
  BmpPicture bpp4;
  bpp4.bits_per_pixel = 4;
  bpp4.colors = 16;
  Bytes lower = make_bmp(BmpPicture{});
  lower[0] = 'b';
  Bytes bpp_high_byte = make_bmp(BmpPicture{});
  put16(bpp_high_byte, 28, 0x0108);  // only the low byte counts: 8
  struct Case {
    const char* what;
    Bytes bytes;
    std::string_view message;  // empty: drawn
    // The two checks end differently: a wrong signature closes the file, while a wrong bit count
    // returns with it still open.
    std::size_t left_open;
  } cases[] = {
      {"one byte", {'B'}, fi().logo_not_bmp, 0},
      {"signature in lower case", lower, fi().logo_not_bmp, 0},
      {"foreign bytes", {'G', 'I', 'F', '8', '9', 'a'}, fi().logo_not_bmp, 0},
      {"BM alone", {'B', 'M'}, fi().logo_not_256, 1},
      {"header ends before the bit count", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, fi().logo_not_256, 1},
      {"24 bits per pixel", make_bmp(bpp24), fi().logo_not_256, 1},
      {"4 bits per pixel", make_bmp(bpp4), fi().logo_not_256, 1},
      {"bit count with a high byte", bpp_high_byte, "", 0},
  };
  // Each case gets its own console, drive and file table, because the screen mode and files left
  // open would otherwise carry over into the next one.
  for (Case& c : cases) {
    HeadlessHost h;
    Console console(h, "GUESS_A ");
    TempDrive d;
    ByteFiles f(console, d.path());
    d.write("LOGO.BMP", c.bytes);
    console.clear_screen();
    console.set_color(20);
    console.locate(6, 1);
    show_logo(FINNISH_EDITION, console, f);
    if (c.message.empty()) {
      EXPECT_EQ(console.mode(), VideoMode::graphics) << c.what;
    } else {
      EXPECT_EQ(console.mode(), VideoMode::text) << c.what;
      EXPECT_EQ(console.text().row_text(6), c.message) << c.what;
      EXPECT_EQ(console.text().cell(6, 1).attr, 0x84) << c.what;  // blinking red
      // The message ends its line, so the cursor moves from row 6 to row 7.
      EXPECT_EQ(console.state().cursor_row, 7) << c.what;
    }
    EXPECT_EQ(f.open_count(), c.left_open) << c.what;
    EXPECT_TRUE(d.exists("LOGO.BMP")) << c.what;
  }
}

TEST_F(LogoTest, FullScreenPictureWithItsColours) {
  BmpPicture pic;
  pic.width = 320;
  pic.height = 200;
  // Gives red, green and blue as 8-bit values. The palette keeps 6 bits, value / 4 with the rest
  // dropped, so blue 128 becomes 32 and the 3 of entry 7 becomes 0.
  pic.color = [](int i) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(i == 7 ? 3 : 128)};
  };
  // Neighbouring rows and columns always differ under this pattern, so a picture shifted by one
  // pixel is caught. Row counts the stored rows from the bottom, hence 199 - y in the check.
  pic.pixel = [](int row, int x) { return static_cast<std::uint8_t>(row ^ x); };
  put_logo(make_bmp(pic));
  EXPECT_EQ(run(), "");
  ASSERT_EQ(con.mode(), VideoMode::graphics);
  for (int i = 0; i < 256; ++i) {
    const Rgb6 want{static_cast<std::uint8_t>((255 - i) / 4), static_cast<std::uint8_t>(i / 4),
                    static_cast<std::uint8_t>(i == 7 ? 0 : 32)};
    EXPECT_EQ(con.graphics().palette()[i], want) << i;
  }
  EXPECT_EQ(con.graphics().palette()[0].r, 63);  // 255 gives 63
  EXPECT_EQ(con.graphics().palette()[7].b, 0);   // 3 gives 0
  // ASSERT stops at the first wrong pixel; EXPECT could print up to 64000 failures.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(screen(x, y), static_cast<std::uint8_t>((199 - y) ^ x)) << x << "," << y;
  EXPECT_EQ(host.video_bytes, 64000);
  EXPECT_EQ(files.open_count(), 0u);
  // The cursor waits at row 22, column 16, with nothing written there.
  EXPECT_EQ(con.graphics().cursor_row(), 22);
  // Column 16 is what logo_cursor_column gives for a name of 11 characters.
  EXPECT_EQ(con.graphics().cursor_col(), 16);
  EXPECT_EQ(graphics_grid(con).find_first_not_of(' '), std::string::npos);
}

TEST_F(LogoTest, WaitTextWithNineDotsWhileTheRegistersLoad) {
  put_logo(make_bmp(BmpPicture{}));
  EXPECT_EQ(run(), "");
  ASSERT_EQ(host.row1_at_register.size(), 256u);
  const std::string wait(fi().logo_palette_wait);
  for (int i = 0; i < 256; ++i) {
    // A dot comes just before the entries 29, 57, ..., 253.
    const int dots = i < 29 ? 0 : (i - 29) / 28 + 1;
    // Registers 0 to 28 see no dot, 29 to 56 see one and 57 sees the second. From 253 on there are
    // (253 - 29) / 28 + 1 = 9.
    EXPECT_EQ(host.row1_at_register[i], wait + std::string(dots, '.')) << "register " << i;
  }
  EXPECT_EQ(host.row1_at_register.back(), wait + ".........");
}

TEST_F(LogoTest, WaitTextIsWhiteOnTheDefaultColours) {
  // Text drawn right after the mode switch uses colour 15, white by default.
  struct ColourWatch : HeadlessHost {
    Rgb6 text_colour{};
    int cell_colour = -1;
    void pace(const Frame& f, PaceStep step) override {
      // The negative start value lets only the first register load through. The picture's own
      // entry 15 has not replaced the default colour by then.
      if (step == PaceStep::palette_register && cell_colour < 0) {
        cell_colour = f.graphics->text_cell(1, 1).color;
        text_colour = f.graphics->palette()[15];
      }
    }
  } h;
  Console c(h, "GUESS_A ");
  ByteFiles f(c, drive.path());
  put_logo(make_bmp(BmpPicture{}));
  show_logo(FINNISH_EDITION, c, f);
  EXPECT_EQ(h.cell_colour, 15);
  EXPECT_EQ(h.text_colour, (Rgb6{63, 63, 63}));
}

// Small pictures land centred, stored rows bottom-up, padding from the file size.
TEST_F(LogoTest, SmallPicturesAreCentred) {
  // Offsets are half the free space, rounded half to even: width 101 leaves 109.5 and starts at
  // 110, width 103 leaves 108.5 and starts at 108. With 2 stray bytes the 3 x 100 picture has 402
  // / 100 - 3 = 1.02, still a padding of 1.
  struct Case {
    int width, height, extra;  // extra: stray bytes after the rows
    int x0, y0;
  } cases[] = {{101, 101, 0, 110, 50}, {103, 3, 0, 108, 98}, {3, 100, 2, 158, 50}, {1, 1, 0, 160, 100}};
  for (const Case& c : cases) {
    HeadlessHost h;
    Console console(h, "GUESS_A ");
    TempDrive d;
    ByteFiles f(console, d.path());
    BmpPicture pic;
    pic.width = c.width;
    pic.height = c.height;
    // Values run from 1 to 250 and are never 0, so a picture pixel can't be mistaken for the empty
    // background.
    pic.pixel = [](int row, int x) { return static_cast<std::uint8_t>(1 + (row * 7 + x) % 250); };
    Bytes b = make_bmp(pic);
    b.insert(b.end(), c.extra, 0xEE);
    d.write("LOGO.BMP", b);
    show_logo(FINNISH_EDITION, console, f);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= c.x0 && x < c.x0 + c.width && y >= c.y0 && y < c.y0 + c.height;
        // The first screen row of the picture is its last stored row: for 101 rows starting at y
        // 50, y 50 shows stored row 100 and y 150 shows row 0.
        const int want = inside ? pic.pixel(c.height - 1 - (y - c.y0), x - c.x0) : 0;
        ASSERT_EQ(console.graphics().pixel(x, y), want) << c.width << "x" << c.height << " at " << x << "," << y;
      }
  }
}

TEST_F(LogoTest, LargePictureShowsTheTopLeftCorner) {
  BmpPicture pic;
  pic.width = 640;
  pic.height = 480;
  pic.pixel = [](int row, int x) { return static_cast<std::uint8_t>(row * 3 + x); };
  put_logo(make_bmp(pic));
  EXPECT_EQ(run(), "");
  // Rows are stored bottom-up, so the top of the screen shows stored row 479 and y 199 shows row
  // 280. Columns 320 to 639 are left out.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(screen(x, y), pic.pixel(479 - y, x)) << x << "," << y;
  EXPECT_EQ(host.video_bytes, 64000);
}

TEST_F(LogoTest, ShortColourTableTakesTheBytesThatFollow) {
  BmpPicture pic;
  pic.colors = 16;
  pic.width = 8;
  pic.height = 1;
  // Steps of 4 keep neighbours apart after the division to 6 bits: 200, 204 and 208 become 50, 51
  // and 52.
  pic.pixel = [](int, int x) { return static_cast<std::uint8_t>(200 + 4 * x); };
  const Bytes b = make_bmp(pic);
  put_logo(b);
  EXPECT_EQ(run(), "");
  // Entry 16 is read where the pixel rows begin: blue, green, red = the first three pixels.
  EXPECT_EQ(con.graphics().palette()[16], (Rgb6{208 / 4, 204 / 4, 200 / 4}));
  // Entries past the end of the file load as 0, 0, 0.
  EXPECT_EQ(con.graphics().palette()[255], (Rgb6{0, 0, 0}));
  EXPECT_EQ(screen(156, 100), 200);  // x offset 156, y offset 99.5 taken to 100
  // The last of the eight pixels: 156 + 7 is 163, and 200 + 4 * 7 is 228.
  EXPECT_EQ(screen(163, 100), 228);
}

TEST_F(LogoTest, ShortPixelAreaDrawsZeros) {
  BmpPicture pic;
  pic.width = 320;
  pic.height = 200;
  pic.pixel = [](int, int) { return std::uint8_t{9}; };
  Bytes b = make_bmp(pic);
  b.resize(1078 + 320 * 100);  // the lower half of the stored rows only
  // The header still claims 200 rows although the bytes for only 100 remain, which is what drives
  // the padding negative.
  put32(b, 22, 200);
  put_logo(b);
  EXPECT_EQ(run(), "");
  // The padding follows the file size: (32000 / 200) - 320 = -160, a stride of 160.
  LayoutFault fault;
  const LogoLayout l = compute_layout(LogoHeader{static_cast<std::int32_t>(b.size()), 1078, 320, 200, 8}, fault);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // File positions count from 1, so the pixel data starts at 1079. With stride 160 the second
      // screen row ends exactly at the file's last byte, 32759 + 319 = 33078, and only columns 160
      // to 319 of the top row lie beyond it and read as 0.
      const std::int64_t pos = 1079 + x + std::int64_t{l.row_stride} * (199 - y);
      ASSERT_EQ(screen(x, y), pos <= static_cast<std::int64_t>(b.size()) ? 9 : 0) << x << "," << y;
    }
}

// The compression field doesn't stop the drawing: the 4 x 2 picture stores its 8 pixels straight
// from the file bytes.
TEST_F(LogoTest, CompressedFileIsDrawnAsPlainPixels) {
  BmpPicture pic;
  pic.compression = 1;
  put_logo(make_bmp(pic));
  EXPECT_EQ(run(), "");
  EXPECT_EQ(con.mode(), VideoMode::graphics);
  EXPECT_EQ(host.video_bytes, 8);
}

// Headers that draw nothing at all: the screen stays in colour 0.
TEST_F(LogoTest, NegativeSizesDrawNothing) {
  // A negative size puts the last index below 0, for example -3 for height -2, so no row or column
  // from 0 up is reached. The mode switch and the closing of the file still happen.
  for (auto [w, h] : {std::pair{4, -2}, std::pair{-4, 2}, std::pair{-32768, -32768}}) {
    WatchingHost wh;
    Console c(wh, "GUESS_A ");
    TempDrive d;
    ByteFiles f(c, d.path());
    Bytes b = make_bmp(BmpPicture{});
    put32(b, 18, static_cast<std::uint32_t>(w));
    put32(b, 22, static_cast<std::uint32_t>(h));
    d.write("LOGO.BMP", b);
    show_logo(FINNISH_EDITION, c, f);
    EXPECT_EQ(c.mode(), VideoMode::graphics) << w << "x" << h;
    EXPECT_EQ(wh.video_bytes, 0) << w << "x" << h;
    EXPECT_EQ(f.open_count(), 0u);
  }
}

TEST_F(LogoTest, HugeWidthDrawsAtMost320ColumnsARow) {
  Bytes b = make_bmp(BmpPicture{});
  // The low 16 bits of 98303 are 0x7FFF. The picture has 2 rows, and each is cut at the screen's
  // 320 columns.
  put32(b, 18, 65536 + 32767);  // read as 32767
  put_logo(b);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(host.video_bytes, 2 * 320);
}

TEST_F(LogoTest, WidthAbove65535IsReadByItsLow16Bits) {
  BmpPicture pic;
  pic.width = 320;
  pic.height = 2;
  Bytes b = make_bmp(pic);
  put32(b, 18, 65536 + 320);
  put_logo(b);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(host.video_bytes, 640);
  // Two rows are centred at (200 - 2) / 2 = 99, and that first row shows stored row 1.
  EXPECT_EQ(screen(5, 99), pic.pixel(1, 5));
}

// Headers pointing past the file or far beyond the screen: bounded work, zeros past the end.
TEST_F(LogoTest, OffsetsAndSizesBeyondTheFile) {
  struct Case {
    const char* what;
    // Only the low half of each 32-bit header field is patched. Values from 32768 up read as
    // negative, so 65535 becomes -1 and draws nothing.
    std::uint16_t data_offset, width, height;
    long video_bytes;
  } cases[] = {
      {"pixel data beyond the end", 30000, 4, 2, 8},
      {"height far beyond the file", 1078, 4, 32767, 200 * 4},
      {"both sizes at their largest", 1078, 32767, 32767, 64000},
      {"width 65535 reads as -1", 1078, 65535, 2, 0},
  };
  for (const Case& c : cases) {
    WatchingHost h;
    Console console(h, "GUESS_A ");
    TempDrive d;
    ByteFiles f(console, d.path());
    Bytes b = make_bmp(BmpPicture{});
    put16(b, 10, c.data_offset);
    put16(b, 18, c.width);
    put16(b, 22, c.height);
    d.write("LOGO.BMP", b);
    show_logo(FINNISH_EDITION, console, f);
    EXPECT_EQ(console.mode(), VideoMode::graphics) << c.what;
    EXPECT_EQ(h.video_bytes, c.video_bytes) << c.what;
    // Only in this case do all reads fall past the end. Its 8 pixels are still stored, each as 0,
    // so the count and the blank screen have to be checked together.
    if (c.data_offset == 30000) {
      EXPECT_TRUE(std::all_of(console.graphics().pixels().begin(), console.graphics().pixels().end(),
                              [](std::uint8_t p) { return p == 0; }))
          << c.what;
    }
  }
}

TEST_F(LogoTest, FailuresWhileDrawing) {
  Bytes zero_height = make_bmp(BmpPicture{});
  put16(zero_height, 22, 0);
  Bytes nothing_behind = make_bmp(BmpPicture{});
  put16(nothing_behind, 22, 0);
  // The offset equals the file size, so 0 / 0 is computed and the fault is an overflow instead of
  // a division by zero.
  put16(nothing_behind, 10, static_cast<std::uint16_t>(nothing_behind.size()));
  Bytes negative_offset = make_bmp(BmpPicture{});
  put16(negative_offset, 10, static_cast<std::uint16_t>(-100));
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"height 0", zero_height, "Division by zero"},
      {"height 0, no bytes behind the offset", nothing_behind, "Overflow"},
      {"negative pixel-data offset", negative_offset, "Bad record number"},
  };
  for (Case& c : cases) {
    WatchingHost h;
    Console console(h, "GUESS_A ");
    TempDrive d;
    ByteFiles f(console, d.path());
    d.write("LOGO.BMP", c.bytes);
    // end_of hands back the ProgramEnd thrown inside the call, which leaves the console free to be
    // read for the report.
    const ProgramEnd e = end_of([&] { show_logo(FINNISH_EDITION, console, f); });
    EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error) << c.what;
    EXPECT_EQ(fatal_message(console), c.message) << c.what;
    // The colours were loaded before the failure.
    EXPECT_EQ(h.row1_at_register.size(), 256u) << c.what;
  }
}

TEST_F(LogoTest, RowsDrawnBeforeABadPositionStay) {
  // Offset -100: the top screen row reads from position 494 on, the next one from -99.
  Bytes b = make_bmp(BmpPicture{});
  put16(b, 10, static_cast<std::uint16_t>(-100));
  put_logo(b);
  EXPECT_EQ(run(), "Bad record number");
  EXPECT_EQ(host.video_bytes, 4);
  LayoutFault fault;
  // The file has 1086 bytes, so the stride is (1086 + 100) / 2 = 593 and the picture starts at row
  // 99. Stored row 1 begins at -99 + 593 = 494, which can be read, but stored row 0 begins at -99
  // and ends the run.
  const LogoLayout l = compute_layout(LogoHeader{static_cast<std::int32_t>(b.size()), -100, 4, 2, 8}, fault);
  // The report's last two line ends scrolled the screen up by two text rows of 8 pixels.
  const int drawn_row = l.y_offset - 16;
  // Position 494 counts from 1 and is index 493 in the byte vector, hence -100 here and not -99.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(screen(l.x_offset + x, drawn_row), b[-100 + x + l.row_stride]) << x;
  EXPECT_EQ(screen(l.x_offset, drawn_row + 1), 0);
}

TEST_F(LogoTest, NameTooLongForTheGridIsRefused) {
  MessageTable m = fi();
  // For 42 characters logo_cursor_column gives 0, which is left of the grid's first column. The
  // run ends before a single pixel is stored.
  const std::string name = "A:\\" + std::string(33, 'D') + "\\L.BMP";  // 42 characters
  m.logo_path = name;
  Edition e = FINNISH_EDITION;
  e.messages = m;
  // The file exists and is a good picture, so the length of its name is all that can fail.
  drive.write(std::string(33, 'D') + "/L.BMP", make_bmp(BmpPicture{}));
  const ProgramEnd end = end_of([&] { show_logo(e, con, files); });
  EXPECT_EQ(end.kind, ProgramEnd::Kind::fatal_error);
  EXPECT_EQ(fatal_message(con), "Illegal function call");
  EXPECT_EQ(host.video_bytes, 0);
}

TEST_F(LogoTest, MissingDriveFolderIsDiskNotReady) {
  // The folder is never created, so the drive itself is missing and not just the file. That is a
  // fatal error, unlike the message for a missing LOGO.BMP.
  ByteFiles nowhere(con, drive.path() / "gone");
  const ProgramEnd e = end_of([&] { show_logo(FINNISH_EDITION, con, nowhere); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
  const std::string start = "Disk not ready in module GUESS_A  at address ";
  EXPECT_EQ(con.text().row_text(7).substr(0, start.size()), start);
}

// The Finnish program's whole end, from the menu answer "3" on, on a given drive.
ByteFiles* g_drive = nullptr;
std::string g_row6_before;
int g_cursor_row = 0, g_cursor_col = 0;
// Row 6 has to be saved before show_logo writes over it. The graphics cursor is read right after
// the call because the program then returns to text mode; if show_logo throws, both cursor values
// stay as they were.
void logo_on_test_drive(const Edition& e, Console& c) {
  g_row6_before = c.text().row_text(6);
  show_logo(e, c, *g_drive);
  g_cursor_row = c.graphics().cursor_row();
  g_cursor_col = c.graphics().cursor_col();
}

struct FinnishEnd : ::testing::Test {
  WatchingHost host;
  Console con{host, "GUESS_A "};
  TempDrive drive;
  ByteFiles files{con, drive.path()};
  ProgramEnd play() {
    g_drive = &files;
    // Globals outlive a test, so values from an earlier run are cleared first.
    g_cursor_row = g_cursor_col = 0;
    host.type("3\rx");
    return end_of([&] { run_program(FINNISH_EDITION, con, logo_on_test_drive); });
  }
};

TEST_F(FinnishEnd, MissingLogoMessageOnRowSixInBlinkingRed) {
  const ProgramEnd e = play();
  EXPECT_EQ(e.kind, ProgramEnd::Kind::normal);
  EXPECT_EQ(e.exit_code, 0);
  const std::string msg(fi().logo_not_found);
  const std::string row6 = con.text().row_text(6);
  // The message replaces only as many characters as it has; the rest of the farewell line stays
  // visible behind it.
  EXPECT_EQ(row6, msg + g_row6_before.substr(msg.size()));
  EXPECT_EQ(g_row6_before, "Peli on varmasti suomalainen tuote (jota kannattaa suosia)");
  for (std::size_t c = 1; c <= msg.size(); ++c) EXPECT_EQ(con.text().cell(6, static_cast<int>(c)).attr, 0x84) << c;
  // The first cell after the message keeps the farewell text's own attribute, so the blinking red
  // stops exactly where the message does.
  EXPECT_EQ(con.text().cell(6, static_cast<int>(msg.size()) + 1).attr, 0x02);
  EXPECT_EQ(entries_in(drive.path()), 0u);
}

TEST_F(FinnishEnd, ForeignAndNot256MessagesOnRowSix) {
  drive.write("LOGO.BMP", {'P', 'K', 3, 4});
  play();
  const std::string msg(fi().logo_not_bmp);
  // Only the beginning is compared, because the end of the farewell line may still follow the
  // message.
  EXPECT_EQ(con.text().row_text(6).substr(0, msg.size()), msg);
  EXPECT_EQ(con.state().cursor_row, 7);
  EXPECT_EQ(con.state().cursor_col, 1);
}

TEST_F(FinnishEnd, GoodLogoIsDrawnThenTheTextScreenIsEmpty) {
  BmpPicture pic;
  pic.width = 320;
  pic.height = 200;
  pic.pixel = [](int row, int x) { return static_cast<std::uint8_t>(row + x); };
  // The lower-case name shows that the drive finds LOGO.BMP whatever the case of the file's name.
  drive.write("logo.bmp", make_bmp(pic));
  const ProgramEnd e = play();
  EXPECT_EQ(e.kind, ProgramEnd::Kind::normal);
  EXPECT_EQ(g_cursor_row, 22);
  EXPECT_EQ(g_cursor_col, 16);
  EXPECT_EQ(host.video_bytes, 64000);
  // The graphics pixels can still be read after the return to text mode. The top screen row is
  // stored row 199.
  EXPECT_EQ(con.graphics().pixel(10, 0), pic.pixel(199, 10));
  // The end went back to the text mode, which left an empty screen.
  EXPECT_EQ(con.mode(), VideoMode::text);
  for (int r = 1; r <= TEXT_ROWS; ++r) EXPECT_EQ(con.text().row_text(r), "") << r;
  EXPECT_EQ(con.state().cursor_row, 1);
  EXPECT_EQ(con.state().cursor_col, 1);
  EXPECT_TRUE(drive.exists("logo.bmp"));
}

TEST_F(FinnishEnd, NoDiskInDriveA) {
  ByteFiles nowhere(con, drive.path() / "gone");
  // play() would point g_drive back at the existing folder, so the run is spelled out here with a
  // hook of its own.
  g_drive = &nowhere;
  host.type("3\rx");
  const ProgramEnd e = end_of([&] { run_program(FINNISH_EDITION, con, [](const Edition& ed, Console& c) {
    show_logo(ed, c, *g_drive);
  }); });
  EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
  // The report is written over the farewell rows from the cursor on.
  const std::string start = "Disk not ready in module GUESS_A  at address ";
  const std::string row7 = con.text().row_text(7);
  EXPECT_EQ(row7.substr(0, start.size()), start);
  // Nine characters: four hex digits, a colon and four more. The search accepts a colon in any
  // place, so the next check fixes where it stands.
  const std::string place = row7.substr(start.size(), 9);
  EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << place;
  EXPECT_EQ(place[4], ':') << place;
  const std::string hit = "Hit any key to return to system";
  EXPECT_EQ(con.text().row_text(9).substr(0, hit.size()), hit);
  EXPECT_EQ(con.state().cursor_row, 10);
}

}  // namespace
}  // namespace guess
