#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tarn::platform {

namespace fs = std::filesystem;

std::string programFilePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool folderExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

FileFault fileFault(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return FileFault::Missing;
  if (fs::is_directory(st)) return FileFault::Folder;
  if (!fs::is_regular_file(st)) return FileFault::Special;
  // Without blocking, should the file have become a pipe since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileFault::Unreadable;
  ::close(fd);
  return FileFault::None;
}

bool regularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string shownFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path full = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  std::string text = (ec ? fs::path(folder) : full).lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool renameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool deleteFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

bool createFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return folderExists(path);
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A file that grew past the limit while read is as large as that.
    if (n < 0 || data.size() + static_cast<uint64_t>(n) > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool PieceReader::open(const std::string& path, uint64_t maxBytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  maxBytes_ = maxBytes;
  done_ = 0;
  return true;
}

long PieceReader::read(void* buffer, std::size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    // A file that grew past the limit while read is as large as that.
    if (n < 0 || done_ + static_cast<uint64_t>(n) > maxBytes_) return -1;
    done_ += static_cast<uint64_t>(n);
    return static_cast<long>(n);
  }
}

bool PieceReader::rewind() {
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
  done_ = 0;
  return true;
}

namespace {

// The file path names: the target of a link, so that the link stays.
fs::path replacedFile(const std::string& path) {
  std::error_code ec;
  const fs::path p(path);
  if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
  const fs::path target = fs::weakly_canonical(p, ec);
  return ec ? p : target;
}

// A new, empty file beside target that nothing else uses; -1 on failure.
int createTemporaryBeside(const fs::path& target, std::string& name) {
  // Part of the name only, so that a long name still leaves room.
  const std::string stem = target.filename().string().substr(0, 200);
  // A name from the process and the clock, tried again after a clash.
  const auto seed =
      static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (uint32_t attempt = 0; attempt < 64; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08X",
                  static_cast<unsigned>((seed + attempt * 0x61C88647u) ^ (seed >> 32)));
    name = (target.parent_path() / ("." + stem + ".tarn-new" + suffix)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, std::span<const uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeInPlace(const fs::path& target, std::span<const uint8_t> data) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, data);
  return ::close(fd) == 0 && ok;
}

// A new file beside target that replaces it when committed and is removed
// otherwise.
class Replacement {
 public:
  explicit Replacement(const fs::path& target) : target_(target) {
    fd_ = createTemporaryBeside(target, name_);
  }
  ~Replacement() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(name_.c_str());
    }
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  int fd() const { return fd_; }
  bool commit() {
    // On the disk before the rename, so that a crash cannot leave the name
    // on an empty file.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    const bool ok = synced && closed && ::rename(name_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(name_.c_str());
    return ok;
  }

 private:
  fs::path target_;
  std::string name_;
  int fd_ = -1;
};

bool copyContents(int from, int to) {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(to, std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n))))
      return false;
  }
}

}  // namespace

bool writeWholeFile(const std::string& path, std::span<const uint8_t> data) {
  const fs::path target = replacedFile(path);
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  // An old file that could not be opened for writing is not replaced either.
  if (hadOld && ::access(target.c_str(), W_OK) != 0) return false;
  // A device or a pipe cannot be replaced; it takes the bytes as they come.
  if (hadOld && !S_ISREG(old.st_mode)) return writeInPlace(target, data);
  Replacement r(target);
  if (r.fd() < 0) return false;
  if (hadOld && ::fchmod(r.fd(), old.st_mode & 07777) != 0) return false;
  return writeAll(r.fd(), data) && r.commit();
}

bool writeIntoFile(const std::string& path, uint64_t offset, std::span<const uint8_t> data) {
  const fs::path target = replacedFile(path);
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) ||
      ::access(target.c_str(), W_OK) != 0)
    return false;
  Replacement r(target);
  if (r.fd() < 0 || ::fchmod(r.fd(), old.st_mode & 07777) != 0) return false;
  const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool copied = copyContents(in, r.fd());
  ::close(in);
  // Past the old end the file grows, with a hole of zeros before the bytes.
  return copied &&
         ::lseek(r.fd(), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) &&
         writeAll(r.fd(), data) && r.commit();
}

bool writeWholeFile(const std::string& path, std::string_view text) {
  return writeWholeFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace tarn::platform
