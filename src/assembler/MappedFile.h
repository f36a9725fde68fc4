#pragma once
// A source file's bytes for the binary import, read through a read-only
// mapping instead of a copy.
#include <cstdint>
#include <string>

#include "platform/FileMapping.h"

namespace tarn {

class TMappedFile {
 public:
  // Throws std::runtime_error("File \"<fileName>\" does not exist.") for a
  // name shorter than two characters, a missing file or a folder.
  explicit TMappedFile(const std::string& fileName);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps fileName in place of any earlier file. When it cannot be opened or
  // mapped, and for an empty file, FContent is null and FSize is 0.
  void MapFile(const std::string& fileName);

  const uint8_t* FContent() const { return FContent_; }
  int64_t FSize() const { return FSize_; }

 private:
  platform::FileMapping FMapping_;
  const uint8_t* FContent_ = nullptr;
  int64_t FSize_ = 0;
};

}  // namespace tarn
