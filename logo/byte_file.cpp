#include "logo/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "console/cp437.h"

namespace guess {

namespace {

constexpr std::string_view DISK_NOT_READY = "Disk not ready";
constexpr std::string_view PATH_NOT_FOUND = "Path not found";
constexpr std::string_view PERMISSION_DENIED = "Permission denied";
constexpr std::string_view ACCESS_ERROR = "Path/File access error";
constexpr std::string_view TOO_MANY_FILES = "Too many files";
constexpr std::string_view DEVICE_IO_ERROR = "Device I/O error";
constexpr std::string_view FILE_NOT_FOUND = "File not found";
constexpr std::string_view FILE_ALREADY_OPEN = "File already open";
constexpr std::string_view BAD_RECORD_NUMBER = "Bad record number";
constexpr std::string_view OVERFLOW_ERROR = "Overflow";

// Reads go to the host in blocks of this size, aligned to it.
constexpr std::int64_t BLOCK_SIZE = 64 * 1024;

// How the host's refusal of an open, a create or a delete reads on the screen.
std::string_view message_for(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return PATH_NOT_FOUND;
    case EROFS:
      return PERMISSION_DENIED;  // the write-protected disk
    case ENOSPC:
    case EMFILE:
    case ENFILE:
    case EDQUOT:
      return TOO_MANY_FILES;
    case EIO:
      return DEVICE_IO_ERROR;
    default:
      return ACCESS_ERROR;
  }
}

// How a failed read or seek reads on the screen.
std::string_view read_message_for(int err) { return err == EBADF ? ACCESS_ERROR : DEVICE_IO_ERROR; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names match with ASCII letters folded; other bytes must be equal.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// A DOS name component (code page 437) as a host name (UTF-8).
std::string host_name(std::string_view component) {
  std::string out;
  for (char c : component) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      append_cp437_glyph(out, byte);
    }
  }
  return out;
}

// How often an open is tried again when the name comes and goes under it.
constexpr int OPEN_ATTEMPTS = 16;

// Creates the file with ordinary attributes: readable and writable by its
// owner whatever the umask says (its other bits still apply), so that it is
// no read-only file that the deletion of an empty logo would refuse. The
// umask is lifted for the owner during the one call, so the file never
// exists with other attributes, not even for a moment.
int create_ordinary(const std::filesystem::path& path, int flags) {
  const mode_t mask = ::umask(0);
  ::umask(mask & ~static_cast<mode_t>(S_IRUSR | S_IWUSR));
  const int fd = ::open(path.c_str(), flags, 0666);
  const int err = errno;
  ::umask(mask);
  errno = err;
  return fd;
}

bool is_folder(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

struct ByteFiles::OpenFile {
  int number = 0;
  int fd = -1;
  std::int64_t position = 1;  // counted from 1
  // The block last read from the host; bytes behind `valid` lie past the end.
  std::int64_t block_start = -1;
  std::int64_t valid = 0;
  std::vector<std::uint8_t> block;
};

ByteFiles::ByteFiles(Console& console, std::filesystem::path drive_a)
    : console_(console), drive_(std::move(drive_a)) {}

ByteFiles::~ByteFiles() {
  // What is still open is closed as the program ends.
  for (auto& f : files_) ::close(f->fd);
}

std::filesystem::path ByteFiles::default_drive_folder() {
  if (const char* env = std::getenv("GUESS_DRIVE_A"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "drive_a";
  const std::filesystem::path dir = exe.parent_path();
  const std::filesystem::path beside = dir / "drive_a";
  if (is_folder(beside)) return beside;
  // Where the install put it: relative to the executable's folder, so that an
  // installed tree still works when moved, or a full path.
  const std::filesystem::path installed = dir / GUESS_INSTALLED_DRIVE_A;
  if (is_folder(installed)) return installed.lexically_normal();
  return beside;
}

void ByteFiles::fail(std::string_view message, CallSite site) { console_.report_fatal_error(message, site); }

ByteFiles::Resolved ByteFiles::resolve(std::string_view name, CallSite site) {
  // Only drive A: exists; every other letter is a drive without a disk.
  if (name.size() >= 2 && name[1] == ':') {
    if (ascii_upper(name[0]) != 'A') fail(DISK_NOT_READY, site);
    name.remove_prefix(2);
  }
  if (!is_folder(drive_)) fail(DISK_NOT_READY, site);

  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }

  // The folders walked into, below the drive folder; ".." never leaves it.
  std::vector<std::string> trail;
  auto current = [&] {
    std::filesystem::path p = drive_;
    for (const auto& t : trail) p /= t;
    return p;
  };
  // The entry of `dir` whose name matches; an exact match is preferred.
  auto find_entry = [&](const std::filesystem::path& dir, const std::string& wanted) -> std::string {
    std::error_code ec;
    std::string found;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (entry == wanted) return entry;
      if (same_name(entry, wanted) && (found.empty() || entry < found)) found = entry;
    }
    if (ec) fail(message_for(ec.value()), site);
    return found;
  };

  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!trail.empty()) trail.pop_back();
      continue;
    }
    const std::string entry = find_entry(current(), host_name(part));
    if (entry.empty() || !is_folder(current() / entry)) fail(PATH_NOT_FOUND, site);
    trail.push_back(entry);
  }

  const std::string_view last = parts.back();
  if (last.empty() || last == "." || last == "..") {
    if (last == ".." && !trail.empty()) trail.pop_back();
    return Resolved{current(), true};  // a folder, not a file
  }
  const std::string wanted = host_name(last);
  const std::string entry = find_entry(current(), wanted);
  if (entry.empty()) return Resolved{current() / wanted, false};
  return Resolved{current() / entry, true};
}

