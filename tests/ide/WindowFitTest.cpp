/*
 * Checks that the main window fits small screens and keeps its settings over a restart. The first
 * two tests call plain functions, one placing a stored window on the screens and one blanking a
 * cell of a picture. The others run a real main window whose settings folder is redirected for the
 * test, so saving and loading touch no user's files. They change a widget or the model, let Qt
 * handle its pending events where layout matters, and read the result from the other side.
 */
#include "ide/WindowFit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <cstdlib>
#include <vector>

#include "MainWindowTestSupport.h"
#include "emulation/core/PixelBuffer.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/FileCommands.h"
#include "ide/FileCommandsModel.h"
#include "ide/LoaderChars.h"
#include "ide/PaletteTabs.h"
#include "ide/StartupAreas.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

TEST(WindowFit, StoredPlacementIsBroughtInsideTheScreen) {
  // Bounds are left, top, width and height, for screens as for windows. The second screen
  // therefore spans 800 to 2200, and a 600 wide window hanging off it moves to 2200 - 600 = 1600.
  // A window off every screen is centred: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60. Sizes are
  // cut to the screen and raised to at least 400 by 400.
  const std::vector<FormBounds> small = {{0, 0, 800, 600}};
  const std::vector<FormBounds> two = {{0, 0, 800, 600}, {800, 0, 1400, 1000}};
  struct Case {
    const char* what;
    const std::vector<FormBounds>& screens;
    FormBounds saved, placed;
  } cases[] = {
      {"normal", small, {10, 20, 640, 480}, {10, 20, 640, 480}},
      {"off every screen: centred", small, {5000, 4000, 640, 480}, {80, 60, 640, 480}},
      {"larger than the screen", small, {0, 0, 1280, 900}, {0, 0, 800, 600}},
      {"larger and off-screen", small, {3000, 3000, 1280, 900}, {0, 0, 800, 600}},
      {"negative corner", small, {-100, -50, 640, 480}, {0, 0, 640, 480}},
      {"over the right and bottom edges", small, {300, 200, 640, 480}, {160, 120, 640, 480}},
      {"below the smallest window", small, {10, 10, 100, 50}, {10, 10, 400, 400}},
      {"on the second screen it stays there", two, {900, 100, 1000, 700}, {900, 100, 1000, 700}},
      {"hanging off the second screen", two, {1700, 500, 600, 800}, {1600, 200, 600, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceFormOnScreens(c.saved, c.screens), c.placed);
  }
}

TEST(WindowFit, BlankedCellIsAFreshCanvasSquare) {
  // Whatever the picture held before, the cell gets a black frame round a
  // white fill, and nothing beside it changes.
  constexpr uint32_t kOld = 0xFF123456;
  PixelBuffer picture(640, 512, kOld);
  // Cells are 16 pixels square and start after a border of 64: 64 + 2 * 16 = 96 across and 64 + 1
  // * 16 = 80 down.
  Mode4BlankCell(picture, 2, 1);  // pixels (96..111, 80..95)
  // The probes take two corners and an edge of the frame, the first and last pixels inside it, and
  // a pixel just outside on the four sides, which shows that the frame is one pixel thick.
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{96, 80, kMode4BlankPen},
                {111, 95, kMode4BlankPen},
                {103, 80, kMode4BlankPen},
                {97, 81, kMode4BlankBrush},
                {110, 94, kMode4BlankBrush},
                {95, 80, kOld},
                {112, 88, kOld},
                {100, 96, kOld},
                {100, 79, kOld}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(picture.pixel(p.x, p.y), p.colour);
  }
  EXPECT_EQ(kMode4BlankPen, 0xFF000000u);
  EXPECT_EQ(kMode4BlankBrush, 0xFFFFFFFFu);
  // A picture too small for the cell is clipped, not overrun.
  PixelBuffer tiny(100, 90, kOld);
  Mode4BlankCell(tiny, 2, 1);
  // (99, 89) is the last pixel of the picture but an inner one of the cell, whose right and bottom
  // frame lie at 111 and 95. It is white because clipping must not pull the frame inwards.
  EXPECT_EQ(tiny.pixel(99, 89), kMode4BlankBrush);
  EXPECT_EQ(tiny.pixel(96, 80), kMode4BlankPen);
}

