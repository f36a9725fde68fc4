// The emulator side panel's file and loader-character tools, driven through
// the real window.
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <fstream>

#include "emulation/core/PixelBuffer.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/EmulatorScreen.h"
#include "ide/FileCommands.h"
#include "ide/FileCommandsModel.h"
#include "ide/LoaderCharsPages.h"
#include "ide/MainWindowTestSupport.h"
#include "ide/MemoryExportGroup.h"
#include "ide/PaletteTabs.h"
#include "ide/ScreenToolsArea.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

class MainWindowScreenToolsTest : public MainWindowFixture {
 protected:
  QTabWidget& sidePanel() { return *window->emulator->pcEmulator1; }
  // Finds a tab by its exact caption and gives -1 when there is none, so callers check the index
  // before they use it with widget().
  int sideTab(const QString& caption) {
    for (int i = 0; i < sidePanel().count(); ++i)
      if (sidePanel().tabText(i) == caption) return i;
    return -1;
  }
  // A left press on the emulated screen over Spectrum pixel (x, y).
  void clickSpectrumPixel(int x, int y) {
    // The bitmap holds two pixels per Spectrum pixel each way and a border of 32 Spectrum pixels.
    // The +1 aims at the middle of the doubled pixel: x = 100 gives (100 + 32) * 2 + 1 = 265. That
    // bitmap position is then scaled to the rectangle in which the picture is drawn, so the click
    // hits the same pixel at any window size.
    EmulatorScreen& screen = *window->emulator->screen;
    const QRect r = screen.pictureRect();
    const PixelBuffer& b = *screen.bitmap();
    const QPointF at(r.x() + ((x + 32) * 2 + 1) * r.width() / double(b.width),
                     r.y() + ((y + 32) * 2 + 1) * r.height() / double(b.height));
    QMouseEvent e(QEvent::MouseButtonPress, at, screen.mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&screen, &e);
  }
};

TEST_F(MainWindowScreenToolsTest, SidePanelHostsTheLoaderCharacterPages) {
  const int mode4 = sideTab("Mode 4");
  const int edit = sideTab("Edit Screen");
  ASSERT_GE(mode4, 0);
  ASSERT_GE(edit, 0);
  // Compares widget pointers: the tab has to hold the very page object that loaderCharsPages owns
  // or refers to, not a second copy of it.
  EXPECT_EQ(sidePanel().widget(mode4), window->loaderCharsPages->tsTapeMode4Stuff);
  EXPECT_EQ(sidePanel().widget(edit), window->loaderCharsPages->tsEPC_Edit);
}

TEST_F(MainWindowScreenToolsTest, SaveScreenButtonsWriteTheWholeScreen) {
  for (const char* caption : {"Spectrum Options", "NASCOM and CP/M Options"}) {
    SCOPED_TRACE(caption);
    // The first four letters give Spec.scr and NASC.scr, so the second round cannot pass on the
    // file left by the first.
    const std::string scr = (dir / (std::string(caption).substr(0, 4) + ".scr")).string();
    window->model().eScreenFN = scr;
    ASSERT_GE(sideTab(caption), 0);
    // Searched below the tab's own page, because both pages have a button with this object name.
    auto* button = sidePanel().widget(sideTab(caption))->findChild<QPushButton*>("btnSaveScreen");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Save Screen");
    button->click();
    ASSERT_TRUE(std::filesystem::exists(scr));
    // 256 x 192 pixels at one bit each are 6144 bytes, and 32 x 24 attribute bytes add 768, which
    // makes 6912.
    EXPECT_EQ(std::filesystem::file_size(scr), 6912u);
  }
}

