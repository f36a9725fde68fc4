// The program: lists the machine models that the emulator and the
// assembler's target directive know, in the order of the window's machine
// list, then opens the main window with the file named on the command line
// (when it exists) as the main source.
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "ide/MainWindow.h"
#include "memory/Machine.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  std::puts("tarn z80 grumpy assembler");
  std::puts("Machines (list index, machine kind, caption):");
  for (int index = 0; index < tarn::kMachineCount; ++index) {
    std::string_view caption = tarn::MachineListCaption(index);
    std::printf("%3d %3d  %.*s\n", index, tarn::MachineKindFromListIndex(index),
                static_cast<int>(caption.size()), caption.data());
  }
  std::fflush(stdout);

  QApplication app(argc, argv);
  tarn::MainWindow window;
  if (argc > 1 && tarn::platform::fileFault(argv[1]) == tarn::platform::FileFault::None)
    window.openMainSource(argv[1]);
  window.show();
  return app.exec();
}
