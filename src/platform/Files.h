#pragma once
// File-system access for the core: plain paths in, plain results out. Every
// operation reports failure by its result and never throws, because callers
// such as the backup rotation carry on past a file they cannot touch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::platform {

// Full path of the running program; empty when the system cannot tell.
std::string programFilePath();

// True for an existing entry that is not a folder.
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);

// Why path does not read as a file; None when it opens for reading. The
// test opens the file, so it holds for every user, root included. Only a
// regular file reads: a pipe could block for ever in its opening and a
// device such as /dev/zero never ends (Special).
enum class FileFault { None, Missing, Folder, Unreadable, Special };
FileFault fileFault(const std::string& path);
// Whether path is a regular file (a link to one included).
bool regularFile(const std::string& path);
// folder as a message shows it: absolute, without "." or ".." steps and
// without a "/" at the end (the root stays "/"); "" is the working folder.
std::string shownFolder(const std::string& folder);

// Copies from over to, replacing to when it exists.
bool copyFile(const std::string& from, const std::string& to);
// Renames from to to; an existing to is replaced.
bool renameFile(const std::string& from, const std::string& to);
bool deleteFile(const std::string& path);
// Copies from to to; fails, leaving both alone, when to exists already.
bool copyFileNoReplace(const std::string& from, const std::string& to);
// Moves from to to: a rename, or across file systems a copy and the removal
// of from. Fails, leaving both alone, when to exists already.
bool moveFileNoReplace(const std::string& from, const std::string& to);
// Creates path and every missing folder above it; true when it exists afterwards.
bool createFolders(const std::string& path);

// The bytes of the regular file path; nothing for any other kind of file,
// one that cannot be read, or one larger than maxBytes (told before reading).
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path,
                                                  uint64_t maxBytes = UINT64_MAX);
// A regular file read in pieces, from its start as often as wanted: a
// large file need not be held whole in memory to be read. Closed with the
// object.
class PieceReader {
 public:
  PieceReader() = default;
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // As readWholeFile checks the file: false for anything but a regular file
  // that opens, and for one larger than maxBytes.
  bool open(const std::string& path, uint64_t maxBytes = UINT64_MAX);
  // The next bytes, up to size of them, into buffer: their number, 0 at the
  // end of the file, -1 on a failure and when the file has grown past
  // maxBytes since it opened.
  long read(void* buffer, std::size_t size);
  // Back to the start of the file; false on a failure.
  bool rewind();

 private:
  int fd_ = -1;
  uint64_t maxBytes_ = 0;
  uint64_t done_ = 0;
};

// Writes data as the file path: first to a new file in the same folder, which
// then replaces path in one rename, so that a failure at any step leaves no
// new file and an old file of that name as it was. The new file keeps the
// old one's permissions; a link is followed and stays a link. An old file
// that is read-only is not replaced; a device or pipe is written in place.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> data);
// Writes data into the existing file path at offset (growing it when the
// offset is past its end), in the same way: a copy with the bytes replaces
// the old file only when complete. False, with nothing changed, for a
// missing file.
bool writeIntoFile(const std::string& path, uint64_t offset, std::span<const uint8_t> data);
bool writeWholeFile(const std::string& path, std::string_view text);

}  // namespace tarn::platform
