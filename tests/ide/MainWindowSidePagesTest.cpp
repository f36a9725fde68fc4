// The emulator's side pages through the main window: an assembly's TARNMEM
// opens its memory window, and the Timers and CP/M option tabs are there.
#include <QTabWidget>

#include "ide/EmulatorFrontEnd.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using MainWindowSidePagesTest = MainWindowFixture;

QWidget* windowTitled(QWidget& parent, const QString& title) {
  for (QWidget* w : parent.findChildren<QWidget*>())
    if (w->isWindow() && w->windowTitle() == title) return w;
  return nullptr;
}

TEST_F(MainWindowSidePagesTest, AssemblyOpensTheListedMemoryWindowAndTheTabsStand) {
  QTabWidget* tabs = window->emulator->pcEmulator1;
  ASSERT_NE(tabs, nullptr);
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_TRUE(captions.contains("Timers")) << captions.join(",").toStdString();
  EXPECT_TRUE(captions.contains("NASCOM and CP/M Options")) << captions.join(",").toStdString();

  EXPECT_EQ(windowTitled(*window, "table"), nullptr);
  window->openMainSource(write("mem.asm",
                               "        org 0x8000\n"
                               "table:  db 1,2,3,4\n"
                               "        TARNMEM table,\"table\"\n"));
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  EXPECT_NE(windowTitled(*window, "table"), nullptr);
}

}  // namespace
}  // namespace tarn
