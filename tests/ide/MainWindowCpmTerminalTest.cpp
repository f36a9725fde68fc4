// The CP/M machine driven through the main window: an assembled program's
// console output lands in the terminal over the emulator screen, and keys typed
// into that terminal reach the machine's console input ring.
#include <QKeyEvent>

#include "ide/CpmConsoleAccess.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using MainWindowCpmTerminalTest = MainWindowFixture;

constexpr int kCpmItem = 5;

TEST_F(MainWindowCpmTerminalTest, ProgramOutputReachesTheTerminalAndTypedKeysTheRing) {
  // combMachineTypeChange takes no arguments, so the folder, the drive path and the machine item
  // have to be in the model before it is called.
  window->model().eRomFolder = dir.string();
  window->model().eCPM_Path = (dir / "drive.bin").string();
  window->model().combMachineType = kCpmItem;
  window->emulator->run.combMachineTypeChange();
  ASSERT_NE(window->cpmTerminal, nullptr);
  QWidget* terminal = window->page(MainPage::tsEmulation)->findChild<QWidget*>("qelcTerminal");
  ASSERT_NE(terminal, nullptr);

  // The or a sets the zero flag from the character just loaded, so the closing 0 leaves the loop
  // before it can be sent to port 1.
  const std::string main = write("hello.asm",
                                 "        org 0x100\n"
                                 "start:  ld hl,text\n"
                                 "again:  ld a,(hl)\n"
                                 "        or a\n"
                                 "        jr z,done\n"
                                 "        out (1),a\n"
                                 "        inc hl\n"
                                 "        jr again\n"
                                 "done:   halt\n"
                                 "text:   db \"Hello, CP/M\",0\n"
                                 "Tarn_PC equ start\n");
  window->openMainSource(main);
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  RunControl& run = window->emulator->run;
  // Each character takes six instructions, so the eleven take 66. With one before the loop and
  // four for the closing 0 and the halt that makes 71, within the limit of 100 steps.
  for (int i = 0; i < 100 && window->emulator->session.registers().PC < 0x100 + 15; ++i)
    run.EmulatorStep();
  EXPECT_EQ(CpmTerminalScreenLine(*window->cpmTerminal, 0).substr(0, 11), "Hello, CP/M");

  InputRing& ring = CpmConsoleInputRing(window->emulator->session);
  // Emptied first so that only the keys sent below can be read back.
  ring.clear();
  for (char c : std::string("dir\r")) {
    // The letters all carry the code Key_A and differ only in their text, so reading back "dir"
    // shows that the text decides the byte.
    QKeyEvent press(QEvent::KeyPress, c == '\r' ? Qt::Key_Return : Qt::Key_A, Qt::NoModifier,
                    QString(QChar(c)));
    QApplication::sendEvent(terminal, &press);
  }
  std::string typed;
  // A negative result means the ring is empty and ends the loop.
  for (int b; (b = ring.read()) >= 0;) typed += static_cast<char>(b);
  EXPECT_EQ(typed, "dir\r");
}

}  // namespace
}  // namespace tarn
