#include "platform/Files.h"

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
  std::ifstream in(path, std::ios::binary);
  return in ? FileFault::None : FileFault::Unreadable;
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

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  if (!fileExists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.insert(data.end(), buffer, buffer + in.gcount());
  }
  if (in.bad()) return std::nullopt;
  return data;
}

bool writeWholeFile(const std::string& path, std::span<const uint8_t> data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

bool writeWholeFile(const std::string& path, std::string_view text) {
  return writeWholeFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace tarn::platform
