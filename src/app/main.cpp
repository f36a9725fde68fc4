// The program. Until the main window stands, it lists the machine models that
// the emulator and the assembler's target directive know, in the order of the
// window's machine list.
#include <cstdio>
#include <string_view>

#include "memory/Machine.h"

int main() {
  std::puts("tarn z80 grumpy assembler");
  std::puts("Machines (list index, machine kind, caption):");
  for (int index = 0; index < tarn::kMachineCount; ++index) {
    std::string_view caption = tarn::MachineListCaption(index);
    std::printf("%3d %3d  %.*s\n", index, tarn::MachineKindFromListIndex(index),
                static_cast<int>(caption.size()), caption.data());
  }
  return 0;
}
