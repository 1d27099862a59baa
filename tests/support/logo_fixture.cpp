/*
 * Gives a test a private folder on disk that lasts as long as its TempDrive object, with
 * whole-file reads and writes inside it, and reads printed text back from the graphics screen.
 */
#include "support/logo_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace guess::testing {

TempDrive::TempDrive() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "guess_drive_XXXXXX").string();
  // mkdtemp replaces the X's in place, so it gets the string's own buffer, and path_ is taken from
  // it afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDrive::~TempDrive() {
  // Errors go to ec, because an exception leaving a destructor would end the test program.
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

std::string graphics_row_text(const Console& con, int row) {
  std::string s;
  for (int c = 1; c <= GRAPHICS_TEXT_COLUMNS; ++c) {
    // A cell holding 0 is turned into a space, so the trimming below drops it too.
    const std::uint8_t ch = con.graphics().text_cell(row, c).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace guess::testing
