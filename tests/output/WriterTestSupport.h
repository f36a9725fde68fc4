#pragma once
// What the writer tests share: an assembler over a flat machine (so that
// ranges past 64 KB hold distinct bytes), a temporary folder, direct entries
// for one writer, and the independent tools the output is checked against.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "assembler/OutputQueue.h"
#include "common/TempFolder.h"
#include "memory/Machine.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {

class WriterFixture : public AsmFixture, public TempFolder {
 protected:
  WriterFixture() : TempFolder("tarn-writers") {
    window.model().combMachineType = 5;  // CP/M: a flat image
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kMachineCPM;
  }
  ~WriterFixture() override { sharedImage().MachineKind = kMachine48K; }

  // Plants n bytes from address, byte i being f(address + i).
  template <class F>
  std::vector<uint8_t> plant(uint32_t address, uint32_t n, F f) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = static_cast<uint8_t>(f(address + i));
      sharedImage().WriteMemoryCell(address + i, b, false, 1, 0, {});
      out.push_back(b);
    }
    return out;
  }
  std::vector<uint8_t> plant(uint32_t address, std::vector<uint8_t> bytes) {
    for (uint32_t i = 0; i < bytes.size(); ++i)
      sharedImage().WriteMemoryCell(address + i, bytes[i], false, 1, 0, {});
    return bytes;
  }
  static uint8_t pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 8) + (a >> 16)); }

  TFILE_Def entry(TFileKind kind, const std::string& name, uint32_t start, uint32_t length) {
    TFILE_Def e;
    e.Sort = kind;
    e.FileName = path(name);
    e.Start = start;
    e.Length = length;
    return e;
  }

  bool write(const TFILE_Def& e) {
    OutputContext ctx(*assembly);
    return WriteOutputFile(ctx, e);
  }

  std::string text(const std::string& name) {
    const auto data = platform::readWholeFile(path(name));
    if (!data) return {};
    return std::string(data->begin(), data->end());
  }
  std::vector<uint8_t> fileBytes(const std::string& name) {
    return platform::readWholeFile(path(name)).value_or(std::vector<uint8_t>{});
  }

  // The lines of a text output; fails the test when a line (the last one
  // included) does not end with CR LF.
  std::vector<std::string> lines(const std::string& name) {
    const std::string t = text(name);
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < t.size()) {
      const std::size_t lf = t.find('\n', at);
      if (lf == std::string::npos || lf == at || t[lf - 1] != '\r') {
        ADD_FAILURE() << name << ": a line does not end with CR LF";
        break;
      }
      out.push_back(t.substr(at, lf - 1 - at));
      at = lf + 1;
    }
    return out;
  }
};

inline bool toolInstalled(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status and what it printed.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (output) *output = out;
  return status;
}

inline bool ciRun() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace tarn

// Skips the test when an independent tool is missing, except on CI, where
// every tool of the setup script must be there.
#define TARN_REQUIRE_TOOL(tool)                                                      \
  do {                                                                               \
    if (!::tarn::toolInstalled(tool)) {                                              \
      if (::tarn::ciRun()) FAIL() << tool << " is not installed (scripts/setup.sh)"; \
      GTEST_SKIP() << tool << " is not installed";                                   \
    }                                                                                \
  } while (0)
