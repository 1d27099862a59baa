// Byte-by-byte access to the files of drive A:, which is a folder of the host.
// Every failure ends the program through the console's fatal error report.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace guess {

// An open file: the number the open handed out.
struct ByteFile {
  int number = 0;
};

class ByteFiles {
 public:
  // drive_a: the host folder that stands for drive A:. It need not exist: a
  // missing folder is a drive without a disk.
  ByteFiles(Console& console, std::filesystem::path drive_a);
  ~ByteFiles();
  ByteFiles(const ByteFiles&) = delete;
  ByteFiles& operator=(const ByteFiles&) = delete;

  // GUESS_DRIVE_A when set, else the drive_a folder shipped with the programs.
  static std::filesystem::path default_drive_folder();

  // Opens for reading and writing at position 1; a missing file is created
  // empty first; a file refused that access is opened write-only, then
  // read-only.
  ByteFile open_byte_file(std::string_view name, CallSite site = CallSite::current());
  std::int32_t file_length(ByteFile file, CallSite site = CallSite::current());
  // The byte at the position, which moves behind it; at the end 0, and the
  // position stays.
  std::uint8_t read_next_byte(ByteFile file, CallSite site = CallSite::current());
  // Positions count from 1; below 1 is refused, past the end reads 0.
  std::uint8_t read_byte_at(ByteFile file, std::int32_t position, CallSite site = CallSite::current());
  void close_file(ByteFile file);
  void delete_file(std::string_view name, CallSite site = CallSite::current());

  bool is_open(ByteFile file) const;
  std::size_t open_count() const;
  // Host reads made so far (the buffer keeps them few).
  std::size_t host_reads() const { return host_reads_; }

  const std::filesystem::path& drive_folder() const { return drive_; }

 private:
  struct OpenFile;
  struct Resolved {
    std::filesystem::path path;
    bool exists = false;
  };

  Resolved resolve(std::string_view name, CallSite site);
  OpenFile& get(ByteFile file);
  std::uint8_t byte_at(OpenFile& f, std::int64_t index, CallSite site);
  [[noreturn]] void fail(std::string_view message, CallSite site);

  Console& console_;
  std::filesystem::path drive_;
  // The host path of every file opened in this run, so that a deletion can
  // tell a file that another program removed from one that was never there.
  std::vector<std::filesystem::path> opened_;
  std::vector<std::unique_ptr<OpenFile>> files_;
  int next_number_ = 1;
  std::size_t host_reads_ = 0;
};

}  // namespace guess
