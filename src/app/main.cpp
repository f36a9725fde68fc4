// The program: lists the machine models that the emulator and the
// assembler's target directive know, in the order of the window's machine
// list, then opens the main window with the file named on the command line
// (when it exists) as the main source.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ide/MainWindow.h"
#include "ide/StartupAreas.h"
#include "memory/Machine.h"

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
  // The start-up steps: the settings, then the command line's file (when it
  // exists) or the last main source.
  window.session->FormCreate(std::vector<std::string>(argv + 1, argv + argc));
  window.show();
  // For the start-up benchmark: quit once the window has painted.
  if (std::getenv("TARN_QUIT_WHEN_READY"))
    QTimer::singleShot(0, &window, [&app, &window] {
      window.grab();
      app.quit();
    });
  return app.exec();
}
