// The used-memory analysis: the 48K block, the high-bank test and the runs
// of used bytes bank by bank, on the 48K and the 128K layouts.
#include "output/UsedMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/WriterTestSupport.h"

namespace tarn {
namespace {

class UsedMemoryTest : public WriterFixture {
 protected:
  void selectMachine(int listIndex, uint8_t kind) {
    window.model().combMachineType = listIndex;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kind;
  }
  void use(uint32_t address, uint32_t n = 1) { plant(address, n, pattern); }
  std::pair<uint32_t, uint32_t> base48K(bool includeScreen) {
    uint32_t start = 0x1234, length = 0x99;
    FindUsedBytesBase48K(sharedImage(), window.model(), start, length, includeScreen);
    return {start, length};
  }
  std::vector<std::pair<uint32_t, uint32_t>> allBlocks() {
    int32_t count = -5;
    TBLOCK_LIST blocks{};
    FindUsedBytes(sharedImage(), window.model(), count, blocks);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < count; ++i) out.push_back({blocks[i].Base, blocks[i].Length});
    return out;
  }
};

using Block = std::pair<uint32_t, uint32_t>;

TEST_F(UsedMemoryTest, TheBase48KBlockRunsFromTheFirstToTheLastUsedByte) {
  selectMachine(0, kMachine48K);
  struct Case {
    std::vector<uint32_t> used;
    bool includeScreen;
    Block expected;
  };
  const Case cases[] = {
      {{}, true, {0x1234, 0x99}},                  // nothing used: unchanged
      {{0x4000, 0x5AFF}, false, {0x1234, 0x99}},   // only the screen, left out
      {{0x4000, 0x5AFF}, true, {0x4000, 0x1B00}},  // only the screen, taken
      {{0x8000, 0x9000}, true, {0x8000, 0x1001}},
      {{0xFFFF}, false, {0xFFFF, 1}},
      {{0xFFFE, 0xFFFF}, false, {0xFFFE, 2}},
      {{0x3FFF, 0x5B00}, false, {0x5B00, 1}},  // ROM cells are outside the window
  };
  for (const Case& c : cases) {
    sharedImage().ResetMemoryCells(true, nullptr);
    for (uint32_t a : c.used) use(a);
    EXPECT_EQ(base48K(c.includeScreen), c.expected)
        << std::hex << "first used " << (c.used.empty() ? 0 : c.used[0]);
  }
}

TEST_F(UsedMemoryTest, TheAnalysisLogsWhatGoesInAndOutOnlyWithTheDebuggingTab) {
  selectMachine(0, kMachine48K);
  base48K(true);
  EXPECT_TRUE(window.model().mUserDebug.lines().empty());
  window.model().cbExtraDebuggingTab = true;
  base48K(false);
  EXPECT_EQ(window.model().mUserDebug.lines(),
            (std::vector<std::string>{"", "Find Used Bytes In Base 48K ", "",
                                      "Start going in   $00001234", "Length going in  $00000099",
                                      "Include Screen   0", "Start going out  $00001234",
                                      "Length going out $00000099"}));
}

TEST_F(UsedMemoryTest, HighPagesCountOnlyOnPagedMachines) {
  selectMachine(0, kMachine48K);
  use(0x4000, 0x100);  // the bank windows of a 48K reach these cells
  EXPECT_FALSE(FindUsedBytesHighPages(sharedImage(), window.model()));

  selectMachine(2, kMachine128K);
  use(0x24000);  // bank 5 is not a high bank
  EXPECT_FALSE(FindUsedBytesHighPages(sharedImage(), window.model()));
  use(0x1FFFF);  // last byte of bank 3
  EXPECT_TRUE(FindUsedBytesHighPages(sharedImage(), window.model()));
}

TEST_F(UsedMemoryTest, RunsComeBankByBankAndNeverCrossABank) {
  selectMachine(2, kMachine128K);
  use(0x18000, 0x100);
  use(0x18200, 0x10);
  use(0x27F00, 0x200);  // the end of bank 5 and the start of bank 6
  use(0x10000, 1);      // bank 0
  use(0x14005, 3);      // bank 1
  EXPECT_EQ(allBlocks(), (std::vector<Block>{{0x27F00, 0x100},
                                             {0x18000, 0x100},
                                             {0x18200, 0x10},
                                             {0x10000, 1},
                                             {0x14005, 3},
                                             {0x28000, 0x100}}));
}

TEST_F(UsedMemoryTest, On48KTheTopSixteenKilobytesAreScannedAndNoHighBank) {
  selectMachine(0, kMachine48K);
  use(0x0100);  // a ROM cell: never part of a block
  use(0x6000, 2);
  use(0xFFF0, 0x10);
  EXPECT_EQ(allBlocks(), (std::vector<Block>{{0x24000 + 0x2000, 2}, {0xFFF0, 0x10}}));
}

TEST_F(UsedMemoryTest, AtMost512RunsAreKept) {
  selectMachine(2, kMachine128K);
  for (uint32_t i = 0; i < 600; ++i) use(0x10000 + 4 * i);
  const auto blocks = allBlocks();
  ASSERT_EQ(blocks.size(), 512u);
  EXPECT_EQ(blocks[511], (Block{0x10000 + 4 * 511, 1}));
}

TEST_F(UsedMemoryTest, PlantsIntoNowhereAreNotUsedBytes) {
  selectMachine(2, kMachine128K);
  use(0x0100);  // the 128K's ROM addresses land on the discard cell
  EXPECT_FALSE(BankHasUsedBytes(sharedImage(), 0x30000));
  EXPECT_TRUE(allBlocks().empty());
}

}  // namespace
}  // namespace tarn
