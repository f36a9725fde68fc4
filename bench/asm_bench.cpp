// Assembler throughput: generates a large source of instructions, labels,
// expressions and data, assembles it with the real pass loop and prints the
// lines per second of every pass. When pasmo or GNU as for the Z80 is
// installed, the same source (in its dialect) is assembled by it too and the
// times are compared. A second shape follows, reported the same way: a
// fifth as many lines of macro calls, REPTs and procedures in INCLUDEd
// parts, some ten statements for every line.
//
// The "check:" lines hash what the assembly produced (every field of every
// memory cell, the planted cells, the log, the editor marks and the symbols),
// so that a faster build can be shown to produce exactly the same. With
// TARN_BENCH_LOG set the first log lines are printed; TARN_BENCH_SYMBOLS=FILE
// writes every symbol to FILE, for a diff between two builds. With
// TARN_BENCH_KEEP set the generated sources stay in the temporary folder's
// tarn_asm_bench (the small one in its folder small), for timing other
// builds on them.
//
// The in-process time leaves out start-up and the output files, so the same
// source is also assembled by tarn-batch (found next to this program) as a
// whole process, timed the way the other assemblers are: the best of five
// runs each (eleven on the small source), all of them taking turns. An empty
// source through tarn-batch gives the start-up cost, and
// a third run on 10,000 lines of the first shape shows it beside the others'
// on a source of a game's size.
//
//   asm_bench [LINES]     (default 240000, at least 200000)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSources.h"
#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/MemoryImage.h"
#include "output/OutputImporters.h"
#include "window/LocalWindow.h"

