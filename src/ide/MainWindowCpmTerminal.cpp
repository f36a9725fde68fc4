// The main window's CP/M console services, forwarded to the terminal page.
#include <QVBoxLayout>

#include "ide/CpmConsoleAccess.h"
#include "ide/CpmTerminalPage.h"
#include "ide/MainWindow.h"

namespace tarn {

void MainWindow::wireCpmTerminal(EmulationSession& machine) {
  cpmTerminal =
      new CpmTerminalPage(CpmConsoleInputRing(machine), *this, page(MainPage::tsEmulation2));
  cpmTerminal->setObjectName("CpmTerminalPage");
  cpmTerminal->qelcTerminal->setObjectName("qelcTerminal");
  // Typed keys go to whichever console machine is selected.
  cpmTerminal->KeyPress = [&machine](char Ch) { CpmConsoleKeyPress(machine, Ch); };
  pageLayout(MainPage::tsEmulation2)->addWidget(cpmTerminal);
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