// A main window over its own settings file.
class WindowFitTest : public MainWindowFixture {
 protected:
  // The variable has to be set before the base class sets up, so that a window made there already
  // uses this folder. Process id and test name keep parallel runs apart, and leftovers of an
  // earlier run are removed first. The old value is copied because setenv may invalidate the
  // pointer from getenv.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    config_ = std::filesystem::temp_directory_path() /
              ("tarn_fit_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    MainWindowFixture::SetUp();
  }
  void TearDown() override {
    // The base class goes first, so that anything it writes while closing still lands in the
    // test's folder before that is deleted.
    MainWindowFixture::TearDown();
    std::filesystem::remove_all(config_);
    // An empty string stands for a variable that was not set, so it is removed rather than
    // restored as empty.
    if (oldConfig_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
  }
  void expectFits(const std::string& where) {
    // Layout changes are queued as events; without this call the hint could still be that of the
    // previous page.
    QApplication::processEvents();
    // Takes the larger of the layout's minimum and the explicit one in each direction, since
    // either can keep the window from shrinking.
    const QSize hint = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(hint.width(), 800) << where;
    EXPECT_LE(hint.height(), 600) << where;
  }
  std::filesystem::path config_;
  std::string oldConfig_;
};

TEST_F(WindowFitTest, EveryPageFitsAnEightHundredBySixHundredScreen) {
  window->resize(800, 600);
  window->show();
  QTabWidget& pages = *window->pcMainApp;
  QTabBar& bar = *pages.tabBar();
  for (int i = 0; i < static_cast<int>(MainPage::Count); ++i) {
    // Shows the tab first, as some pages may be hidden by default and would escape the check.
    pages.setTabVisible(i, true);
    pages.setCurrentIndex(i);
    expectFits(pages.tabText(i).toStdString());
    // The bar scrolls to the chosen tab, and no further: the first tab
    // never leaves a gap at the left.
    EXPECT_TRUE(bar.rect().contains(bar.tabRect(i))) << pages.tabText(i).toStdString();
    EXPECT_LE(bar.tabRect(0).left(), 0) << pages.tabText(i).toStdString();
  }
  // Hides tabs 0, 3, 6 and so on. The indexes visited next are not multiples of 3, so they stay
  // visible, and they jump back and forth to make the bar scroll both ways. Tab 1 is now the first
  // visible one and takes over the check for a gap at the left.
  for (int i = 0; i < static_cast<int>(MainPage::Count); ++i) pages.setTabVisible(i, i % 3 != 0);
  for (int i : {1, 13, 2, 10, 4}) {
    pages.setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_TRUE(bar.rect().contains(bar.tabRect(i))) << "with hidden tabs: " << i;
    EXPECT_LE(bar.tabRect(1).left(), 0) << "with hidden tabs: " << i;
  }
  window->showPage(MainPage::tsEmulation);
  QTabWidget& side = *window->emulator->pcEmulator1;
  for (int i = 0; i < side.count(); ++i) {
    side.setCurrentIndex(i);
    expectFits("side panel " + side.tabText(i).toStdString());
  }
  // The pages keep their identity: the areas find them where they put them.
  EXPECT_EQ(pages.widget(static_cast<int>(MainPage::tsNotes)), window->page(MainPage::tsNotes));
  // The scroll area is what lets a page with large contents shrink to the small screen.
  EXPECT_NE(window->page(MainPage::tsNotes)->findChild<QScrollArea*>(), nullptr);
  for (QTabWidget* t : window->findChildren<QTabWidget*>()) EXPECT_TRUE(t->usesScrollButtons());
}

TEST_F(WindowFitTest, NotesAndSpriteFilesWidthSurviveARestart) {
  auto* notes = window->page(MainPage::tsNotes)->findChild<QPlainTextEdit*>("mUserNotes");
  ASSERT_NE(notes, nullptr);
  // A first run shows the design text.
  EXPECT_EQ(notes->toPlainText().toStdString(), "You can make your own notes here...");
  notes->setPlainText("ld a,1 is two bytes\nremember the stack");
  EXPECT_EQ(window->model().mUserNotes.lines(),
            (std::vector<std::string>{"ld a,1 is two bytes", "remember the stack"}));
  QSplitter* splitter = window->paletteTabs->splitter;
  // As a drag of the handle reports it.
  QMetaObject::invokeMethod(splitter, "splitterMoved", Q_ARG(int, 333), Q_ARG(int, 1));
  // The width reaches the model through the signal alone; the window has not been shown, so no
  // real drag took place.
  EXPECT_EQ(window->model().pcSpriteFilesWidth, 333);
  ASSERT_TRUE(window->session->binding.Save());

  // The old window is destroyed before the new one is made, so the text and width can only come
  // back through the saved settings. It also leaves notes and splitter dangling, which is why both
  // are fetched again below.
  window.reset();
  window = std::make_unique<MainWindow>(std::make_unique<ScriptedDialogs>());
  window->session->binding.Load();
  EXPECT_EQ(window->model().mUserNotes.lines(),
            (std::vector<std::string>{"ld a,1 is two bytes", "remember the stack"}));
  notes = window->page(MainPage::tsNotes)->findChild<QPlainTextEdit*>("mUserNotes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->toPlainText().toStdString(), "ld a,1 is two bytes\nremember the stack");
  EXPECT_EQ(window->model().pcSpriteFilesWidth, 333);
  window->resize(1200, 800);
  window->show();
  window->setPageVisible(MainPage::tsGraphics, true);
  window->showPage(MainPage::tsGraphics);
  // The splitter gets its real sizes once its page is shown and laid out, hence the tab change and
  // the event round before sizes() is read. The 1200 pixel window leaves room for the 333.
  window->paletteTabs->pcGraphics->setCurrentIndex(2);
  QApplication::processEvents();
  EXPECT_EQ(window->paletteTabs->splitter->sizes().value(0), 333);
}

TEST_F(WindowFitTest, SavingTheNotesPageExplainsWhereTheyGo) {
  window->showPage(MainPage::tsNotes);
  window->SaveClick();
  // Has to stop the test here, because back() on an empty list is undefined.
  ASSERT_FALSE(dialogs->Asked.empty());
  EXPECT_EQ(dialogs->Asked.back(),
            "The notes here are saved on exit in the registry. You can copy and paste them into "
            "something else...");
}

TEST_F(WindowFitTest, SaveScreenRefreshesTheCodeMemo) {
  window->model().cbShowCodeFlags = true;
  window->model().eScreenFN = (dir / "shot.scr").string();
  MemoryImage& image = FileCommandsMemory(window->fileCommands->assembly());
  // Writes the byte straight into the memory cell, which does not refresh the memo. The memo is
  // still empty just before the save, so the line found afterwards comes from the save.
  image.MemCells[image.Z80AddressToCell(0x8000)].Value = 0xC9;
  AssemblyArea& code = window->session->assembly();
  ASSERT_TRUE(code.TarnHexMemo.empty());
  EXPECT_TRUE(window->fileCommands->btnSaveScreenClick());
  bool shown = false;
  // rfind with position 0 tests whether the line starts with 8000; an address further along the
  // line does not count.
  for (const std::string& line : code.TarnHexMemo.lines()) shown |= line.rfind("8000", 0) == 0;
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tarn
