/*
 * Turns command-line text into checked values, loads a source as lines, and saves a stretch of the
 * memory image to a file. A dump request passes through here twice: parseDump fills it while the
 * arguments are read, and writeDump carries it out on the finished image. Failure comes back as
 * false; the file functions also print the reason, while the parsers leave the message to their
 * caller.
 */
#include "ToolSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "memory/MemoryImage.h"
#include "platform/Files.h"
#include "platform/NumberText.h"
#include "window/LineSplitter.h"
#include "window/LocalWindow.h"

namespace tarn {

bool parseAddress(const std::string& text, uint32_t& out) {
  uint64_t v = 0;
  // On failure, including a value above 32 bits, out keeps its old value.
  if (!platform::parseWholeUnsigned(text, 0xFFFFFFFFull, v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool parseDump(const std::string& text, Dump& d) {
  const auto c1 = text.find(',');
  if (c1 == std::string::npos) return false;
  const auto c2 = text.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  // Only the first two commas separate fields, so "1,2,a,b" names the file "a,b". d may be partly
  // filled when the result is false.
  d.file = text.substr(c2 + 1);
  return parseAddress(text.substr(0, c1), d.address) &&
         parseAddress(text.substr(c1 + 1, c2 - c1 - 1), d.length) && !d.file.empty() &&
         d.length <= kMemCellCount;
}

bool readSource(const char* tool, const std::string& path, std::vector<std::string>& lines) {
  // One look at the file answers both questions.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // Given ec, status() does not throw; a failed lookup yields a type that exists() counts as
  // absent.
  if (!std::filesystem::exists(status)) {
    std::fprintf(stderr, "%s: cannot find the source file \"%s\"\n", tool, path.c_str());
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    std::fprintf(stderr, "%s: \"%s\" is not a file\n", tool, path.c_str());
    return false;
  }
  bool nul = false;
  if (!readFileLines(path, LocalWindow::kMaxSourceBytes, lines, true, &nul)) {
    if (nul)
      std::fprintf(stderr, "%s: \"%s\" is not a text file\n", tool, path.c_str());
    else
      std::fprintf(stderr, "%s: cannot read the source file \"%s\" (or it is larger than %u MB)\n",
                   tool, path.c_str(), static_cast<unsigned>(LocalWindow::kMaxSourceBytes >> 20));
    return false;
  }
  return true;
}

bool writeDump(const char* tool, const MemoryImage& memory, const Dump& d) {
  std::vector<uint8_t> data;
  data.reserve(d.length);
  for (uint32_t i = 0; i < d.length; ++i) {
    // Each address is mapped separately, since neighbouring addresses need not lie in neighbouring
    // cells.
    const uint32_t cell = memory.MapAddressToCell(d.address + i);
    data.push_back(memory.MemCells[cell].Value);
  }
  // A dump that cannot be written whole leaves an old file of the name alone.
  if (!platform::writeWholeFile(d.file, data)) {
    // After the log, which may still sit in standard output's buffer.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, d.file.c_str());
    return false;
  }
  return true;
}

}  // namespace tarn
