// Copy and move that never replace an existing destination, as the
// assembler's file-operation directives promise.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace tarn::platform {

namespace fs = std::filesystem;

bool copyFileNoReplace(const std::string& from, const std::string& to) {
  std::error_code ec;
  // copy_options::none refuses an existing destination.
  return fs::copy_file(from, to, fs::copy_options::none, ec) && !ec;
}

bool moveFileNoReplace(const std::string& from, const std::string& to) {
  // The check and the rename are one step, so a file that appears meanwhile
  // is not overwritten either.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int e = errno;
  if (e == EINVAL || e == ENOSYS) {
    // A file system without that form of rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)) || ec) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  if (e != EXDEV) return false;
  if (!copyFileNoReplace(from, to)) return false;
  std::error_code ec;
  if (fs::remove(from, ec) && !ec) return true;
  // The source stays; a second copy of it would only mislead.
  fs::remove(to, ec);
  return false;
}

}  // namespace tarn::platform
