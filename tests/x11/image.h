// Pictures for the real-terminal tests: window screenshots read from the X
// server's dump format, the logo file read from its BMP form, and a PNG
// writer to look at what a test saw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace guess::x11 {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The largest difference of one channel.
int channel_distance(Rgb a, Rgb b);
std::string to_string(Rgb c);

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row from the top
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The top-left w x h of an image.
Image crop(const Image& image, int w, int h);
// The w x h of an image from (left, top).
Image crop(const Image& image, int left, int top, int w, int h);

// A window dump as `xwd` writes it (a 24- or 32-bit true-colour ZPixmap).
// Throws std::runtime_error on anything else.
Image parse_xwd(const std::string& bytes);

void write_png(const std::string& path, const Image& image);

// An 8-bit BMP picture as the graphics screen gets it: colour indices from
// the top row down and the colour table reduced to the 6-bit registers.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;  // row by row from the top
  std::vector<Rgb> registers;       // 256 entries, each channel 0-63
  std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
  // A register's colour as the screen shows it in 8 bits per channel.
  Rgb shown(int reg) const;
};

IndexedPicture read_bmp8(const std::string& path);

}  // namespace guess::x11
