// The main window's CP/M console services, forwarded to the terminal page.
#include <QTabWidget>

#include "ide/CpmConsoleAccess.h"
#include "ide/CpmTerminalPage.h"
#include "ide/MainWindow.h"

namespace tarn {

void MainWindow::wireCpmTerminal(EmulationSession& machine, QTabWidget* side) {
  // The terminal's choices are a side page; the terminal itself goes over
  // the emulator screen (wireEmulationPages).
  cpmTerminal = new CpmTerminalPage(CpmConsoleInputRing(machine), *this, side);
  cpmTerminal->setObjectName("CpmTerminalPage");
  cpmTerminal->qelcTerminal->setObjectName("qelcTerminal");
  // Typed keys go to whichever console machine is selected.
  cpmTerminal->KeyPress = [&machine](char Ch) { CpmConsoleKeyPress(machine, Ch); };
  side->addTab(cpmTerminal, "CP/M Terminal");
}

void MainWindow::CPM_InitIODevices() {
  if (cpmTerminal) cpmTerminal->CPM_InitIODevices();
}

void MainWindow::CPM_OutputByte(uint8_t B) {
  if (cpmTerminal) cpmTerminal->terminal().CPM_OutputByte(B);
}

std::string CpmTerminalScreenLine(CpmTerminalPage& Page, int Row) {
  return Page.qelcTerminal->model().ReadScreenLine(Row);
}

}  // namespace tarn
