#pragma once
// File-system access for the core: plain paths in, plain results out. Every
// operation reports failure by its result and never throws, because callers
// such as the backup rotation carry on past a file they cannot touch.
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
// test opens the file, so it holds for every user, root included.
enum class FileFault { None, Missing, Folder, Unreadable };
FileFault fileFault(const std::string& path);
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

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);
// Creates or truncates path and writes data to it.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> data);
bool writeWholeFile(const std::string& path, std::string_view text);

}  // namespace tarn::platform
