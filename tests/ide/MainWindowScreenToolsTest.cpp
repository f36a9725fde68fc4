// The emulator side panel's file and loader-character tools, driven through
// the real window.
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "ide/EmulatorFrontEnd.h"
#include "ide/FileCommands.h"
#include "ide/FileCommandsModel.h"
#include "ide/LoaderCharsPages.h"
#include "ide/MainWindowTestSupport.h"
#include "ide/MemoryExportGroup.h"
#include "ide/ScreenToolsArea.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class MainWindowScreenToolsTest : public MainWindowFixture {
 protected:
  QTabWidget& sidePanel() { return *window->emulator->pcEmulator1; }
  int sideTab(const QString& caption) {
    for (int i = 0; i < sidePanel().count(); ++i)
      if (sidePanel().tabText(i) == caption) return i;
    return -1;
  }
};

TEST_F(MainWindowScreenToolsTest, SidePanelHostsTheLoaderCharacterPages) {
  const int mode4 = sideTab("Mode 4");
  const int edit = sideTab("Edit Screen");
  ASSERT_GE(mode4, 0);
  ASSERT_GE(edit, 0);
  EXPECT_EQ(sidePanel().widget(mode4), window->loaderCharsPages->tsTapeMode4Stuff);
  EXPECT_EQ(sidePanel().widget(edit), window->loaderCharsPages->tsEPC_Edit);
}

TEST_F(MainWindowScreenToolsTest, SaveScreenButtonWritesTheWholeScreen) {
  const std::string scr = (dir / "shot.scr").string();
  window->model().eScreenFN = scr;
  auto* page = window->emulator->screenTools->spectrumOptionsPage();
  auto* button = page->findChild<QPushButton*>("btnSaveScreen");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Save Screen");
  button->click();
  ASSERT_TRUE(std::filesystem::exists(scr));
  EXPECT_EQ(std::filesystem::file_size(scr), 6912u);
}

TEST_F(MainWindowScreenToolsTest, ImportButtonReadsTheGroupsFieldsIntoMemory) {
  const int options = sideTab("NASCOM and CP/M Options");
  ASSERT_GE(options, 0);
  auto* group = sidePanel().widget(options)->findChild<MemoryExportGroup*>();
  ASSERT_NE(group, nullptr);
  const std::string bin = write("data.bin", "\x11\x22\x33");
  group->eExportStart->setText("8000");
  group->eExportStride->setText("2");
  group->eExportCount->setText("3");
  group->eExportFN->setText(QString::fromStdString(bin));
  EXPECT_EQ(group->btnImport->text(), "Import (to Tarn)");
  group->btnImport->click();
  MemoryImage& image = FileCommandsMemory(window->fileCommands->assembly());
  EXPECT_EQ(image.MemCells[0x8000].Value, 0x11);
  EXPECT_EQ(image.MemCells[0x8002].Value, 0x22);
  EXPECT_EQ(image.MemCells[0x8004].Value, 0x33);
}

}  // namespace
}  // namespace tarn
