// The file commands in the main window: the "Backup" page, the profile
// export's file and the palette directive's tabs.
#include "ide/FileCommands.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "MainWindowTestSupport.h"
#include "ide/LoaderCharsPages.h"
#include "ide/PaletteTabs.h"

namespace tarn {
namespace {

using FileCommandsTest = MainWindowFixture;

TEST_F(FileCommandsTest, TheBackupPageListsThenCancelsOrDeletes) {
  write("a/TarnBak/x.asm.1", "x");
  write("a/b/TarnBak/x.asm.2", "x");
  FileCommands& fc = *window->fileCommands;
  // The page in front now is the one that both Cancel and Delete have to bring back.
  window->showPage(MainPage::tsNotes);
  fc.chooseFolder = [this] { return std::optional<std::string>(dir.string()); };
  fc.mnuCleanBackupDirsClick();
  EXPECT_EQ(window->pcMainApp->currentWidget(), fc.tsBackup);
  // One folder per line, the upper one before the deeper one, with a newline after the last as
  // well.
  EXPECT_EQ(fc.mBackupFiles->toPlainText().toStdString(),
            (dir / "a/TarnBak").string() + "\n" + (dir / "a/b/TarnBak").string() + "\n");
  fc.btnCancelDeleteBackupClick();
  EXPECT_EQ(window->activePage(), MainPage::tsNotes);
  EXPECT_FALSE(window->pcMainApp->isTabVisible(window->pcMainApp->indexOf(fc.tsBackup)));
  EXPECT_TRUE(std::filesystem::exists(dir / "a/TarnBak/x.asm.1"));

  // The cancelled run deleted nothing, so the search finds the same folders again.
  fc.mnuCleanBackupDirsClick();
  fc.btnDeleteBackupFoldersClick();
  EXPECT_EQ(window->activePage(), MainPage::tsNotes);
  EXPECT_FALSE(std::filesystem::exists(dir / "a/TarnBak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a/b/TarnBak"));
  // Only the TarnBak folders go; the folder that held them remains.
  EXPECT_TRUE(std::filesystem::exists(dir / "a"));
}

TEST_F(FileCommandsTest, ProfileExportFillsTheMemoEvenWhenCancelled) {
  FileCommands& fc = *window->fileCommands;
  fc.mProfileData->setPlainText("old");
  fc.mnuExportProfileDataClick();  // no answer: cancelled
  // The old text is gone although no name was given, so filling the memo does not depend on the
  // file dialog's answer.
  EXPECT_EQ(fc.mProfileData->toPlainText().toStdString(), "");
  const std::string file = (dir / "p.csv").string();
  dialogs->FileNames.push_back(file);
  fc.mnuExportProfileDataClick();
  EXPECT_TRUE(std::filesystem::exists(file));
  // Nothing has been assembled or run in this test, so the file is created but holds no data.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(FileCommandsTest, PaletteDirectivesAddTabsOnceAndShowTheGraphicsPage) {
  const std::string pal = write("p.pal", std::string(256, '\x03'));
  // Found beside the main source, loaded in full although the directive
  // names no count.
  window->openMainSource(write("main.asm", "  TARNPALETTE \"p.pal\", \"Mine\"\n  nop\n"));
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  // Assembled again so that the same directive is met twice; the count of 2 is the tab that was
  // there before and a single one for Mine.
  ASSERT_TRUE(window->AssembleMainSource());
  PaletteTabs& p = *window->paletteTabs;
  ASSERT_EQ(p.pcPalettes->count(), 2);
  EXPECT_EQ(p.pcPalettes->tabText(1).toStdString(), "Mine");
  EXPECT_TRUE(window->pcMainApp->isTabVisible(static_cast<int>(MainPage::tsGraphics)));
  EXPECT_EQ(p.assets.palette(1).FN, pal);
  // Each byte of the file is 3, so a cell from the middle is enough to show that the contents were
  // read.
  EXPECT_EQ(p.assets.palette(1).cell(5).Value, 3u);
  EXPECT_EQ(p.assets.palette(1).Count, 256);
}

TEST_F(FileCommandsTest, ARecentFileOpensUnlessTheSaveQuestionIsCancelled) {
  const std::string first = write("first.asm", "  nop\n");
  const std::string second = write("second.asm", "  halt\n");
  window->fileCommands->HistoryFilesClickHistoryItem(first);
  EXPECT_EQ(window->sources().SourceFiles[0].FileName, first);
  // The edit leaves the source unsaved, so opening another file asks first, and the queued Cancel
  // has to keep the first file open.
  edit(0, "  ld a,1");
  dialogs->Answers.push_back(DialogResult::Cancel);
  window->fileCommands->HistoryFilesClickHistoryItem(second);
  EXPECT_EQ(window->sources().SourceFiles[0].FileName, first);
}

TEST_F(FileCommandsTest, TheAssembledFontReachesTheEditScreenPage) {
  // Each character takes 9 bytes, eight rows and an attribute. 0x47 is bright with ink 7 and 0x38
  // is paper 7 without bright, hence FFFFFF and CCCCCC below.
  window->openMainSource(
      write("font.asm",
            "  org 0x9000\ntarneditfontbase equ 0x9000\ntarneditfontcount equ 2\n"
            "  db 0xFF,0,0,0,0,0,0,0,0x47\n  db 0,0,0,0,0,0,0,0,0x38\n"));
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  LoaderCharsPages& pages = *window->loaderCharsPages;
  EXPECT_EQ(pages.fontEditor().readCount(), 2);
  const QImage shown = pages.iEditFont->pixmap().toImage();
  ASSERT_EQ(shown.width(), 512);
  // Pixels are doubled, so a character is 16 wide: x = 16 starts character 1, and x = 40 falls in
  // character 2, which lies past the two that were read.
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);   // bright white ink
  EXPECT_EQ(shown.pixel(16, 0) & 0xFFFFFF, 0xCCCCCCu);  // white paper of character 1
  EXPECT_EQ(shown.pixel(40, 0) & 0xFFFFFF, 0xFFFFFFu);  // nothing drawn
}

}  // namespace
}  // namespace tarn