ByteFile ByteFiles::open_byte_file(std::string_view name, CallSite site) {
  Resolved target = resolve(name, site);
  if (target.exists && is_folder(target.path)) fail(ACCESS_ERROR, site);

  // O_NONBLOCK keeps a FIFO or device from stalling the open; only plain files pass.
  constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  // Another program on the same drive may create or delete the name between
  // the lookup and the open: each try is one step on the host, and a file that
  // has gone meanwhile is a missing file again, to be created.
  for (int attempt = 0; fd < 0; ++attempt) {
    if (!target.exists) {
      fd = create_ordinary(target.path, O_RDWR | O_CREAT | O_EXCL | flags);
      if (fd >= 0) break;
      if (errno != EEXIST) fail(message_for(errno), site);
    }
    fd = ::open(target.path.c_str(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
      fd = ::open(target.path.c_str(), O_WRONLY | flags);
      if (fd < 0) fd = ::open(target.path.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
      if (errno != ENOENT || attempt >= OPEN_ATTEMPTS) fail(message_for(errno), site);
      target.exists = false;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(ACCESS_ERROR, site);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  opened_.push_back(target.path);
  auto file = std::make_unique<OpenFile>();
  file->number = next_number_++;
  file->fd = fd;
  files_.push_back(std::move(file));
  return ByteFile{files_.back()->number};
}

ByteFiles::OpenFile& ByteFiles::get(ByteFile file) {
  for (auto& f : files_)
    if (f->number == file.number) return *f;
  throw std::logic_error("byte file used after it was closed");
}

bool ByteFiles::is_open(ByteFile file) const {
  return std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return f->number == file.number; });
}

std::size_t ByteFiles::open_count() const { return files_.size(); }

std::int32_t ByteFiles::file_length(ByteFile file, CallSite site) {
  OpenFile& f = get(file);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) fail(read_message_for(errno), site);
  if (st.st_size > std::numeric_limits<std::int32_t>::max()) fail(OVERFLOW_ERROR, site);
  return static_cast<std::int32_t>(st.st_size);
}

// The byte at `index` (counted from 0); 0 past the end of the file.
std::uint8_t ByteFiles::byte_at(OpenFile& f, std::int64_t index, CallSite site) {
  if (f.block_start < 0 || index < f.block_start || index >= f.block_start + BLOCK_SIZE) {
    f.block.resize(BLOCK_SIZE);
    f.block_start = index - index % BLOCK_SIZE;
    f.valid = 0;
    // A block is complete unless the file ends inside it.
    while (f.valid < BLOCK_SIZE) {
      ++host_reads_;
      const ssize_t n = ::pread(f.fd, f.block.data() + f.valid, static_cast<std::size_t>(BLOCK_SIZE - f.valid),
                                static_cast<off_t>(f.block_start + f.valid));
      if (n < 0) {
        if (errno == EINTR) continue;
        f.block_start = -1;
        fail(read_message_for(errno), site);
      }
      if (n == 0) break;
      f.valid += n;
    }
  }
  const std::int64_t at = index - f.block_start;
  if (at >= f.valid) return 0;
  return f.block[static_cast<std::size_t>(at)];
}

std::uint8_t ByteFiles::read_next_byte(ByteFile file, CallSite site) {
  OpenFile& f = get(file);
  const std::int64_t index = f.position - 1;
  const std::uint8_t b = byte_at(f, index, site);
  // The position moves only over bytes that exist.
  if (index - f.block_start < f.valid) ++f.position;
  return b;
}

std::uint8_t ByteFiles::read_byte_at(ByteFile file, std::int32_t position, CallSite site) {
  OpenFile& f = get(file);
  if (position < 1) fail(BAD_RECORD_NUMBER, site);
  const std::uint8_t b = byte_at(f, std::int64_t{position} - 1, site);
  f.position = std::int64_t{position} + 1;
  return b;
}

void ByteFiles::close_file(ByteFile file) {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f->number == file.number; });
  if (it == files_.end()) return;
  ::close((*it)->fd);
  files_.erase(it);
}

void ByteFiles::delete_file(std::string_view name, CallSite site) {
  const Resolved target = resolve(name, site);
  // A file that this program has opened under the name and that is no longer
  // there has been deleted by another program on the same drive: what was
  // asked is done.
  const auto opened_here = [&] { return std::find(opened_.begin(), opened_.end(), target.path) != opened_.end(); };
  if (!target.exists) {
    if (opened_here()) return;
    fail(FILE_NOT_FOUND, site);
  }
  struct stat st {};
  if (::stat(target.path.c_str(), &st) != 0) {
    if (errno == ENOENT && opened_here()) return;
    fail(errno == ENOENT ? FILE_NOT_FOUND : message_for(errno), site);
  }
  if (S_ISDIR(st.st_mode)) fail(ACCESS_ERROR, site);
  for (const auto& f : files_) {
    struct stat open_st {};
    if (::fstat(f->fd, &open_st) == 0 && open_st.st_dev == st.st_dev && open_st.st_ino == st.st_ino)
      fail(FILE_ALREADY_OPEN, site);
  }
  // A file nobody may write to is read-only: it may not be deleted.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) fail(ACCESS_ERROR, site);
  if (::unlink(target.path.c_str()) != 0) {
    if (errno == ENOENT && opened_here()) return;
    fail(errno == ENOENT ? FILE_NOT_FOUND : message_for(errno), site);
  }
}

}  // namespace guess