TEST_F(MainWindowScreenToolsTest, ImportButtonReadsTheGroupsFieldsIntoMemory) {
  const int options = sideTab("NASCOM and CP/M Options");
  ASSERT_GE(options, 0);
  auto* group = sidePanel().widget(options)->findChild<MemoryExportGroup*>();
  ASSERT_NE(group, nullptr);
  const std::string bin = write("data.bin", "\x11\x22\x33");
  // The start is read as hexadecimal. With stride 2 and count 3 the bytes go to 0x8000, 0x8002 and
  // 0x8004.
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

TEST_F(MainWindowScreenToolsTest, ScreenClickCapturesTheCellAndBlanksItInTheView) {
  // The window is sized and shown and its events are run first, so that the layout is settled
  // before the click position is worked out from the picture rectangle.
  window->resize(1400, 900);
  window->show();
  QApplication::processEvents();
  window->loaderCharsPages->cbMode4MouseCapture->setChecked(true);
  sidePanel().setCurrentIndex(sideTab("Mode 4"));
  // Cell (12, 6): Spectrum pixels 96..103 across, 48..55 down.
  clickSpectrumPixel(100, 52);
  LoaderChars& chars = window->loaderCharsPages->loaderChars();
  ASSERT_EQ(chars.parameterCount(), 1);
  // 100 / 8 = 12 and 52 / 8 = 6, both rounded down.
  EXPECT_EQ(chars.cursor.Mode4LastCX, 12);
  EXPECT_EQ(chars.cursor.Mode4LastCY, 6);
  const PixelBuffer& shown = *window->emulator->screen->bitmap();
  // The cell's top left corner in the bitmap: (96 + 32) * 2 = 256 and (48 + 32) * 2 = 160. A cell
  // is 16 bitmap pixels wide, so +8 is its middle and +16 is already the next cell.
  const int x0 = (8 * 12 + 32) * 2, y0 = (8 * 6 + 32) * 2;
  EXPECT_EQ(shown.pixel(x0, y0), 0xFF000000u);
  EXPECT_EQ(shown.pixel(x0 + 8, y0 + 8), 0xFFFFFFFFu);
  EXPECT_NE(shown.pixel(x0 + 16, y0 + 8), 0xFFFFFFFFu);  // the next cell untouched

  // Unticked, a click captures nothing.
  window->loaderCharsPages->cbMode4MouseCapture->setChecked(false);
  // This pixel lies in cell (2, 2), not the one captured before, so the unchanged count cannot
  // come from clicking the same cell twice.
  clickSpectrumPixel(20, 20);
  EXPECT_EQ(chars.parameterCount(), 1);
}

TEST_F(MainWindowScreenToolsTest, LoadingAnotherMainSourceClearsTheGraphicFiles) {
  window->openMainSource(write("first.asm", "  nop\n"));
  PaletteTabs& tabs = *window->paletteTabs;
  const std::string pal = (dir / "sprites.pal").string();
  tabs.assets.bAddPalette(pal, "Sprites", 16, "332");
  tabs.assets.bAddSprites((dir / "ships.spr").string(), "Ships", 4);
  // One palette is there from the start and the added one makes two. The load below removes only
  // the added one, while no sprite file stays.
  ASSERT_EQ(tabs.assets.palettes().size(), 2u);
  ASSERT_EQ(tabs.pcPalettes->count(), 2);

  window->openMainSource(write("second.asm", "  halt\n"));
  EXPECT_EQ(tabs.assets.palettes().size(), 1u);
  EXPECT_EQ(tabs.pcPalettes->count(), 1);
  EXPECT_EQ(tabs.pcSpriteFiles->count(), 0);
  // The new palette was still unsaved: it is written before it goes, at the
  // full path it was named by.
  ASSERT_TRUE(std::filesystem::exists(pal));
  // 16 entries at one byte each.
  EXPECT_EQ(std::filesystem::file_size(pal), 16u);
}

TEST_F(MainWindowScreenToolsTest, DoubleClickOnASymbolLineOpensTheSourceLineItNames) {
  write("lib.asm", "  nop\n  nop\n  nop\n");
  window->openMainSource(write("main.asm", "  include \"lib.asm\"\n"));
  // The assembly opens the tab for lib.asm, which the jump at the end needs as its target.
  ASSERT_TRUE(window->AssembleMainSource());
  // Replaces the whole symbol text, so the test knows what stands at each line and column. The
  // view has to follow the model without a further call.
  window->model().mSymbols.setLines({"; symbols", "\"lib.asm\":    3  : start"});
  auto* view = window->findChild<QPlainTextEdit*>("mSymbols");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText().toStdString(), "; symbols\n\"lib.asm\":    3  : start\n");

  window->showPage(MainPage::tsTarnSyms);
  // The first argument is the line, counted from 0, and the second the column. Neither call may
  // leave the symbols page.
  window->mSymbolsDblClick(0, 2);  // a line naming no place
  EXPECT_EQ(window->activePage(), MainPage::tsTarnSyms);
  window->mSymbolsDblClick(5, 0);  // past the last line
  EXPECT_EQ(window->activePage(), MainPage::tsTarnSyms);
  // A real double-click on the line number part of the second line.
  window->resize(1200, 800);
  window->show();
  QApplication::processEvents();
  QTextCursor c(view->document()->findBlockByNumber(1));
  // Column 12 lies in the blanks between the colon at column 9 and the digit at 14, which still
  // count as part of the position.
  c.setPosition(c.position() + 12);
  const QPointF at = view->cursorRect(c).center();
  // Qt delivers a double-click as press, release, double-click, release. The events go to the
  // viewport, which receives the mouse input of a text edit and whose coordinates cursorRect uses.
  // On a release no button is held any more, hence NoButton.
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                         QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  }
  EXPECT_EQ(window->activePage(), MainPage::tsSource);
  // Tab 0 is main.asm and tab 1 the included file.
  EXPECT_EQ(tabs().pcTarn->currentIndex(), 1);
  EXPECT_EQ(editor(1).View.FCurr(), 3);
}

}  // namespace
}  // namespace tarn
