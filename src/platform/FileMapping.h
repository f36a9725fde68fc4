#pragma once
// A read-only view of a whole file, shared with any other reader of it. The
// view stays valid until close() or destruction.
#include <cstdint>
#include <string>

namespace tarn::platform {

class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping() { close(); }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;

  // Maps path, dropping any earlier view. False when the file cannot be
  // opened or mapped. An empty file opens with no view: data() is null.
  bool open(const std::string& path);
  void close();

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace tarn::platform
