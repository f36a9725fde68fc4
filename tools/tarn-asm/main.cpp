// tarn-asm: the build-time assembler. It assembles our own Z80 sources (the
// ROM stand-ins and the tape loaders) while the libraries that embed their
// bytes are still being built, so it links only the assembler: no machine,
// no output files, no importers.
//
//   tarn-asm [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]... SOURCE
//
// The output log goes to standard output; the exit status is 0 when the
// assembly succeeded and every dump was written, and 1 otherwise.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/HeadlessWindow.h"
#include "window/ModelControls.h"

namespace tarn {
namespace {

constexpr const char* kTool = "tarn-asm";

int usage() {
  std::fputs("usage: tarn-asm [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]... SOURCE\n",
             stderr);
  return 1;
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
        std::fprintf(stderr, "%s: %s needs a value\n", kTool, arg.c_str());
        return usage();
      }
      const std::string value = argv[++i];
      if (arg == "--set") {
        const auto eq = value.find('=');
        std::string error;
        if (eq == std::string::npos) {
          std::fprintf(stderr, "%s: --set needs CONTROL=VALUE, not \"%s\"\n", kTool, value.c_str());
          return 1;
        }
        if (!SetModelControl(model, value.substr(0, eq), value.substr(eq + 1), error)) {
          std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
          return 1;
        }
      } else {
        Dump d;
        if (!parseDump(value, d)) {
          std::fprintf(stderr, "%s: --dump needs ADDRESS,LENGTH,FILE, not \"%s\"\n", kTool,
                       value.c_str());
          return 1;
        }
        dumps.push_back(d);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option \"%s\"\n", kTool, arg.c_str());
      return usage();
    } else if (source.empty()) {
      source = arg;
    } else {
      std::fprintf(stderr, "%s: only one source file, please\n", kTool);
      return usage();
    }
  }
  if (source.empty()) return usage();

  std::vector<std::string> lines;
  if (!readSource(kTool, source, lines)) return 1;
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

  model.MultipassEnd = 0;
  model.MultipassCnt = 0;
  bool ok = false;
  do {
    ok = assembly->driver.AssembleSource(0);
    assembly->outputs.ClearOutputFiles();
    ++model.MultipassCnt;
  } while (ok && model.MultipassCnt < model.MultipassEnd);
  if (!ok) return 1;
  for (const Dump& d : dumps)
    if (!writeDump(kTool, *memory, d)) return 1;
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