namespace tarn {
namespace {

using namespace bench;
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

// FNV-1a, enough to tell two runs' results apart.
struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  void text(const std::string& s) {
    value(s.size());
    bytes(s.data(), s.size());
  }
};

// Every field of every cell (padding left out), so that a faster reset or a
// faster planting path can be checked against the previous build.
uint64_t imageHash(const MemoryImage& m, uint64_t& plantedHash, uint32_t& planted) {
  Fnv all, used;
  planted = 0;
  for (uint32_t i = 0; i < kMemCellCount; ++i) {
    const TMemCell& c = m.MemCells[i];
    Fnv f;
    // The plain values, however a cell stores them.
    const uint8_t executable = c.Executable, readable = c.Readable, writable = c.Writable;
    const int32_t sourceFile = c.SourceFile;
    f.value(c.Value), f.value(executable), f.value(readable), f.value(writable);
    f.value(c.ROM), f.value(c.BreakpointByte), f.value(c.Contended), f.value(c.Profile);
    f.value(c.WrittenSinceReset), f.value(c.ReadSinceReset), f.value(c.LastReader);
    f.value(c.LastWriter), f.value(c.LastFetchFrameT), f.value(c.LastWriteTime);
    f.value(c.ProfileTStates), f.value(sourceFile), f.value(c.SourceLine), f.value(c.Value2);
    f.value(c.Used), f.value(c.DisasmSymbol), f.value(c.DisasmMark), f.value(c.DisasmReferenced);
    all.value(f.h);
    if (c.Used) {
      ++planted;
      used.value(i);
      used.value(f.h);
    }
  }
  plantedHash = used.h;
  return all.h;
}

void printResultHashes(const MemoryImage& memory, const Assembly& assembly, LocalWindow& window) {
  uint64_t plantedHash = 0;
  uint32_t planted = 0;
  const uint64_t image = imageHash(memory, plantedHash, planted);
  Fnv log;
  const auto& lines = window.model().mDebugMemo.lines();
  for (const auto& l : lines) log.text(l);
  if (std::getenv("TARN_BENCH_LOG"))
    for (size_t i = 0; i < lines.size() && i < 8; ++i) std::printf("  log: %s\n", lines[i].c_str());
  Fnv marks;
  for (const auto& m : window.marks()) {
    marks.value(m.Source), marks.value(m.Line), marks.value(m.Kind);
    marks.text(m.Msg);
  }
  Fnv symbols;
  size_t symbolCount = 0;
  std::FILE* dump = std::getenv("TARN_BENCH_SYMBOLS")
                        ? std::fopen(std::getenv("TARN_BENCH_SYMBOLS"), "w")
                        : nullptr;
  for (const TRec* r : assembly.symbols.records()) {
    ++symbolCount;
    if (dump)
      std::fprintf(dump, "%s %d %d %d %s %d %d %d %d %d\n", r->Name.c_str(), r->Mode, r->Val.Sort(),
                   r->Val.Int(), r->Val.Str().c_str(), r->Line, r->SourceID, r->LastPass,
                   r->RefCount, r->BeenRedefined);
    symbols.text(r->Name);
    symbols.value(r->Mode), symbols.value(r->Val.Sort()), symbols.value(r->Val.Int());
    // The predefined strings hold the time and the program's folder.
    if (!r->bInternal) symbols.text(r->Val.Str());
    symbols.value(r->Line), symbols.value(r->SourceID), symbols.value(r->LastPass);
    symbols.value(r->RefCount), symbols.value(r->BeenRedefined);
  }
  if (dump) std::fclose(dump);
  std::printf("check: image %016llx, planted %u cells %016llx\n",
              static_cast<unsigned long long>(image), planted,
              static_cast<unsigned long long>(plantedHash));
  std::printf("check: log %zu lines %016llx, marks %zu %016llx, symbols %zu %016llx\n",
              lines.size(), static_cast<unsigned long long>(log.h), window.marks().size(),
              static_cast<unsigned long long>(marks.h), symbolCount,
              static_cast<unsigned long long>(symbols.h));
}

bool toolInstalled(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wall time of the best of Runs runs of each command, or a negative value
// for one that failed: the best run is the one least disturbed by the rest
// of the machine. The commands take turns, run by run, so that a spell of
// a slower machine falls on all of them alike rather than on one.
std::vector<double> timeInTurn(const std::vector<std::string>& commands, int runs) {
  std::vector<double> best(commands.size(), -1.0);
  std::vector<bool> failed(commands.size(), false);
  for (int run = 0; run < runs; ++run)
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (failed[i]) continue;
      const auto t0 = Clock::now();
      const int rc = std::system((commands[i] + " >/dev/null 2>&1").c_str());
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      if (rc != 0) {
        failed[i] = true;
        best[i] = -1.0;
      } else if (best[i] < 0 || s < best[i]) {
        best[i] = s;
      }
    }
  return best;
}

using Generator = Program (*)(int, Dialect, const std::filesystem::path&);

// Assembles the program with the real pass loop inside this process and
// prints every pass's time and the hash lines; gives the total time, or a
// negative value when the assembly failed.
double assembleInProcess(const Program& program) {
  const PassState* pass = nullptr;
  BenchWindow window(pass);
  window.setMainSource(program[0].path.string(), program[0].lines);
  size_t count = 0;
  for (size_t i = 0; i < program.size(); ++i) {
    count += program[i].lines.size();
    if (i > 0) window.provideFile(program[i].path.string(), program[i].lines);
  }

  auto memory = std::make_unique<MemoryImage>();
  // The default machine's layout, as the program sets it up at start: without
  // it every byte would go to the discard cell.
  memory->ResetMemoryMap(window.model(), &window);
  TokenTable tokens;
  tokens.InitTokens();
  ValueSlots slots;
  auto assembly = std::make_unique<Assembly>(window, *memory, tokens, slots);
  assembly->symbols.InitSymbolTable();
  OutputImporters importers;
  assembly->driver.output = &importers;
  pass = &assembly->pass;

  const auto t0 = Clock::now();
  const bool ok = assembly->driver.AssembleSource(0);
  const auto t1 = Clock::now();
  window.finish();

  std::printf("source: %zu lines, assembly %s\n", count, ok ? "succeeded" : "FAILED");
  if (!ok) {
    int shown = 0;
    for (const auto& l : window.model().mDebugMemo.lines())
      if (shown++ < 20) std::printf("  %s\n", l.c_str());
  }
  const int statements = assembly->statements.StatementCount;
  for (size_t i = 0; i < window.passSeconds.size(); ++i) {
    const double s = window.passSeconds[i];
    std::printf("pass %zu: %.3f s, %.0f lines/s\n", i + 1, s,
                s > 0 ? static_cast<double>(count) / s : 0.0);
  }
  const double total = std::chrono::duration<double>(t1 - t0).count();
  std::printf("total: %.3f s for %zu passes, %d statements\n", total, window.passSeconds.size(),
              statements);
  printResultHashes(*memory, *assembly, window);
  return ok ? total : -1.0;
}

// Assembles the same program with tarn-batch and with the other assemblers
// that are installed, each as a whole process, and prints their times
// against tarn-batch's (or against the in-process time without tarn-batch).
void compareWithOthers(Generator generate, int lines, double inProcess,
                       const std::filesystem::path& batch, int runs = 5, const char* folder = "") {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "tarn_asm_bench" / folder;
  auto writeProgram = [&](const char* name, Dialect d) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    const Program program = generate(lines, d, dir);
    for (const SourceFile& f : program) writeLines(f.path, f.lines);
    return program[0].path;
  };
  struct Other {
    const char* tool;
    Dialect dialect;
    std::string (*command)(const fs::path& main);
  };
  const Other others[] = {
      {"pasmo", Dialect::Pasmo,
       [](const fs::path& main) {
         return "pasmo " + main.string() + " " + (main.parent_path() / "out.bin").string();
       }},
      {"z80-unknown-coff-as", Dialect::Gas,
       [](const fs::path& main) {
         return "z80-unknown-coff-as -march=z80 -o " + (main.parent_path() / "out.o").string() +
                " " + main.string();
       }},
  };
  // tarn-batch on an empty source and on the program, then every other
  // assembler installed, all timed in turn.
  std::vector<std::string> commands;
  const bool batchBuilt = fs::exists(batch);
  if (batchBuilt) {
    fs::create_directories(root);
    writeLines(root / "empty.asm", {});
    commands.push_back(batch.string() + " " + (root / "empty.asm").string());
    commands.push_back(batch.string() + " " + writeProgram("tarn", Dialect::Tarn).string());
  }
  bool installed[std::size(others)];
  for (std::size_t i = 0; i < std::size(others); ++i) {
    installed[i] = toolInstalled(others[i].tool);
    if (installed[i])
      commands.push_back(others[i].command(writeProgram(others[i].tool, others[i].dialect)));
  }
  const std::vector<double> best = timeInTurn(commands, runs);
  double ours = inProcess;
  std::size_t next = 0;
  if (batchBuilt) {
    const double empty = best[0], whole = best[1];
    next = 2;
    if (empty < 0 || whole < 0) {
      std::printf("tarn-batch: failed on the generated source\n");
    } else {
      std::printf("tarn-batch: %.3f s as a whole process (empty source %.3f s)\n", whole, empty);
      ours = whole;
    }
  } else {
    std::printf("tarn-batch: not built next to asm_bench, comparing the in-process time\n");
  }
  for (std::size_t i = 0; i < std::size(others); ++i) {
    const Other& o = others[i];
    if (!installed[i]) {
      std::printf("%s: not installed\n", o.tool);
      continue;
    }
    const double s = best[next++];
    if (s < 0) {
      std::printf("%s: failed on the generated source\n", o.tool);
      continue;
    }
    std::printf("%s: %.3f s; tarn is %.2fx its speed\n", o.tool, s, ours > 0 ? s / ours : 0.0);
  }
  if (!std::getenv("TARN_BENCH_KEEP")) fs::remove_all(root);
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  int lines = argc > 1 ? std::atoi(argv[1]) : 240000;
  if (lines < 200000) lines = 200000;
  const std::filesystem::path batch =
      std::filesystem::absolute(argv[0]).parent_path() / "tarn-batch";
  // The in-process runs name the files as the whole-process ones do; they
  // are provided to the assembler, never written there.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarn_asm_bench";

  const double flat = assembleInProcess(flatProgram(lines, Dialect::Tarn, dir / "tarn"));
  if (flat >= 0) compareWithOthers(flatProgram, lines, flat, batch);

  std::printf("\nsecond shape: macros, REPT, procedures and INCLUDE\n");
  const int macroLines = lines * 5 / 24;  // 50,000 lines of the default 240,000
  const double macros = assembleInProcess(macroProgram(macroLines, Dialect::Tarn, dir / "tarn"));
  if (macros >= 0) compareWithOthers(macroProgram, macroLines, macros, batch);

  // A game-sized source, where start-up is a good part of the whole; the
  // best of more runs, as each is short.
  constexpr int kSmallLines = 10000;
  std::printf("\nsmall source: the first shape, %d lines\n", kSmallLines);
  const double small = assembleInProcess(flatProgram(kSmallLines, Dialect::Tarn, dir / "tarn"));
  if (small >= 0) compareWithOthers(flatProgram, kSmallLines, small, batch, 11, "small");
  return flat >= 0 && macros >= 0 && small >= 0 ? 0 : 1;
}
