// PC keys through the main window: on the Emulator page a letter goes down
// and up on the Spectrum keyboard (recorded as key stimulus); on the Source
// page it reaches no machine.
#include <QKeyEvent>

#include "ide/EmulatorFrontEnd.h"
#include "ide/MainWindowTestSupport.h"
#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using MainWindowKeysTest = MainWindowFixture;

int spectrum48KItem() {
  for (int i = 0; i < kMachineCount; ++i)
    if (IsModel48K(i) && !IsModelULAPlus(i)) return i;
  return -1;
}

void sendKey(QWidget& target, QEvent::Type type, int key, const char* text) {
  QKeyEvent e(type, key, Qt::NoModifier, QString::fromLatin1(text));
  QApplication::sendEvent(&target, &e);
}

TEST_F(MainWindowKeysTest, LetterOnTheEmulatorPageGoesDownAndUpOnTheSpectrumKeyboard) {
  window->model().eRomFolder = dir.string();
  window->model().combMachineType = spectrum48KItem();
  window->emulator->run.combMachineTypeChange();
  const Memo& stim = window->model().mStimulation;

  window->showPage(MainPage::tsSource);
  const std::size_t before = stim.lines().size();
  sendKey(*window, QEvent::KeyPress, Qt::Key_A, "a");
  sendKey(*window, QEvent::KeyRelease, Qt::Key_A, "a");
  EXPECT_EQ(stim.lines().size(), before) << "no machine key from the Source page";

  window->showPage(MainPage::tsEmulation);
  sendKey(*window, QEvent::KeyPress, Qt::Key_A, "a");
  ASSERT_EQ(stim.lines().size(), before + 1) << stim.text();
  // A is the outermost key of half-row 1 (A..G).
  const std::string press = stim.lines().back();
  EXPECT_EQ(press.substr(0, 2), "P ");
  EXPECT_EQ(press.substr(press.find(',')), ",1,1");
  sendKey(*window, QEvent::KeyRelease, Qt::Key_A, "a");
  ASSERT_GE(stim.lines().size(), before + 2) << stim.text();
  const std::string release = stim.lines().back();
  EXPECT_EQ(release.substr(0, 2), "R ");
  EXPECT_EQ(release.substr(release.find(',')), ",1,1");
}

}  // namespace
}  // namespace tarn
