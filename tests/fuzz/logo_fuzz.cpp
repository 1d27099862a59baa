// Any file contents as LOGO.BMP on a drive folder of its own, shown by the
// Finnish logo display on a headless console. What must come out is worked
// out here from the bytes alone: one of the three messages, a fatal error
// with its message, or the picture with its colour registers and pixels.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "headless/headless_host.h"
#include "console/program_end.h"
#include "editions/edition.h"
#include "logo/byte_file.h"
#include "logo/logo.h"

using namespace guess;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "logo: %s\n", what);
  std::abort();
}

// One folder per process, removed at exit (kept alive until then on purpose).
const fs::path& drive_folder() {
  // The lambda runs on the first call only. The process id in the name keeps parallel fuzzing
  // processes out of each other's folder. The exit handler calls drive_folder() again and gets the
  // same path, and passing an error_code keeps a failed removal from throwing during exit.
  static const fs::path* folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* p = new fs::path(base / ("logo_fuzz_" + std::to_string(::getpid())));
    fs::create_directories(*p);
    std::atexit([] { std::error_code ec; fs::remove_all(drive_folder(), ec); });
    return p;
  }();
  return *folder;
}

// What a run must end in. The kind starts as message, so the early returns in expect() for the
// three messages need to set only the text. The pixels and palette are compared only when the kind
// is picture.
struct Expected {
  enum class Kind { message, fatal, picture } kind = Kind::message;
  std::string_view text;  // the message, or the fatal error's message
  bool file_removed = false;
  // For a picture:
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb6> palette;
};

// Joins two bytes, low one first, into a signed 16-bit value: 0xFF, 0xFF gives -1 and 0x00, 0x80
// gives -32768. Offset, width and height can therefore all come out negative.
std::int32_t word(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// Works through the checks in a fixed order, and the first one that fails decides the result:
// empty or missing file, signature, colour depth, height, then each pixel's position.
Expected expect(const std::vector<std::uint8_t>& bytes, bool exists) {
  const MessageTable& m = FINNISH_EDITION.messages;
  const auto size = static_cast<std::int64_t>(bytes.size());
  // Positions count from 1, and reading past the end gives 0, so a file cut off inside the header
  // still has a defined result: if it ends before byte 29, its depth reads as 0, not 8. Callers
  // must not pass a position below 1.
  auto at = [&](std::int64_t position) -> std::uint8_t { return position <= size ? bytes[position - 1] : 0; };
  Expected e;
  if (!exists || bytes.empty()) {
    e.text = m.logo_not_found;
    e.file_removed = true;
    return e;
  }
  if (std::string{static_cast<char>(at(1)), static_cast<char>(at(2))} != m.logo_signature) {
    e.text = m.logo_not_bmp;
    return e;
  }
  if (at(29) != 8) {
    e.text = m.logo_not_256;
    return e;
  }
  // Only the lower two bytes of these four-byte header fields count: a width of 65536 reads as 0
  // and one of 40000 as -25536.
  const std::int32_t offset = word(at(11), at(12)), width = word(at(19), at(20)), height = word(at(23), at(24));
  // Palette entries start at byte 55 and take four bytes each, in the order blue, green, red,
  // unused, so red is read from the third. Dividing by 4 brings 0-255 down to the 0-63 of a colour
  // register.
  for (int i = 0; i < 256; ++i)
    e.palette.push_back(Rgb6{static_cast<std::uint8_t>(at(57 + 4 * i) / 4),
                             static_cast<std::uint8_t>(at(56 + 4 * i) / 4),
                             static_cast<std::uint8_t>(at(55 + 4 * i) / 4)});
  e.pixels.assign(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
  // Set ahead of the work so that each return below reports a fatal error; the kind becomes
  // picture only once every pixel has been placed.
  e.kind = Expected::Kind::fatal;
  if (height == 0) {
    e.text = size == offset ? "Overflow" : "Division by zero";
    return e;
  }
  // Nearest, halves to even: the default rounding of nearbyint.
  const auto padding = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(size - offset) / height - width));
  // The row length is derived from the file size, not from the width rounded up to four. With 1086
  // bytes, offset 1078, width 3 and height 2, the padding is 8 / 2 - 3 = 1 and the stride 4.
  const std::int64_t stride = width + padding;
  // Larger pictures are cropped to the screen. A negative height, or a width of zero or less,
  // makes the last index negative, so no pixel is read and the expected picture is all 0.
  const std::int32_t last_row = std::min(height - 1, SCREEN_HEIGHT - 1);
  const std::int32_t last_col = std::min(width - 1, SCREEN_WIDTH - 1);
  const std::int32_t x0 = width < SCREEN_WIDTH ? static_cast<std::int32_t>(std::nearbyint((SCREEN_WIDTH - width) / 2.0)) : 0;
  const std::int32_t y0 = height < SCREEN_HEIGHT ? static_cast<std::int32_t>(std::nearbyint((SCREEN_HEIGHT - height) / 2.0)) : 0;
  for (std::int32_t y = 0; y <= last_row; ++y) {
    for (std::int32_t x = 0; x <= last_col; ++x) {
      // Rows are stored bottom up. With offset 1078, stride 4 and height 2, the top row starts at
      // byte 1083 and the bottom row at 1079.
      const std::int64_t position = offset + 1 + x + stride * (height - 1 - y);
      // A negative offset can lead here: with -5, the bottom row would start at position -4. A
      // position past the end of the file is no error and gives colour 0.
      if (position < 1) {
        e.text = "Bad record number";
        return e;
      }
      if (position > INT32_MAX) {
        e.text = "Overflow";
        return e;
      }
      e.pixels[(y0 + y) * SCREEN_WIDTH + x0 + x] = at(position);
    }
  }
  e.kind = Expected::Kind::picture;
  return e;
}

