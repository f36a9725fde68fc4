// The emulator text I/O page through the main window: an Ostrel program's
// port 1 output collects in the page's memo, and the lines of its input memo
// reach the program byte by byte.
#include "FrontPanelsWindowRig.h"
#include "ide/EmulationSession.h"
#include "ide/FrontPanelsPage.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

using TextIoPageWindowTest = PanelsWindowFixture;

constexpr int kOstrelItem = 8;

TEST_F(TextIoPageWindowTest, OstrelProgramWritesAndReadsThePage) {
  select(kOstrelItem);
  TextIoPage* page = window->page(MainPage::tsEmulation2)->findChild<TextIoPage*>("TextIoPage");
  ASSERT_NE(page, nullptr);
  page->cbEmuInputEnable->setChecked(true);
  page->cbEmuInputAddCR->setChecked(true);
  page->mEmuInput->setPlainText("AB");

  assemble(
      "        org 8000h\n"
      "start:  ld hl,msg\n"
      "again:  ld a,(hl)\n"
      "        or a\n"
      "        jr z,input\n"
      "        out (1),a\n"
      "        inc hl\n"
      "        jr again\n"
      "input:  ld hl,9000h\n"
      "wait:   in a,(2)\n"
      "        rla\n"
      "        jr nc,done\n"
      "        in a,(1)\n"
      "        ld (hl),a\n"
      "        inc hl\n"
      "        jr wait\n"
      "done:   halt\n"
      "msg:    db \"Hi\",13,\"{\",0\n"
      "Tarn_PC equ start\n");
  Z80Registers& regs = session().registers();
  for (int i = 0; i < 400 && regs.InterruptState != 2; ++i) step();
  ASSERT_EQ(regs.InterruptState, 2);

  EXPECT_EQ(page->mEmuOutput->toPlainText(), "Hi{0D}");
  EXPECT_EQ(page->eEmuOutputLine->text(), "{7B}");
  MemoryImage& m = session().memory();
  const uint8_t expected[] = {0x41, 0x42, 0x0D, 0x00};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(m.MemCells[m.Z80AddressToCell(0x9000 + i)].Value, expected[i]) << i;
}

}  // namespace
}  // namespace tarn
