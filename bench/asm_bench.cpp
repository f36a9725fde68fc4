// Assembler throughput: generates a large source of instructions, labels,
// expressions and data, assembles it with the real pass loop and prints the
// lines per second of every pass.
//
//   asm_bench [LINES]     (default 240000, at least 200000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/MemoryImage.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "ide/LocalWindow.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// The driver pumps window messages once at every pass start (and every
// 100,000 statements, which leaves the pass number alone): the pump is
// where each pass's time is taken.
class BenchWindow : public LocalWindow {
 public:
  explicit BenchWindow(const PassState*& pass) : pass_(pass) {}
  void EmulationMsg(const std::string&) override {}
  void ShowMessage(const std::string& Text) override { std::fprintf(stderr, "%s\n", Text.c_str()); }
  void ProcessMessages() override {
    if (!pass_ || pass_->PassNumber == lastPass_) return;
    const auto now = Clock::now();
    if (lastPass_ != 0) passSeconds.push_back(std::chrono::duration<double>(now - begin_).count());
    begin_ = now;
    lastPass_ = pass_->PassNumber;
  }
  void finish() {
    passSeconds.push_back(std::chrono::duration<double>(Clock::now() - begin_).count());
  }

  std::vector<double> passSeconds;

 private:
  const PassState*& pass_;
  int lastPass_ = 0;
  Clock::time_point begin_{};
};

std::vector<std::string> generateSource(int lines) {
  std::vector<std::string> src;
  src.reserve(static_cast<size_t>(lines) + 16);
  src.push_back("; generated benchmark source");
  src.push_back("BASE    equ 0x4000");
  src.push_back("COUNT   equ 17");
  src.push_back("        org BASE");
  // Blocks of 16 lines; each block stays well inside 64 KB over the whole
  // source by re-ORGing every 1024 blocks.
  int block = 0;
  while (static_cast<int>(src.size()) < lines) {
    const std::string n = std::to_string(block);
    if (block % 1024 == 0) src.push_back("        org BASE");
    src.push_back("blk" + n + ":  ld a, (COUNT * 3 + " + n + ") & 0xFF");
    src.push_back("        ld hl, blk" + n + " + 4");
    src.push_back("        add a, b");
    src.push_back("        ld (ix + 5), a");
    src.push_back("        jr nz, blk" + n);
    src.push_back("        djnz fwd" + n);
    src.push_back("        call blk" + n);
    src.push_back("        push bc");
    src.push_back("        pop de");
    src.push_back("        inc hl");
    src.push_back("fwd" + n + ":  sub COUNT % 5");
    src.push_back("        db 1, 2, 3, \"txt\", COUNT");
    src.push_back("        dw blk" + n + ", fwd" + n + " - blk" + n);
    src.push_back("        cp 0x20");
    src.push_back("        xor a ; comment");
    src.push_back("        ret z");
    ++block;
  }
  return src;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  int lines = argc > 1 ? std::atoi(argv[1]) : 240000;
  if (lines < 200000) lines = 200000;

  const PassState* pass = nullptr;
  BenchWindow window(pass);
  window.setMainSource("bench.asm", generateSource(lines));
  const int count = static_cast<int>(window.sources().SourceFiles[0].Lines.size());

  auto memory = std::make_unique<MemoryImage>();
  TokenTable tokens;
  tokens.InitTokens();
  ValueSlots slots;
  auto assembly = std::make_unique<Assembly>(window, *memory, tokens, slots);
  assembly->symbols.InitSymbolTable();
  pass = &assembly->pass;

  const auto t0 = Clock::now();
  const bool ok = assembly->driver.AssembleSource(0);
  const auto t1 = Clock::now();
  window.finish();

  std::printf("source: %d lines, assembly %s\n", count, ok ? "succeeded" : "FAILED");
  if (!ok) {
    int shown = 0;
    for (const auto& l : window.model().mDebugMemo.lines())
      if (shown++ < 20) std::printf("  %s\n", l.c_str());
  }
  for (size_t i = 0; i < window.passSeconds.size(); ++i) {
    const double s = window.passSeconds[i];
    std::printf("pass %zu: %.3f s, %.0f lines/s\n", i + 1, s, s > 0 ? count / s : 0.0);
  }
  const double total = std::chrono::duration<double>(t1 - t0).count();
  std::printf("total: %.3f s for %zu passes\n", total, window.passSeconds.size());
  return ok ? 0 : 1;
}
