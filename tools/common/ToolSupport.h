#pragma once
// What the headless tools share: address and --dump arguments, reading the
// main source, writing a dump of the memory image.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class MemoryImage;

struct Dump {
  uint32_t address = 0;
  uint32_t length = 0;
  std::string file;
};

bool parseAddress(const std::string& text, uint32_t& out);
// ADDRESS,LENGTH,FILE
bool parseDump(const std::string& text, Dump& d);
// The source must be a readable file of text: no NUL bytes. Problems are
// told on standard error under the tool's name.
bool readSource(const char* tool, const std::string& path, std::vector<std::string>& lines);
// The bytes at the dump's addresses through the address mapping.
bool writeDump(const char* tool, const MemoryImage& memory, const Dump& d);

}  // namespace tarn
