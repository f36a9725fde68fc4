#pragma once
// One Qt application for the whole test program, made on first use and
// never destroyed: Qt's own exit-time clean-up must not run after it is gone.
#include <QApplication>

namespace tarn {

inline void EnsureTestApp() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

}  // namespace tarn
