// The program: opens the main window with the file named on the command line
// (when it exists) as the main source.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/MainWindow.h"
#include "ide/StartupAreas.h"

int main(int argc, char** argv) {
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
