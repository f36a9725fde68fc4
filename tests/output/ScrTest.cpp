// Spectrum screen files: exactly the 6,912 bytes from 0x4000 through the
// assembler's mapping, saved and loaded without touching anything else of
// the cells.
#include "output/ScrFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/WriterTestSupport.h"
#include "platform/TestBitmaps.h"

namespace tarn {
namespace {

class RedrawCountingWindow : public RecordingWindow {
 public:
  void UpdateSpectrumScreenPrimitive() override { ++redraws; }
  int redraws = 0;
};

class ScrTest : public WriterFixture {
 protected:
  void selectMachine(int listIndex, uint8_t kind) {
    window.model().combMachineType = listIndex;
    sharedImage().ResetMemoryMap(window.model(), &window);
    sharedImage().MachineKind = kind;
  }
  TMemCell& cellAt(uint32_t address) {
    return sharedImage().MemCells[sharedImage().MapAddressToCell(address)];
  }
  bool save(const std::string& name) {
    OutputContext ctx(*assembly);
    return SaveScreenFile(ctx, path(name));
  }
  bool load(const std::string& name) { return LoadScreenFile(sharedImage(), redraw, path(name)); }

  RedrawCountingWindow redraw;
};

TEST_F(ScrTest, SavingAndLoadingKeepsTheScreenAndTouchesNothingElse) {
  selectMachine(2, kMachine128K);
  // On the 128K the screen at 0x4000 is bank 5, which the banked addresses
  // reach at 0x24000: the file holds those bytes whatever is paged in.
  const auto screen = plant(0x24000, kScreenFileSize, pattern);
  plant(0x5B00, {0xEE});
  ASSERT_TRUE(save("sub/screen.scr"));  // the missing folder is created
  EXPECT_EQ(fileBytes("sub/screen.scr"), screen);

  for (uint32_t i = 0; i < kScreenFileSize; ++i) cellAt(0x4000 + i).Value = 0;
  cellAt(0x4100).SourceLine = 77;
  cellAt(0x4100).BreakpointByte = 3;
  ASSERT_TRUE(load("sub/screen.scr"));
  EXPECT_EQ(bytes(0x4000, kScreenFileSize), screen);
  EXPECT_EQ(cellAt(0x4100).SourceLine, 77u);
  EXPECT_EQ(cellAt(0x4100).BreakpointByte, 3);
  EXPECT_EQ(cellAt(0x5B00).Value, 0xEE);
  EXPECT_EQ(redraw.redraws, 1);
}

TEST_F(ScrTest, ASavedFileIsAlways6912Bytes) {
  for (auto [item, kind] :
       {std::pair{0, kMachine48K}, {2, kMachine128K}, {14, kMachineNext}, {5, kMachineCPM}}) {
    selectMachine(item, kind);
    ASSERT_TRUE(save("s.scr"));
    EXPECT_EQ(fileBytes("s.scr").size(), kScreenFileSize) << "machine item " << item;
  }
}

TEST_F(ScrTest, LoadingUsesTheFirst6912BytesAndAShortFileOnlyWhatItHas) {
  selectMachine(0, kMachine48K);
  std::vector<uint8_t> longFile(7200);
  for (std::size_t i = 0; i < longFile.size(); ++i) longFile[i] = static_cast<uint8_t>(i * 3 + 1);
  ASSERT_TRUE(testing::writeBytes(path("long.scr"), longFile));
  plant(0x5B00, {0x55});
  ASSERT_TRUE(load("long.scr"));
  EXPECT_EQ(bytes(0x4000, kScreenFileSize),
            std::vector<uint8_t>(longFile.begin(), longFile.begin() + kScreenFileSize));
  EXPECT_EQ(cellAt(0x5B00).Value, 0x55);

  // A short file replaces the bytes it has; the rest of the screen stays.
  ASSERT_TRUE(testing::writeBytes(path("short.scr"), {9, 8, 7}));
  ASSERT_TRUE(load("short.scr"));
  EXPECT_EQ(bytes(0x4000, 4), (std::vector<uint8_t>{9, 8, 7, longFile[3]}));
  EXPECT_EQ(bytes(0x5AFF, 1)[0], longFile[kScreenFileSize - 1]);
}

TEST_F(ScrTest, AMissingFileChangesNothingAndAnUnwritableOneIsReported) {
  selectMachine(0, kMachine48K);
  plant(0x4000, {0x42});
  EXPECT_FALSE(load("missing.scr"));
  EXPECT_EQ(cellAt(0x4000).Value, 0x42);
  EXPECT_EQ(redraw.redraws, 0);

  // A folder of that name stands where the file should go.
  std::filesystem::create_directories(path("taken.scr"));
  EXPECT_FALSE(save("taken.scr"));
  EXPECT_TRUE(logHas("taken.scr"));
}

}  // namespace
}  // namespace tarn
