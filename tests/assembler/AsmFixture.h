#pragma once
// A fresh assembler state per test over one shared memory image and keyword
// table (the image is 130 MB, so it is made once and blanked between cases).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/MemoryImage.h"
#include "output/OutputImporters.h"
#include "window/RecordingWindow.h"

namespace tarn {

class AsmFixture : public ::testing::Test {
 protected:
  static MemoryImage& sharedImage() {
    static MemoryImage image;
    return image;
  }
  static const TokenTable& sharedTokens() {
    static TokenTable tokens = [] {
      TokenTable t;
      t.InitTokens();
      return t;
    }();
    return tokens;
  }

  AsmFixture() {
    sharedImage().ResetMemoryCells(true, nullptr);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.output = &importers;
  }

  // Makes Lines the main source, starts pass Pass and reads from its start,
  // with reports written (as in the final pass) unless told otherwise.
  void setSource(std::vector<std::string> Lines, int Pass = 2, bool Reporting = true) {
    window.setMainSource("MAIN.ASM", Lines);
    Assembly& a = *assembly;
    a.pass.startPass(Pass);
    a.pass.bReporting = Reporting;
    a.lexer.StartSourceReading(0);
    a.lexer.Sources[0].SourceLines = std::make_shared<const std::vector<std::string>>(Lines);
    a.lexer.Sources[0].ShortName = "MAIN.ASM";
    a.lexer.Sources[0].OurEditor = true;
    a.lexer.ResetLexer();
  }

  // Assembles Lines as the main source (record 0) through the real pass
  // driver, as the window's Assemble button does. True on success.
  bool assemble(std::vector<std::string> Lines, const std::string& FileName = "MAIN.ASM") {
    window.setMainSource(FileName, std::move(Lines));
    // The machine's memory layout, as the Assemble button's machine reset
    // leaves it.
    sharedImage().ResetMemoryMap(window.model(), &window);
    return assembly->driver.AssembleSource(0);
  }

  // n bytes of the image from assembler address addr, read through the
  // assembler's address mapping.
  std::vector<uint8_t> bytes(uint32_t addr, int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) {
      const uint32_t cell = sharedImage().MapAddressToCell(addr + static_cast<uint32_t>(i));
      out.push_back(sharedImage().MemCells[cell].Value);
    }
    return out;
  }

  // True when a line of the output log contains text.
  bool logHas(const std::string& text) {
    for (const auto& l : log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  const std::vector<std::string>& log() { return window.model().mDebugMemo.lines(); }

  // Assembles Lines after an ORG 0x100 in an assembler of its own, over a
  // blanked image and log; then the bytes planted from 0x100 on, each with
  // the line it came from, and the lines of the log that contain Marker.
  std::string plantedAndReported(const std::vector<std::string>& Lines, const std::string& Marker) {
    sharedImage().ResetMemoryCells(true, nullptr);
    window.model().mDebugMemo.clear();
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.output = &importers;
    std::vector<std::string> lines = {" org 0x100"};
    lines.insert(lines.end(), Lines.begin(), Lines.end());
    assemble(lines);
    std::string out;
    for (uint32_t addr = 0x100; addr < 0x200; ++addr) {
      const TMemCell& cell = sharedImage().MemCells[sharedImage().MapAddressToCell(addr)];
      if (!cell.Used) continue;
      out += std::to_string(cell.Value) + "@" + std::to_string(cell.SourceLine) + " ";
    }
    for (const auto& l : log())
      if (l.find(Marker) != std::string::npos) out += "\n" + l;
    return out;
  }

  RecordingWindow window;
  ValueSlots slots;
  OutputImporters importers;
  std::unique_ptr<Assembly> assembly;
};

}  // namespace tarn
