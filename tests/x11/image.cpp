/*
 * Reads window dumps and 8-bit BMP files into memory, cuts rectangles out of pictures and writes
 * them as PNG. Both readers check the header's format fields and compare the pixel data's extent
 * with the input's size before they read a pixel, and throw std::runtime_error when a check fails.
 * Whatever the row order in the source, their results hold the top row first. The PNG writer
 * builds the whole file as one string, chunk by chunk, and writes it in one go.
 */
#include "x11/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace guess::x11 {

int channel_distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

std::string to_string(Rgb c) {
  char s[16];
  // The masks keep each channel to two digits, so the text fits the buffer; a value outside 0-255
  // shows only its low byte.
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
  return s;
}

namespace {

std::uint32_t big32(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("window dump: short header");
  std::uint32_t v = 0;
  // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
  // higher bytes already gathered.
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Where a channel mask puts its value, and how wide it is.
struct Channel {
  int shift = 0, bits = 0;
  // Trailing zeros give the shift, the run of ones above them the width: 0x00FF00 gives shift 8,
  // bits 8. Zero must be refused first, as the first loop would never end on it.
  explicit Channel(std::uint32_t mask) {
    if (mask == 0) throw std::runtime_error("window dump: empty colour mask");
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  int value(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel >> shift) & ((1u << bits) - 1);
    // Brings any width to 8 bits: wide channels drop their low bits (10-bit 1023 becomes 255),
    // narrow ones are scaled so that full stays full (5-bit 31 becomes 255, 16 becomes 131).
    return static_cast<int>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
  }
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length counts the data alone, while the checksum covers type and data, hence the joined
// body. The type must have four characters.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  auto put32 = [&](std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

Image crop(const Image& image, int w, int h) { return crop(image, 0, 0, w, h); }

Image crop(const Image& image, int left, int top, int w, int h) {
  // The corner is clamped before the size, so the room left is never negative. With a width of
  // 100, left 90 and w 20 give 10 columns; a left of -5 becomes 0 and w is not reduced for it.
  left = std::clamp(left, 0, image.width);
  top = std::clamp(top, 0, image.height);
  Image out{std::clamp(w, 0, image.width - left), std::clamp(h, 0, image.height - top), {}};
  out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(image.at(left + x, top + y));
  return out;
}

Image parse_xwd(const std::string& b) {
  // The header's fields, in their order (each 32 bits, most significant byte first).
  enum Field {
    header_size,
    version,
    format,
    depth,
    width,
    height,
    xoffset,
    byte_order,
    bitmap_unit,
    bit_order,
    pad,
    bits_per_pixel,
    bytes_per_line,
    visual_class,
    red_mask,
    green_mask,
    blue_mask,
    bits_per_rgb,
    map_entries,
    colours,
    // Set by hand, as the named fields stop at 19: all 25 are read, so a dump under 100 bytes is
    // refused.
    field_count = 25
  };
  std::uint32_t h[field_count];
  for (int i = 0; i < field_count; ++i) h[i] = big32(b, 4 * i);
  constexpr std::uint32_t ZPIXMAP = 2, TRUE_COLOUR = 4, DIRECT_COLOUR = 5;
  if (h[version] != 7 || h[format] != ZPIXMAP) throw std::runtime_error("window dump: not a version 7 ZPixmap");
  if (h[visual_class] != TRUE_COLOUR && h[visual_class] != DIRECT_COLOUR)
    throw std::runtime_error("window dump: not a true-colour visual");
  const std::uint32_t bpp = h[bits_per_pixel];
  if (bpp != 24 && bpp != 32) throw std::runtime_error("window dump: " + std::to_string(bpp) + " bits per pixel");
  const Channel red(h[red_mask]), green(h[green_mask]), blue(h[blue_mask]);
  // The pixels start after the header, whose length the dump itself states, and a colour table of
  // 12 bytes an entry. The table is skipped because the masks alone give the colours.
  const std::size_t data = static_cast<std::size_t>(h[header_size]) + 12u * h[colours];
  // Taken from the dump, not worked out from the width, since rows may end in padding.
  const std::size_t stride = h[bytes_per_line];
  Image img;
  img.width = static_cast<int>(h[width]);
  img.height = static_cast<int>(h[height]);
  if (data + stride * img.height > b.size()) throw std::runtime_error("window dump: short pixel data");
  img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
  const bool msb_first = h[byte_order] == 1;
  const std::size_t bytes = bpp / 8;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::size_t at = data + stride * y + bytes * x;
      std::uint32_t p = 0;
      for (std::size_t k = 0; k < bytes; ++k) {
        // Takes the most significant byte first in either order: the bytes 33 22 11 00, least
        // significant first, give 0x00112233, which the masks then split.
        const auto byte = static_cast<unsigned char>(b[at + (msb_first ? k : bytes - 1 - k)]);
        p = (p << 8) | byte;
      }
      img.at(x, y) = {red.value(p), green.value(p), blue.value(p)};
    }
  return img;
}

void write_png(const std::string& path, const Image& image) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(image.height) * (1 + 3 * image.width));
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      raw += static_cast<char>(c.r);
      raw += static_cast<char>(c.g);
      raw += static_cast<char>(c.b);
    }
  }
  // compressBound gives the worst-case size; compress2 replaces it with the real one, to which the
  // buffer is then cut so that no filler ends up in the chunk.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw std::runtime_error("png: compression failed");
  packed.resize(packed_size);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  for (std::uint32_t v : {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)})
    for (int i = 3; i >= 0; --i) ihdr += static_cast<char>((v >> (8 * i)) & 0xFF);
  // The explicit length matters: without it the string would end at the first zero byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", "");
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

