#include "assembler/MappedFile.h"

#include <stdexcept>

#include "platform/Files.h"

namespace tarn {

TMappedFile::TMappedFile(const std::string& fileName) {
  if (fileName.size() < 2 || !platform::fileExists(fileName)) {
    throw std::runtime_error("File \"" + fileName + "\" does not exist.");
  }
  MapFile(fileName);
}

TMappedFile::~TMappedFile() {
  if (FContent_) FMapping_.close();
}

void TMappedFile::MapFile(const std::string& fileName) {
  FContent_ = nullptr;
  FSize_ = 0;
  if (!FMapping_.open(fileName)) return;
  FContent_ = FMapping_.data();
  FSize_ = static_cast<int64_t>(FMapping_.size());
}

}  // namespace tarn
