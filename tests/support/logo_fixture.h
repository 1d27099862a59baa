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
#include "tools/bmp_writer.h"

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

// The characters printed on a row of the graphics text grid (trailing blanks dropped).
std::string graphics_row_text(const Console& con, int row);

}  // namespace guess::testing
