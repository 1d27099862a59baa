#include "support/logo_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace guess::testing {

TempDrive::TempDrive() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "guess_drive_XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDrive::~TempDrive() {
  std::error_code ec;
  // Read-only entries made by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDrive::write(const std::string& name, const Bytes& bytes) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TempDrive::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put16(Bytes& b, std::size_t offset, std::uint16_t v) {
  b.at(offset) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t offset, std::uint32_t v) {
  put16(b, offset, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(b, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

Bytes make_bmp(const BmpPicture& pic) {
  const std::size_t table = 4u * static_cast<std::size_t>(pic.colors);
  const std::size_t data_offset = 54 + table;
  const std::int64_t w = pic.width < 0 ? -std::int64_t{pic.width} : pic.width;
  const std::int64_t h = pic.height < 0 ? -std::int64_t{pic.height} : pic.height;
  const std::int64_t row_bytes = (w * pic.bits_per_pixel / 8 + 3) / 4 * 4;
  Bytes b(data_offset + static_cast<std::size_t>(row_bytes * h), 0);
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
  put32(b, 46, static_cast<std::uint32_t>(pic.colors));
  for (int i = 0; i < pic.colors; ++i) {
    const auto [r, g, bl] = pic.color(i);
    b[54 + 4 * i] = bl;
    b[55 + 4 * i] = g;
    b[56 + 4 * i] = r;
  }
  if (pic.bits_per_pixel == 8) {
    for (std::int64_t row = 0; row < h; ++row)
      for (std::int64_t x = 0; x < w; ++x)
        b[data_offset + static_cast<std::size_t>(row * row_bytes + x)] =
            pic.pixel(static_cast<int>(row), static_cast<int>(x));
  }
  return b;
}

std::string graphics_row_text(const Console& con, int row) {
  std::string s;
  for (int c = 1; c <= GRAPHICS_TEXT_COLUMNS; ++c) {
    const std::uint8_t ch = con.graphics().text_cell(row, c).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace guess::testing