Rgb IndexedPicture::shown(int reg) const {
  // Adding 31 rounds to the nearest value: 63 gives 255, 32 gives 130, 1 gives 4. The register
  // number is not checked here, so callers must keep it within the table.
  auto to8 = [](int v6) { return (v6 * 255 + 31) / 63; };
  const Rgb c = registers[static_cast<std::size_t>(reg)];
  return {to8(c.r), to8(c.g), to8(c.b)};
}

IndexedPicture read_bmp8(const std::string& path) {
  const std::string b = read_all(path);
  auto le = [&](std::size_t at, int n) {
    if (at + n > b.size()) throw std::runtime_error(path + ": short header");
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  if (b.compare(0, 2, "BM") != 0) throw std::runtime_error(path + ": not a BMP file");
  const std::uint32_t offset = le(10, 4), header = le(14, 4);
  // Read as signed because a negative height marks a top-down BMP, which the next check refuses.
  const auto width = static_cast<std::int32_t>(le(18, 4)), height = static_cast<std::int32_t>(le(22, 4));
  if (le(28, 2) != 8 || le(30, 4) != 0 || width <= 0 || height <= 0)
    throw std::runtime_error(path + ": not an uncompressed bottom-up 8-bit picture");
  std::uint32_t colours = le(46, 4);
  // Zero stands for a full table in this format, and more than 256 would overrun the registers.
  // With a smaller count the remaining registers stay black.
  if (colours == 0 || colours > 256) colours = 256;
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.registers.assign(256, Rgb{});
  for (std::uint32_t i = 0; i < colours; ++i) {
    // The table follows the 14-byte file header and the info header of its stated size: with 40,
    // entry 0 is at 54. Dividing by 4 takes 0-255 down to 0-63.
    const std::size_t at = 14 + header + 4 * i;  // blue, green, red, reserved
    p.registers[i] = {static_cast<int>(le(at + 2, 1)) / 4, static_cast<int>(le(at + 1, 1)) / 4,
                      static_cast<int>(le(at, 1)) / 4};
  }
  // BMP rows are padded to a multiple of four bytes: a width of 5 takes 8.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  if (offset + stride * height > b.size()) throw std::runtime_error(path + ": short pixel data");
  p.index.resize(static_cast<std::size_t>(width) * height);
  // The file stores the bottom row first, so row 0 here comes from the last stored row.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.index[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(b[offset + stride * (height - 1 - y) + x]);
  return p;
}

}  // namespace guess::x11
