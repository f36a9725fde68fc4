// The Ostrel's refresh: only changed VDU cells are drawn, and a stopped
// panel's bus lamps show the one access it sets or reads.
#include "emulation/homebrew/OstrelScreen.h"

#include <gtest/gtest.h>

#include <memory>

#include "assembler/ValueSlots.h"
#include "emulation/core/EmulatorDriverState.h"
#include "emulation/core/OstrelVdu.h"
#include "emulation/homebrew/Ostrel.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

struct OstrelScreenTest : ::testing::Test {
  std::unique_ptr<MemoryImage> memory = std::make_unique<MemoryImage>();
  RecordingWindow window;
  Z80Registers regs;
  EmulatorDriverState state;
  Ostrel ostrel{regs, *memory, window, state};
};

TEST_F(OstrelScreenTest, OnlyChangedCellsAreDrawn) {
  ostrel.HomeBrewVDUColumns = 4;
  ostrel.HomeBrewVDURows = 2;
  ostrel.HomeBrewVDUText.fill(0);
  ostrel.HomeBrewVDUShown.fill(0);
  // A character bitmap whose character n is filled with colour n.
  PixelBuffer chars(kVduCellWidth, kVduCells * kVduCellHeight);
  for (int y = 0; y < chars.height; ++y)
    for (int x = 0; x < kVduCellWidth; ++x)
      chars.setPixel(x, y, static_cast<uint32_t>(y / kVduCellHeight));
  PixelBuffer vdu(4 * kVduCellWidth, 2 * kVduCellHeight, 0xABCDEF);

  ostrel.HomeBrewVDUText[5] = 300;  // row 1, column 1
  ostrel.HomeBrewVDUText[8] = 7;    // beyond the grid: never drawn
  EXPECT_EQ(VduRefresh(ostrel, &chars, &vdu), 1);
  EXPECT_EQ(vdu.pixel(8, 16), 300u);
  EXPECT_EQ(vdu.pixel(15, 31), 300u);
  EXPECT_EQ(vdu.pixel(7, 16), 0xABCDEFu);
  EXPECT_EQ(ostrel.HomeBrewVDUShown[5], 300);
  EXPECT_EQ(VduRefresh(ostrel, &chars, &vdu), 0);

  // Without a bitmap the shadow still follows, and nothing is drawn.
  ostrel.HomeBrewVDUText[0] = 2;
  EXPECT_EQ(VduRefresh(ostrel, nullptr, &vdu), 1);
  EXPECT_EQ(vdu.pixel(0, 0), 0xABCDEFu);
}

TEST_F(OstrelScreenTest, AStoppedPanelCountsOneAccess) {
  memory->PageTable.fill(0);
  memory->MemCells[memory->Z80AddressToCell(0x1234)].Value = 0x81;
  ostrel.HomeBrew_CountBusActivity(0xFFFF, 0xFF);
  HomeBrewPanelBus(ostrel, *memory, false, false, 0x1234, 0x00);  // running: untouched
  EXPECT_EQ(ostrel.HomeBrewBusSamples, 1u);
  HomeBrewPanelBus(ostrel, *memory, true, false, 0x1234, 0x00);
  EXPECT_EQ(ostrel.HomeBrewBusSamples, 1u);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[2], 1u);  // address bit 2
  EXPECT_EQ(ostrel.HomeBrewBusCounts[0], 0u);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[16 + 7], 1u);  // the cell's 81h
  EXPECT_EQ(ostrel.HomeBrewBusCounts[16 + 1], 0u);
  HomeBrewPanelBus(ostrel, *memory, true, true, 0x1234, 0x02);  // set mode: the data switches
  EXPECT_EQ(ostrel.HomeBrewBusCounts[16 + 7], 0u);
  EXPECT_EQ(ostrel.HomeBrewBusCounts[16 + 1], 1u);
}

}  // namespace
}  // namespace tarn
