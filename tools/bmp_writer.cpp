/*
 * Builds a whole BMP file in memory: make_bmp sizes a zeroed buffer once, then fills header,
 * colour table and pixels at computed offsets, the header through the little-endian writers, whose
 * at() throws past the end.
 */
#include "tools/bmp_writer.h"

namespace guess {

void put16(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t v) {
  b.at(offset) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v) {
  put16(b, offset, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(b, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

std::vector<std::uint8_t> make_bmp(const BmpPicture& pic) {
  const std::size_t table = 4u * static_cast<std::size_t>(pic.colors);
  const std::size_t data_offset = 54 + table;
  // Widened to 64 bits before negating, so even the lowest 32-bit value has a magnitude; the
  // header still gets the signed size.
  const std::int64_t w = pic.width < 0 ? -std::int64_t{pic.width} : pic.width;
  const std::int64_t h = pic.height < 0 ? -std::int64_t{pic.height} : pic.height;
  // Rounds a row up to 4 bytes: width 5 at 8 bits gives (5 + 3) / 4 * 4 = 8.
  const std::int64_t row_bytes = (w * pic.bits_per_pixel / 8 + 3) / 4 * 4;
  std::vector<std::uint8_t> b(data_offset + static_cast<std::size_t>(row_bytes * h), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, static_cast<std::uint32_t>(data_offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(pic.width));
  put32(b, 22, static_cast<std::uint32_t>(pic.height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<std::uint16_t>(pic.bits_per_pixel));
  put32(b, 30, pic.compression);
  put32(b, 34, pic.image_size);
  put32(b, 38, static_cast<std::uint32_t>(pic.pixels_per_metre));
  put32(b, 42, static_cast<std::uint32_t>(pic.pixels_per_metre));
  put32(b, 46, static_cast<std::uint32_t>(pic.colors));
  for (int i = 0; i < pic.colors; ++i) {
    const auto [r, g, bl] = pic.color(i);
    // Blue goes first; the entry's fourth byte stays 0 from the buffer's fill.
    b[54 + 4 * i] = bl;
    b[55 + 4 * i] = g;
    b[56 + 4 * i] = r;
  }
  // At other depths the rows stay zero and pic.pixel is not called.
  if (pic.bits_per_pixel == 8) {
    for (std::int64_t row = 0; row < h; ++row)
      for (std::int64_t x = 0; x < w; ++x)
        b[data_offset + static_cast<std::size_t>(row * row_bytes + x)] =
            pic.pixel(static_cast<int>(row), static_cast<int>(x));
  }
  return b;
}

}  // namespace guess
