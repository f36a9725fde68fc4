// The window's hex panels and Emulator2 displays: a double-click on a byte
// shows its source line (or its last writer's), the raw-address box changes
// what every memory display reads, the Emulator2 register display refreshes
// with the register panel and keeps its place beside the VDU, and the side
// panel toggles from its button and the pop-up menu.
#include <QAction>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>

#include "MainWindowTestSupport.h"
#include "ide/CodeWindowPage.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/FrontPanelsPage.h"
#include "ide/MemoryWindows.h"
#include "ide/RegisterDisplayEmu2.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {
namespace {

constexpr int kCpmItem = 5;

class PanelViewsWindowTest : public MainWindowFixture {
 protected:
  // The base SetUp comes first because it creates dir and window. Setting the model's fields does
  // not switch the machine by itself; combMachineTypeChange applies them, so the folder, drive
  // path and machine type have to be in place before it.
  void SetUp() override {
    MainWindowFixture::SetUp();
    window->model().eRomFolder = dir.string();
    window->model().eCPM_Path = (dir / "drive.bin").string();
    window->model().combMachineType = kCpmItem;
    window->emulator->run.combMachineTypeChange();
  }
  // A failing ASSERT leaves only this helper, and the calling test carries on. Each call
  // overwrites views.asm and opens it again as the main source.
  void assemble(const std::string& Source) {
    window->openMainSource(write("views.asm", Source));
    ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  }
  CodeWindowPage& codePage() {
    return *window->page(MainPage::tsTarnCode)->findChild<CodeWindowPage*>("CodeWindowPage");
  }
  // A double-click on the hex digits of the byte Index of the panel's first
  // row.
  static void doubleClickByte(QelHexPanel& Panel, int Index) {
    const QelHexPanelModel& m = Panel.model();
    // The address, if shown, takes its digits and one space; each byte then takes two digits and a
    // space. With four address digits, byte 3 starts at column 4 + 1 + 9 = 14. The extra pixel
    // puts the click inside the character.
    const int col = (m.bShowAddr() ? static_cast<int>(m.AddrDigits()) + 1 : 0) + 3 * Index;
    const QPointF at(col * m.CW() + 1, 1);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, Panel.mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the page and line can be checked as soon as this returns.
    QApplication::sendEvent(&Panel, &e);
  }
  // Steps until PC reaches Pc (the first step after an assembly may only
  // prepare the machine).
  void runTo(uint16_t Pc) {
    // The limit of ten steps turns a program that never reaches Pc into a failed check instead of
    // an endless loop.
    for (int i = 0; i < 10 && window->emulator->session.registers().PC != Pc; ++i)
      window->emulator->run.EmulatorStep();
    ASSERT_EQ(window->emulator->session.registers().PC, Pc);
  }
  FrontPanelsPage& frontPanels() {
    return *window->page(MainPage::tsEmulation2)->findChild<FrontPanelsPage*>("FrontPanelsPage");
  }
};

TEST_F(PanelViewsWindowTest, DoubleClickShowsTheLineOfTheByteOrOfItsWriter) {
  assemble(
      "        org 8000h\n"
      "start:  ld a,(value)\n"
      "        ld (9000h),a\n"
      "        halt\n"
      "        ds 3\n"
      "value:  db 7\n"
      "Tarn_PC equ start\n");
  // At 8006h both loads have run but not the halt, so the read of value and the write to 9000h are
  // on record for the LastReader and LastWriter cases. value is at 800Ah: two loads of 3 bytes,
  // the halt and 3 reserved bytes make 10.
  runTo(0x8006);
  QelHexPanel& lhs = *codePage().qelhpCodeWinLHS;
  struct Case {
    TReaderDisplay display;
    uint32_t base;
    int byte;
    int line;  // 0: no line to show
  } cases[] = {
      {TReaderDisplay::Byte, 0x8000, 3, 3},         // ld (9000h),a
      {TReaderDisplay::Byte, 0x8000, 10, 6},        // value
      {TReaderDisplay::LastReader, 0x8000, 10, 2},  // read by ld a,(value)
      {TReaderDisplay::LastWriter, 0x9000, 0, 3},   // written by ld (9000h),a
      {TReaderDisplay::LastWriter, 0x9000, 1, 0},   // never written
      {TReaderDisplay::Byte, 0x9000, 0, 0},         // no source
  };
  for (const Case& c : cases) {
    window->showPage(MainPage::tsTarnCode);
    editor(0).View.SetCurrLine(1);
    lhs.model().setReaderDisplay(c.display);
    codePage().HexPanelSetBaseAddr(0, c.base);
    doubleClickByte(lhs, c.byte);
    const auto where = ::testing::Message() << std::hex << c.base << "+" << c.byte;
    if (c.line) {
      EXPECT_EQ(window->activePage(), MainPage::tsSource) << where;
      EXPECT_EQ(editor(0).View.FCurr(), c.line) << where;
    } else {
      // Without a line to show, the double-click must leave the user on the page where it was
      // made.
      EXPECT_EQ(window->activePage(), MainPage::tsTarnCode) << where;
    }
  }

  // A memory window's panel takes the same handler.
  assemble(
      "        org 8000h\n"
      "        nop\n"
      "        db 0AAh\n"
      "        TARNMEM 8000h,\"code\"\n");
  window->showPage(MainPage::tsTarnCode);
  MemoryForm* form = window->memoryWindows->form(0);
  ASSERT_NE(form, nullptr);
  doubleClickByte(*form->qelHC1(), 1);
  EXPECT_EQ(window->activePage(), MainPage::tsSource);
  EXPECT_EQ(editor(0).View.FCurr(), 3);
}

TEST_F(PanelViewsWindowTest, RawAddressBoxChangesWhatEveryDisplayReads) {
  assemble("        org 8000h\n        TARNMEM 0,\"low\"\n");
  MemoryImage& memory = window->emulator->session.memory();
  // Raw addresses from 237000h on show cell 0.
  constexpr uint32_t kHigh = 0x237000;
  const uint32_t mapped = memory.MapAddressToCell(kHigh);
  // If the paging also led to cell 0, both values below would land in one cell and the two ways of
  // reading could not be told apart.
  ASSERT_NE(mapped, 0u);
  memory.MemCells[0].Value = 0xA5;
  memory.MemCells[mapped].Value = 0x5A;
  auto* box = window->page(MainPage::tsTarnCode)
                  ->findChild<QCheckBox*>("cbMemoryDisplayUsesRawVirtualAddresses");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Memory Display Uses Raw Virtual Addresses");
  ASSERT_NE(window->memoryWindows->form(0), nullptr);
  const QelHexPanelModel* panels[] = {&codePage().qelhpCodeWinLHS->model(),
                                      &codePage().qelhpCodeWinRHS->model(),
                                      &window->memoryWindows->form(0)->qelHC1()->model()};
  // Turning the box on and off again shows that the choice is not fixed at the first use. The
  // providers are called directly, so each has to follow the box without waiting for a repaint.
  for (bool raw : {true, false}) {
    box->setChecked(raw);
    EXPECT_EQ(window->model().cbMemoryDisplayUsesRawVirtualAddresses, raw);
    for (const QelHexPanelModel* p : panels) {
      QelHexPanelModel::Data d;
      p->DataProvider(kHigh, 1, &d);
      EXPECT_EQ(d.Raw, raw ? 0xA5 : 0x5A) << raw;
    }
  }
}

TEST_F(PanelViewsWindowTest, Emulator2RegisterDisplayRefreshesBesideTheVdu) {
  assemble(
      "        org 8000h\n"
      "start:  ld hl,1234h\n"
      "        halt\n"
      "Tarn_PC equ start\n");
  window->resize(1400, 1000);
  window->show();
  window->showPage(MainPage::tsEmulation2);
  FrontPanelsPage& page = frontPanels();
  RegisterDisplayEmu2& display = *page.gbRegDisplayEmu2;
  // ld hl takes 3 bytes, so PC now stands on the halt, which the display must show as the
  // instruction to come, and HL already holds 1234h.
  runTo(0x8003);
  EXPECT_NE(display.EmuLine_Alt->text().toStdString().find("halt"), std::string::npos)
      << display.EmuLine_Alt->text().toStdString();
  // The [HL] label and the row from HL - 15 (1225h).
  const QelConsoleModel& console = display.qelCon1_Alt->model();
  EXPECT_NE(console.ReadScreenLine(0).find("[HL]"), std::string::npos);
  EXPECT_EQ(console.ReadScreenLine(1).substr(1, 4), "1225");

  QWidget* content = page.widget();
  // The widgets need not share a parent, so their positions are all converted to the content
  // widget's coordinates before they are compared.
  auto box = [content](QWidget* w) { return QRect(w->mapTo(content, QPoint(0, 0)), w->size()); };
  // Ending with 0 after 1 and 2 checks that the neighbours also move back when the screen changes
  // again.
  for (int mode : {1, 2, 0}) {
    page.Homebrew_VDU_Setup(mode);
    // Runs the pending layout events, so that the boxes below are measured after the move.
    QApplication::processEvents();
    const QRect screen = box(page.pHomebrewScreen), regs = box(page.gbRegDisplayEmu2);
    const QRect switches = box(page.gbHomebrew), bar = box(page.sbHomebrewA);
    // Written as left plus width because QRect::right() is one pixel less for historical reasons,
    // which would put the gap of 4 out by one.
    EXPECT_EQ(regs.left(), screen.left() + screen.width() + 4) << mode;
    EXPECT_EQ(box(page.pEMU2Panel).left(), regs.left() - 1) << mode;
    EXPECT_EQ(switches.top(), screen.top() + screen.height() + 8) << mode;
    EXPECT_EQ(bar.top(), switches.top() + switches.height() + 8) << mode;
  }
}

TEST_F(PanelViewsWindowTest, ButtonAndPopupItemToggleTheSidePanel) {
  QWidget* emulation = window->page(MainPage::tsEmulation);
  auto* button = emulation->findChild<QPushButton*>("btnToggleEmulatorPanel");
  auto* box = emulation->findChild<QCheckBox*>("cbEmulatorPanelVisible");
  auto* item = window->findChild<QAction*>("mnuToggleEmulatorPanel");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(button->text(), "Toggle Emulator Panel");
  // The ampersand marks the menu's shortcut letter and is part of the text that Qt returns.
  EXPECT_EQ(item->text(), "Toggle &Emulator Panel");
  QWidget* side = window->emulator->pcEmulator1;
  // Both toggles below count from the visible state, so the test stops here if the panel starts
  // hidden.
  ASSERT_TRUE(box->isChecked());
  button->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(window->model().cbEmulatorPanelVisible);
  // isHidden reports an explicit hide, whether or not the main window itself is on screen;
  // isVisible would also depend on the parents.
  EXPECT_TRUE(side->isHidden());
  // The menu item has to undo what the button did. Both act on one state, so the check box, the
  // model and the panel must agree after either.
  item->trigger();
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(window->model().cbEmulatorPanelVisible);
  EXPECT_FALSE(side->isHidden());
}

}  // namespace
}  // namespace tarn
