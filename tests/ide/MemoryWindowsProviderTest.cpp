// The main window's provider of memory-window bytes: ages scaled by the
// phosphor persistence, raw cell indices up to the end of the RAM and ROM
// cells, and a new look-up through the paging at every 4 KB.
#include <gtest/gtest.h>

#include "ide/MemoryWindows.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

using Data = QelHexPanelModel::Data;

TEST(MemoryWindowsProvider, AgesFollowThePersistenceAndRawAddressesEndAtTheImage) {
  MemoryImage mem;
  TMemCell* cells = mem.MemCells.get();
  uint64_t now = 1'000'000;
  int persistence = 2048;
  MemorySource src{&mem, &now, false, &persistence};
  struct Case {
    int persistence;
    uint64_t writtenBefore;
    uint8_t age;
  } cases[] = {
      {2048, 0, 0},
      {2048, 32767, 0},
      {2048, 32768, 1},
      {2048, 255 * 32768, 255},
      {2048, 254 * 32768, 254},
      {1, 16 * 10, 10},
      {1, 16 * 256, 255},
      {0, 16 * 3, 3},  // never below 1
  };
  for (const Case& c : cases) {
    persistence = c.persistence;
    cells[0x8000].LastWriteTime = now - c.writtenBefore;
    Data out[1];
    WindowMemoryDataProvider(src, 0x8000, 1, out);
    EXPECT_EQ(out[0].Age, c.age) << c.persistence << " " << c.writtenBefore;
  }

  src.bRawVirtualAddresses = true;
  cells[0].Value = 0x5A;
  cells[0x236FFF].Value = 0x77;
  Data out[2];
  WindowMemoryDataProvider(src, 0x236FFF, 2, out);
  EXPECT_EQ(out[0].Raw, 0x77);
  WindowMemoryDataProvider(src, 0x237000, 1, out);
  EXPECT_EQ(out[0].Raw, 0x5A);
  // A run over the end of the image stays inside it.
  std::vector<Data> many(0x20000);
  WindowMemoryDataProvider(src, 0x230000, static_cast<uint32_t>(many.size()), many.data());
}

TEST(MemoryWindowsProvider, EveryFourKilobytesTheAddressIsPlacedAgain) {
  MemoryImage mem;
  uint64_t now = 0;
  MemorySource src{&mem, &now, false, nullptr};
  // 4 KB paging with 0x9000..0x9FFF from elsewhere: the byte after 0x8FFF
  // comes from the cell the paging gives 0x9000, not from the next cell.
  mem.Paging4K = 1;
  for (uint32_t i = 0; i < 16; ++i) mem.PageTable4K[i] = i * 0x1000;
  mem.PageTable4K[9] = 0x50000;
  mem.MemCells[0x8FFF].Value = 0x8F;
  mem.MemCells[0x9000].Value = 0x11;
  mem.MemCells[0x50000].Value = 0x90;
  Data out[2];
  WindowMemoryDataProvider(src, 0x8FFF, 2, out);
  EXPECT_EQ(out[0].Raw, 0x8F);
  EXPECT_EQ(out[1].Raw, 0x90);
}

}  // namespace
}  // namespace tarn
