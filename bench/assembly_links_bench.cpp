// The window's Assemble button over a 200,000-line source: the whole press
// (assembly, output files, the editor lines linked to their memory cells
// and margins, the machine's after-assembly state) against the reference of
// the assembler's own pass over the same source, measured in the same run.
// Beside them, each walk that links lines and cells, timed on its own: the
// indexed one behind the margins and the plain one the run control uses
// when the machine stops.
//
//   assembly_links_bench [RUNS]
//
// Runs offscreen unless a platform is set (QT_QPA_PLATFORM).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/AssemblyArea.h"
#include "ide/Dialogs.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/LineBreakpoints.h"
#include "ide/MainWindow.h"
#include "ide/StartupAreas.h"

namespace tarn {

bool BenchAssemblerPass(EmulationSession& Session);

namespace {

using Clock = std::chrono::steady_clock;

// The median of Runs timings of Step, in milliseconds.
double medianMs(int Runs, const std::function<void()>& Step) {
  std::vector<double> v;
  for (int r = 0; r < Runs; ++r) {
    const auto start = Clock::now();
    Step();
    v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int run(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "tarn_assembly_links_bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // One code line in twenty (30,000 bytes from 8000), the rest values and
  // comments: every line is linked, only some to cells.
  const std::string source = (dir / "big.asm").string();
  {
    std::ofstream out(source);
    out << " org $8000\n";
    for (int i = 1; i < 200000; ++i) {
      if (i % 20 == 0)
        out << "Label" << i << ":  ld a,(ix+" << (i % 100) << ")\n";
      else if (i % 2)
        out << "Value" << i << " equ " << i << "\n";
      else
        out << " ; line " << i << "\n";
    }
  }

  QApplication app(argc, argv);
  MainWindow window(std::make_unique<ScriptedDialogs>());
  window.openMainSource(source);
  if (!window.AssembleMainSource()) {
    std::fprintf(stderr, "assembly_links_bench: the source does not assemble\n%s\n",
                 window.model().mDebugMemo.text().c_str());
    return 1;
  }
  const double press = medianMs(runs, [&] { window.AssembleMainSource(); });
  const double reference = medianMs(runs, [&] { BenchAssemblerPass(window.emulator->session); });
  // The reference pass left the image as a press does; the walks read it.
  const double indexed = medianMs(runs, [&] { window.session->assembly().UpdateUserFields(); });
  const double plain = medianMs(
      runs, [&] { LinkEditorLinesToCells(*window.emulator, window.emulator->session.memory()); });
  std::printf("Assemble press, 200,000 lines: %.1f ms (median of %d)\n", press, runs);
  std::printf("assembler alone (reference):   %.1f ms\n", reference);
  std::printf("ratio: %.3f\n", press / reference);
  std::printf("indexed walk with the margins: %.1f ms\n", indexed);
  std::printf("plain walk over the cells:     %.1f ms\n", plain);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
