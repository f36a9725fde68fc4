#include "assembler/CommonServices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/Files.h"

namespace tarn {

namespace {

std::string forwardSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Everything up to and including the last "/"; empty for a bare name.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The main source's folder, ending with "/"; empty when that file does not exist.
std::string mainSourceFolder(const SourceTable& sources) {
  const std::string& main = sources.SourceFiles[0].FileName;
  if (main.empty() || !platform::fileExists(main)) return {};
  // A relative name would otherwise yield an empty folder and send every
  // source-relative file to the root.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(main, ec);
  return folderOf(ec ? main : full.string());
}

// "b" + n, zero-padded to the digits of count for counts of 10..999.
std::string backupNumber(int n, int count) {
  std::string digits = std::to_string(n);
  std::size_t width = count >= 10 && count <= 99 ? 2 : count >= 100 && count <= 999 ? 3 : 0;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return "b" + digits;
}

// Backing up a backup must not stack a second "bNNNN_" in front.
std::string withoutBackupPrefix(const std::string& name) {
  if (name.empty() || name[0] != 'b') return name;
  std::size_t pos = 1;
  while (pos < name.size() && pos <= 4 && std::isdigit(static_cast<unsigned char>(name[pos]))) {
    ++pos;
  }
  if (pos == 1 || pos >= name.size() || name[pos] != '_') return name;
  return name.substr(pos + 1);
}

int digitValue(char c, int radix) {
  if (c >= '0' && c <= '9') return c - '0';
  if (radix == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the run of digits at pos, wrapping at 64 bits; anyDigit tells whether there was one.
uint64_t readDigits(std::string_view text, std::size_t& pos, int radix, bool& anyDigit) {
  uint64_t value = 0;
  anyDigit = false;
  for (int d; pos < text.size() && (d = digitValue(text[pos], radix)) >= 0; ++pos) {
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    anyDigit = true;
  }
  return value;
}

int64_t parseLeading(std::string_view text, int64_t def, int radix) {
  std::size_t pos = 0;
  bool anyDigit;
  uint64_t value = readDigits(text, pos, radix, anyDigit);
  return anyDigit ? static_cast<int64_t>(value) : def;
}

// A number inside a line of source text from the 1-based index on, in the
// assembler's own forms ($ or % switches away from the default radix); index
// is left after it. Whole-field numbers are platform::parseWhole*.
bool parseNumberAt(std::string_view text, int& index, int64_t& value, bool hexDefault) {
  SkipBlanks(text, index);
  std::size_t pos = static_cast<std::size_t>(index - 1);
  if (pos >= text.size()) return false;
  bool negative = false;
  for (; pos < text.size() && text[pos] == '-'; ++pos) negative = !negative;
  while (pos < text.size() && text[pos] == '+') ++pos;
  bool prefixed = pos < text.size() && (text[pos] == '%' || text[pos] == '$');
  if (prefixed) ++pos;
  int radix = prefixed == hexDefault ? 10 : 16;
  if (radix == 16 && prefixed) value = 0;
  bool anyDigit;
  uint64_t magnitude = readDigits(text, pos, radix, anyDigit);
  index = static_cast<int>(pos + 1);
  if (radix == 16 && !anyDigit) return false;
  value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

}  // namespace

std::string ExeFolder() {
  return folderOf(platform::programFilePath());
}

std::string ExeRelativePath(const std::string& name) {
  return ExeFolder() + forwardSlashes(name);
}

std::string SourceFolder(const SourceTable& sources) {
  return mainSourceFolder(sources);
}

std::string SourceRelativePath(const SourceTable& sources, const std::string& name) {
  std::string folder = mainSourceFolder(sources);
  if (folder.empty()) return ExeRelativePath(name);
  return folder + forwardSlashes(name);
}

std::string ResolveSourcePath(const SourceTable& sources, const std::string& name) {
  // Only "\" and ":" mark a folder or drive part: a name like data/level.bin
  // is still meant relative to the source.
  bool hasFolderOrDrive = name.find_first_of("\\:") != std::string::npos;
  if (hasFolderOrDrive || (!name.empty() && name[0] == '/')) return forwardSlashes(name);
  return SourceRelativePath(sources, name);
}

void ResolveSourcePathInPlace(const SourceTable& sources, std::string& name) {
  name = ResolveSourcePath(sources, name);
}

std::string SearchedFolder(const std::string& path, const std::string& name) {
  const std::string tail = forwardSlashes(name);
  const bool endsWithName =
      path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  return platform::shownFolder(endsWithName ? path.substr(0, path.size() - tail.size())
                                            : folderOf(path));
}

std::string FileProblemText(const std::string& name, platform::FileFault fault,
                            const std::string& folder) {
  const std::string quotedName = "\"" + name + "\"";
  switch (fault) {
    case platform::FileFault::Folder:
      return ", " + quotedName + " in " + folder + " is a folder";
    case platform::FileFault::Unreadable:
      return ", " + quotedName + " in " + folder + " cannot be read";
    case platform::FileFault::Special:
      return ", " + quotedName + " in " + folder + " is not a regular file";
    default:
      return ", looking for " + quotedName + " in " + folder;
  }
}

void ForceFileDir(const std::string& fileName) {
  std::string folder = folderOf(forwardSlashes(fileName));
  if (!folder.empty()) platform::createFolders(folder);
}

void SaveBackups(const WindowModel& window, const std::string& fileName, int count) {
  if (count < 1 || !platform::fileExists(fileName)) return;
  const std::string base = folderOf(fileName) + "TarnBak/";
  const std::string name = nameOf(fileName);
  const std::string strippedName = withoutBackupPrefix(name);
  auto backup = [&](int n) {
    if (window.cbSeparateDirs) return base + backupNumber(n, count) + "/" + name;
    return base + backupNumber(n, count) + "_" + strippedName;
  };
  // Failures (a missing older backup, a locked file) are ignored so that the
  // rest of the rotation still happens.
  for (int n = count; n > 1; --n) {
    const std::string target = backup(n);
    platform::deleteFile(target);
    ForceFileDir(target);
    platform::renameFile(backup(n - 1), target);
  }
  // Backup 1's folder may not exist yet: with one backup, or separate
  // folders, no rename above has created it.
  const std::string newest = backup(1);
  ForceFileDir(newest);
  platform::copyFile(fileName, newest);
}

std::string IntToRoman(int n) {
  if (n < 0) return "Ego operor non agnosco";
  if (n == 0) return "nihil";
  if (n > 100000) return "\"Romans they go houses?\"";
  struct Numeral {
    int value;
    const char* text;
  };
  static constexpr std::array<Numeral, 13> kNumerals = {{{1000, "M"},
                                                         {900, "CM"},
                                                         {500, "D"},
                                                         {400, "CD"},
                                                         {100, "C"},
                                                         {90, "XC"},
                                                         {50, "L"},
                                                         {40, "XL"},
                                                         {10, "X"},
                                                         {9, "IX"},
                                                         {5, "V"},
                                                         {4, "IV"},
                                                         {1, "I"}}};
  std::string result;
  for (const Numeral& numeral : kNumerals) {
    for (; n >= numeral.value; n -= numeral.value) result += numeral.text;
  }
  return result;
}

int RomanToInt(std::string_view text) {
  // Unsigned so that an absurdly long numeral wraps instead of overflowing.
  uint32_t total = 0;
  uint32_t previous = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    uint32_t value;
    switch (std::toupper(static_cast<unsigned char>(*it))) {
      case 'I':
        value = 1;
        break;
      case 'V':
        value = 5;
        break;
      case 'X':
        value = 10;
        break;
      case 'L':
        value = 50;
        break;
      case 'C':
        value = 100;
        break;
      case 'D':
        value = 500;
        break;
      case 'M':
        value = 1000;
        break;
      default:
        throw std::invalid_argument(std::string("Invalid character: ") + *it);
    }
    total = value < previous ? total - value : total + value;
    previous = value;
  }
  return static_cast<int>(total);
}

int64_t ParseDecimal(std::string_view text, int64_t def) {
  return parseLeading(text, def, 10);
}

int64_t ParseHex(std::string_view text, int64_t def) {
  return parseLeading(text, def, 16);
}

int64_t SafeRound(long double x) {
  long double rounded = std::nearbyintl(x + 0.000001L);
  // Out of range (and NaN) gives the value the processor's own conversion gives.
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  if (!(rounded >= -kLimit && rounded < kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

std::string CollapseSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    if (text[i] == ' ') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
  }
  return result;
}

void SkipBlanks(std::string_view text, int& index) {
  if (index < 1) index = 1;
  while (static_cast<std::size_t>(index) <= text.size() &&
         (text[static_cast<std::size_t>(index) - 1] == ' ' ||
          text[static_cast<std::size_t>(index) - 1] == '\t')) {
    ++index;
  }
}

bool ParseNumberHexDefault(std::string_view text, int& index, int64_t& value) {
  return parseNumberAt(text, index, value, true);
}

bool ParseNumberDecDefault(std::string_view text, int& index, int64_t& value) {
  return parseNumberAt(text, index, value, false);
}

char PrintableChar(uint8_t b) {
  return b >= 32 && b < 128 ? static_cast<char>(b) : '.';
}

std::string LabelColumnIndent(const WindowModel& window) {
  // Bounded so that a nonsense setting cannot ask for an absurd allocation.
  constexpr double kWidestLabelColumn = 1024;
  double width = window.jceTTR_Label;
  if (!(width >= 1)) return {};
  return std::string(static_cast<std::size_t>(std::min(width, kWidestLabelColumn)), ' ');
}

void UserDebugLog(WindowModel& window, const std::string& line) {
  if (window.cbExtraDebuggingTab) window.mUserDebug.add(line);
}

int ReportTZXAddressError(WindowModel& window) {
  window.mDebugMemo.add("Address error in TZX parameters");
  return 0;
}

void ShowEmulatorCounters(WindowModel& window, uint64_t ProfileTotal, uint32_t FrameTStates) {
  window.eProfileTotalTime = std::to_string(ProfileTotal);
  window.eProfileTState = std::to_string(FrameTStates);
}

}  // namespace tarn
