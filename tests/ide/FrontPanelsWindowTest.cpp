// The front panels of the Emulator2 page through the main window: a
// Membership Card program lights its lamps and digits, and the Ostrel's
// switch panel writes memory, shows it on its bus LEDs and its VDU.
#include <QMouseEvent>

#include "FrontPanelsWindowRig.h"
#include "emulation/core/OstrelVdu.h"
#include "ide/CpmConsoleAccess.h"
#include "ide/EmulationSession.h"
#include "ide/FrontPanelsMachines.h"
#include "ide/FrontPanelsPage.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

constexpr int kOstrelItem = 8;
constexpr int kMembershipItem = 9;

class FrontPanelsWindowTest : public PanelsWindowFixture {
 protected:
  // Steps until PC reaches Address (or a step limit).
  void stepTo(uint16_t Address) {
    for (int i = 0; i < 400 && regs().PC != Address; ++i) step();
    ASSERT_EQ(regs().PC, Address);
  }
  Z80Registers& regs() { return session().registers(); }
  MemoryImage& memory() { return session().memory(); }
  template <class W>
  W* onPage2(const char* Name) {
    return window->page(MainPage::tsEmulation2)->findChild<W*>(Name);
  }
  static void click(QWidget* W) {
    ASSERT_NE(W, nullptr);
    const QPointF at(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
  }
};

TEST_F(FrontPanelsWindowTest, MembershipProgramLightsLampsAndDigits) {
  select(kMembershipItem);
  assemble(
      "        org 8000h\n"
      "start:  di\n"
      "        ld hl,table\n"
      "        ld b,8\n"
      "again:  ld a,(hl)\n"
      "        out (40h),a\n"
      "        inc hl\n"
      "        djnz again\n"
      "stop:   jr stop\n"
      // Each OUT moves the display on one place: digits 1..6, the lamps,
      // then digit 0.
      "table:  db 06h,5Bh,4Fh,66h,6Dh,7Dh,41h,3Fh\n"
      "Tarn_PC equ start\n");
  stepTo(0x800C);
  for (int i = 0; i < 7; ++i) {
    Led* lamp = onPage2<Led>(QStringLiteral("jvlMembership_%1").arg(i).toLatin1());
    ASSERT_NE(lamp, nullptr) << i;
    EXPECT_EQ(lamp->Status(), i == 0 || i == 6) << i;
  }
  const uint8_t latch[7] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D};
  for (int i = 0; i < 7; ++i) {
    QelDigit* digit = onPage2<QelDigit>(QStringLiteral("qeldLED_%1").arg(i).toLatin1());
    ASSERT_NE(digit, nullptr) << i;
    EXPECT_EQ(digit->Value(), MembershipSegmentBitsOf(latch[i])) << i;
  }

  // A keypad button holds its key in the machine's keypad; a key typed into
  // the console goes to its serial line.
  FrontPanelsPage& page = *window->frontPanels;
  emit page.pMembership->btnMEMBERSHIP[10]->pressed();
  EXPECT_EQ(MembershipKeypadOf(session())[10], 1);
  emit page.pMembership->btnMEMBERSHIP[10]->released();
  EXPECT_EQ(MembershipKeypadOf(session())[10], 0);
  InputRing& ring = CpmConsoleInputRing(session());
  ring.clear();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
  QApplication::sendEvent(onPage2<QWidget>("qelCMembership"), &key);
  EXPECT_EQ(ring.read(), 'g');
}

