// Writes BMP files: the shipped logo, and the pictures of the logo tests
// (which also need files that break the format on purpose, so every header
// field can be set).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace guess {

// A BMP file: the 54-byte header, `colors` colour table entries (blue, green,
// red, reserved), then the pixel rows bottom-up, each padded to 4 bytes.
struct BmpPicture {
  std::int32_t width = 4;
  std::int32_t height = 2;
  int bits_per_pixel = 8;
  std::uint32_t compression = 0;
  int colors = 256;
  std::uint32_t image_size = 0;  // 0 is allowed for uncompressed rows
  std::int32_t pixels_per_metre = 0;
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

std::vector<std::uint8_t> make_bmp(const BmpPicture& pic);

// Little-endian field writers, also for fixtures that patch a header.
void put16(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t v);
void put32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v);

}  // namespace guess
