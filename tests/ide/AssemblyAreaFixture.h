#pragma once
// The window's Assemble path over one shared memory image (it is 130 MB, so
// it is made once and blanked between cases), in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "ide/AssemblyArea.h"
#include "memory/MemoryImage.h"
#include "output/OutputImporters.h"
#include "window/RecordingWindow.h"

namespace tarn {

namespace fs = std::filesystem;

// The window's message pump, which a test can make deliver a click.
class PumpingWindow : public RecordingWindow {
 public:
  std::function<void()> onPump;
  void ProcessMessages() override {
    if (onPump) onPump();
  }
};

class AssemblyAreaTest : public ::testing::Test {
 protected:
  static MemoryImage& image() {
    static MemoryImage m;
    return m;
  }
  static const TokenTable& tokens() {
    static TokenTable t = [] {
      TokenTable x;
      x.InitTokens();
      return x;
    }();
    return t;
  }

  void SetUp() override {
    image().ResetMemoryCells(true, nullptr);
    image().ResetMemoryMap(window.model(), &window);
    assembly = std::make_unique<Assembly>(window, image(), tokens(), slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.output = &importers;
    area = std::make_unique<AssemblyArea>(window, *assembly, image());
    char tmpl[] = "/tmp/tarn_asmarea_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  void source(std::vector<std::string> lines) {
    window.setMainSource("MAIN.ASM", std::move(lines));
    window.sources().SourceFiles[0].bHasEditor = true;
  }
  std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream f(dir + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  bool logHas(const std::string& text) {
    for (const auto& l : window.model().mDebugMemo.lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  PumpingWindow window;
  ValueSlots slots;
  OutputImporters importers;
  std::unique_ptr<Assembly> assembly;
  std::unique_ptr<AssemblyArea> area;
  std::string dir;
};

}  // namespace tarn
