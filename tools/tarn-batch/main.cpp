// tarn-batch: assembles one source as the window's Assemble button does,
// without a window, and writes the files the source queued. The output log
// goes to standard output; the exit status is 0 when the assembly succeeded
// and every queued file was written, and 1 otherwise.
//
//   tarn-batch [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]... SOURCE
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Machine.h"
#include "assembler/MemoryImage.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "ide/HeadlessWindow.h"
#include "ide/ModelControls.h"
#include "output/Writers.h"

namespace tarn {
namespace {

struct Dump {
  uint32_t address = 0;
  uint32_t length = 0;
  std::string file;
};

void usage() {
  std::fprintf(stderr,
               "usage: tarn-batch [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]... "
               "SOURCE\n");
}

// Decimal, 0x or $ hexadecimal, or hexadecimal with a trailing h.
bool parseAddress(std::string text, uint32_t& out) {
  int base = 10;
  if (text.size() > 1 && text[0] == '$') {
    text.erase(0, 1);
    base = 16;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.erase(0, 2);
    base = 16;
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.pop_back();
    base = 16;
  }
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool parseDump(const std::string& text, Dump& d) {
  const auto c1 = text.find(',');
  if (c1 == std::string::npos) return false;
  const auto c2 = text.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  d.file = text.substr(c2 + 1);
  return parseAddress(text.substr(0, c1), d.address) &&
         parseAddress(text.substr(c1 + 1, c2 - c1 - 1), d.length) && !d.file.empty() &&
         d.length <= kMemCellCount;
}

// The source must be a readable file of text: no NUL bytes.
bool readSource(const std::string& path, std::vector<std::string>& lines) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::fprintf(stderr, "tarn-batch: cannot find the source file \"%s\"\n", path.c_str());
    return false;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    std::fprintf(stderr, "tarn-batch: \"%s\" is not a file\n", path.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarn-batch: cannot read the source file \"%s\"\n", path.c_str());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find('\0') != std::string::npos) {
    std::fprintf(stderr, "tarn-batch: \"%s\" is not a text file\n", path.c_str());
    return false;
  }
  return LocalWindow::readLines(path, lines);
}

bool writeDump(const MemoryImage& memory, const Dump& d) {
  std::vector<char> data;
  data.reserve(d.length);
  for (uint32_t i = 0; i < d.length; ++i) {
    const uint32_t cell = memory.MapAddressToCell(d.address + i);
    data.push_back(static_cast<char>(memory.MemCells[cell].Value));
  }
  std::ofstream out(d.file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "tarn-batch: cannot write \"%s\"\n", d.file.c_str());
    return false;
  }
  return true;
}

int run(int argc, char** argv) {
  HeadlessWindow window;
  WindowModel& model = window.model();
  std::vector<Dump> dumps;
  std::string source;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--set" || arg == "--dump") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tarn-batch: %s needs a value\n", arg.c_str());
        usage();
        return 1;
      }
      const std::string value = argv[++i];
      if (arg == "--set") {
        const auto eq = value.find('=');
        std::string error;
        if (eq == std::string::npos) {
          std::fprintf(stderr, "tarn-batch: --set needs CONTROL=VALUE, not \"%s\"\n",
                       value.c_str());
          return 1;
        }
        if (!SetModelControl(model, value.substr(0, eq), value.substr(eq + 1), error)) {
          std::fprintf(stderr, "tarn-batch: %s\n", error.c_str());
          return 1;
        }
      } else {
        Dump d;
        if (!parseDump(value, d)) {
          std::fprintf(stderr, "tarn-batch: --dump needs ADDRESS,LENGTH,FILE, not \"%s\"\n",
                       value.c_str());
          return 1;
        }
        dumps.push_back(d);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tarn-batch: unknown option \"%s\"\n", arg.c_str());
      usage();
      return 1;
    } else if (source.empty()) {
      source = arg;
    } else {
      std::fprintf(stderr, "tarn-batch: only one source file, please\n");
      usage();
      return 1;
    }
  }
  if (source.empty()) {
    usage();
    return 1;
  }

  std::vector<std::string> lines;
  if (!readSource(source, lines)) return 1;
  std::error_code ec;
  const std::string fullPath = std::filesystem::absolute(source, ec).string();
  window.setMainSource(ec ? source : fullPath, std::move(lines));

  auto memory = std::make_unique<MemoryImage>();
  if (model.combMachineType >= 0)
    memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(model.combMachineType));
  memory->ResetMemoryMap(model, &window);
  TokenTable tokens;
  tokens.InitTokens();
  ValueSlots slots;
  auto assembly = std::make_unique<Assembly>(window, *memory, tokens, slots);
  assembly->symbols.InitSymbolTable();

  // MULTIPASS repeats the whole assembly while each round succeeds.
  bool ok = false;
  model.MultipassEnd = 0;
  model.MultipassCnt = 0;
  // Each successful round writes what it queued, as the Assemble button
  // does; a file that cannot be written fails the run.
  bool written = true;
  do {
    ok = assembly->driver.AssembleSource(0);
    if (ok) {
      OutputContext out(*assembly);
      if (!WriteAllOutputFiles(out)) written = false;
    }
    assembly->outputs.ClearOutputFiles();
    ++model.MultipassCnt;
  } while (ok && model.MultipassCnt < model.MultipassEnd);
  if (ok && !written) return 1;

  if (!ok) return 1;
  for (const Dump& d : dumps)
    if (!writeDump(*memory, d)) return 1;
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
