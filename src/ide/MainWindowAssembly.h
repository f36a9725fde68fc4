#pragma once
// An assembly run from the window: the memory image, the keyword table and
// the assembler, made at the first assembly and kept for the next. This unit
// includes no Qt header: the assembler's names and Qt's macros do not mix.
#include <cstdint>
#include <memory>

namespace tarn {

class Assembly;
class WindowServices;

class MainWindowAssembly {
 public:
  explicit MainWindowAssembly(WindowServices& Window);
  ~MainWindowAssembly();
  MainWindowAssembly(const MainWindowAssembly&) = delete;
  MainWindowAssembly& operator=(const MainWindowAssembly&) = delete;

  // Assembles record SourceIndex and, when that succeeds, writes the files
  // it queued. True when the assembly succeeded.
  bool AssembleSource(int32_t SourceIndex);
  Assembly& assembly();

 private:
  struct Engine;
  WindowServices& window_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace tarn