TEST_F(FrontPanelsWindowTest, OstrelSwitchPanelWritesMemoryAndShowsIt) {
  select(kOstrelItem);
  assemble(
      "        TARNEMUOPT 0,0F000h\n"
      "        TARNEMUOPT 1,1\n"
      "        org 8000h\n"
      "start:  halt\n"
      "Tarn_PC equ start\n");
  OstrelPanelWidget* panel = onPage2<OstrelPanelWidget>("gbHomebrew");
  ASSERT_NE(panel, nullptr);
  // The assembly's stop leaves the panel in set mode; the program halts.
  EXPECT_TRUE(panel->jLED26->Status());
  EXPECT_FALSE(panel->jLED25->Status());
  EXPECT_FALSE(panel->jLED24->Status());
  for (int i = 0; i < 3 && regs().InterruptState != 2; ++i) step();
  ASSERT_EQ(regs().InterruptState, 2);
  EXPECT_TRUE(panel->jLED27->Status());  // HALT

  click(panel->button(kOstrelSet));
  EXPECT_EQ(panel->lHomebrewWrite->text(), "WRITE");
  for (int bit : {5, 4, 3, 2, 1}) click(panel->dataSwitches[bit]);
  for (int bit : {15, 8}) click(panel->addressSwitches[bit]);
  for (int i = 0; i < 3; ++i) click(panel->button(kOstrelWrite));
  for (uint32_t a = 0x8100; a < 0x8103; ++a)
    EXPECT_EQ(memory().MemCells[memory().Z80AddressToCell(a)].Value, 0x3E) << a;
  EXPECT_EQ(window->frontPanels->ostrel.HomeBrew_ADDR, 0x8103);
  // Stopped, the bus LEDs show the address and the data switches at full
  // brightness or dark.
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(panel->sLEDA[k]->model().ColorOn, LedBrightColor(((0x8103 >> k) & 1) ? 255 : 0)) << k;
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(panel->sLEDD[k]->model().ColorOn, LedBrightColor(((0x3E >> k) & 1) ? 255 : 0)) << k;

  // 'A' written at the VDU's base shows in its first cell.
  for (int bit : {14, 13, 12, 8, 1, 0}) click(panel->addressSwitches[bit]);
  for (int bit : {6, 5, 4, 3, 2, 1, 0}) click(panel->dataSwitches[bit]);
  ASSERT_EQ(window->frontPanels->ostrel.HomeBrew_ADDR, 0xF000);
  ASSERT_EQ(window->frontPanels->ostrel.HomeBrew_DATA, 0x41);
  const PixelBuffer& vdu = window->frontPanels->ostrelScreen->VduBitmap();
  ASSERT_EQ(vdu.width, 640);  // mode 1
  auto inked = [&] {
    int n = 0;
    for (int y = 0; y < kVduCellHeight; ++y)
      for (int x = 0; x < kVduCellWidth; ++x) n += vdu.pixel(x, y) != kVduPaper;
    return n;
  };
  EXPECT_EQ(inked(), 0);
  click(panel->button(kOstrelWrite));
  EXPECT_GT(inked(), 0);
  EXPECT_EQ(window->frontPanels->pHomebrewScreen->size(), QSize(644, 404));

  // Sweeping the mouse over a switch with Shift held switches it on, with
  // Ctrl held off.
  auto sweep = [](QWidget* w, Qt::KeyboardModifiers held) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, held);
    QApplication::sendEvent(w, &move);
  };
  sweep(panel->dataSwitches[7], Qt::ShiftModifier);
  EXPECT_EQ(window->frontPanels->ostrel.HomeBrew_DATA, 0xC1);
  sweep(panel->dataSwitches[0], Qt::ControlModifier);
  sweep(panel->dataSwitches[1], Qt::NoModifier);
  EXPECT_EQ(window->frontPanels->ostrel.HomeBrew_DATA, 0xC0);

  // READ: the write button only steps the address on.
  click(panel->button(kOstrelRead));
  EXPECT_EQ(panel->lHomebrewWrite->text(), "INC ADDR");
  click(panel->button(kOstrelWrite));
  EXPECT_EQ(window->frontPanels->ostrel.HomeBrew_ADDR, 0xF002);
  EXPECT_EQ(memory().MemCells[memory().Z80AddressToCell(0xF001)].Value, 0);
}

TEST_F(FrontPanelsWindowTest, VduSetupSizesTheScreenPanelByMode) {
  struct Case {
    int mode;
    QSize panel;
  } cases[] = {{1, {644, 404}}, {2, {516, 516}},    {0, {516, 388}},
               {5, {516, 388}}, {0x81, {644, 404}}, {0x82, {516, 516}}};
  for (const Case& c : cases) {
    window->Homebrew_VDU_Setup(c.mode);
    EXPECT_EQ(window->frontPanels->pHomebrewScreen->size(), c.panel) << c.mode;
  }
}

}  // namespace
}  // namespace tarn
