// Helpers for the logo tests: a temporary drive A: folder and BMP files built
// byte by byte.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "support/ending.h"

namespace guess::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh empty folder, removed again with everything in it.
class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const Bytes& bytes) const;
  Bytes read(const std::string& name) const;
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

// A BMP file: the 54-byte header, `colors` colour table entries (blue, green,
// red, reserved), then the pixel rows bottom-up, each padded to 4 bytes.
struct BmpPicture {
  std::int32_t width = 4;
  std::int32_t height = 2;
  int bits_per_pixel = 8;
  std::uint32_t compression = 0;
  int colors = 256;
  // Colour table entry i as {red, green, blue}.
  std::function<std::array<std::uint8_t, 3>(int)> color = [](int i) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i / 2)};
  };
  // The colour index of stored row `row` (0 = bottom), column x.
  std::function<std::uint8_t(int row, int x)> pixel = [](int row, int x) {
    return static_cast<std::uint8_t>(row * 16 + x);
  };
};
Bytes make_bmp(const BmpPicture& pic);

// Little-endian field writers, for fixtures that patch a header.
void put16(Bytes& b, std::size_t offset, std::uint16_t v);
void put32(Bytes& b, std::size_t offset, std::uint32_t v);

// The characters printed on a row of the graphics text grid (trailing blanks dropped).
std::string graphics_row_text(const Console& con, int row);

}  // namespace guess::testing