// Compares character and attribute of each cell, but ignores what follows the text on the row. A
// text wider than the screen is refused before any cell outside it is read.
bool text_row_starts_with(const Console& con, int row, std::string_view t, std::uint8_t attr) {
  if (t.size() > static_cast<std::size_t>(TEXT_COLUMNS)) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Cell c = con.text().cell(row, static_cast<int>(i) + 1);
    if (c.ch != static_cast<std::uint8_t>(t[i]) || c.attr != attr) return false;
  }
  return true;
}

// Whether the fatal report's message stands on the screen, in either mode.
bool shows_report(const Console& con, std::string_view message) {
  const std::string line = std::string(message) + " in module GUESS_A";
  for (int r = 1; r <= TEXT_ROWS; ++r)
    if (con.text().row_text(r).find(line) != std::string::npos) return true;
  // The graphics screen is searched for the message alone, without the module name. Each row is
  // searched by itself, so a message broken over two rows would not be found.
  for (int r = 1; r <= GRAPHICS_TEXT_ROWS; ++r) {
    std::string row;
    for (int c = 1; c <= GRAPHICS_TEXT_COLUMNS; ++c) row += static_cast<char>(con.graphics().text_cell(r, c).ch);
    if (row.find(message) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  const fs::path& folder = drive_folder();
  const fs::path file = folder / "LOGO.BMP";
  const std::vector<std::uint8_t> bytes(data, data + size);
  // An empty input stands for both a missing file and an empty one.
  static bool missing = false;
  missing = !missing;
  std::error_code ec;
  // Clears away the file of the previous input, without which the missing case would find one.
  // That there may be nothing to remove is no error here.
  fs::remove(file, ec);
  if (size > 0 || !missing) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the display opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const Expected want = expect(bytes, size > 0 || !missing);

  HeadlessHost host;
  Console con(host, "GUESS_A ");
  // Where the farewell screen leaves the Finnish program: row 6, blinking red.
  con.clear_screen();
  // Colour 20 is 16 for blinking plus 4 for red; in a cell's attribute this becomes 0x84, which
  // the message check below looks for.
  con.set_color(20);
  con.locate(6, 1);
  std::optional<ProgramEnd> end;
  {
    // The inner block ends the life of the ByteFiles object before the folder and the file are
    // examined below.
    ByteFiles files(con, folder);
    try {
      show_logo(FINNISH_EDITION, con, files);
    } catch (const ProgramEnd& e) {
      end = e;
    }
  }

  switch (want.kind) {
    case Expected::Kind::message:
      if (end) fail("the program ended where a message was due");
      if (con.mode() != VideoMode::text) fail("a message path left the text mode");
      if (!text_row_starts_with(con, 6, want.text, 0x84)) fail("the message is not on row 6 in blinking red");
      if (con.state().cursor_row != 7 || con.state().cursor_col != 1) fail("cursor not at the start of row 7");
      break;
    case Expected::Kind::fatal:
      if (!end || end->kind != ProgramEnd::Kind::fatal_error || end->exit_code != 1) fail("no fatal error ending");
      if (!shows_report(con, want.text)) fail("the fatal error report shows another message");
      break;
    case Expected::Kind::picture:
      if (end) fail("the program ended while a picture was due");
      if (con.mode() != VideoMode::graphics) fail("not in the graphics mode after drawing");
      // The whole screen is compared, so the border around a small picture must be 0 too.
      if (!std::equal(want.pixels.begin(), want.pixels.end(), con.graphics().pixels().begin()))
        fail("the picture differs from the file");
      if (!std::equal(want.palette.begin(), want.palette.end(), con.graphics().palette().begin()))
        fail("the colour registers differ from the file");
      if (con.graphics().cursor_row() != LOGO_CURSOR_ROW || con.graphics().cursor_col() != 16)
        fail("graphics cursor not at row 22, column 16");
      break;
  }
  // The file is read, never written; only the empty one the open created goes.
  if (want.file_removed) {
    if (fs::exists(file)) fail("an empty or missing logo left a file behind");
  } else {
    // Done after fatal errors as well: a run that ends halfway must also leave the bytes as they
    // were.
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (after != bytes) fail("the logo file was changed");
  }
  return 0;
}
