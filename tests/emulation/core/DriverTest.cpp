// The emulator driver: dispatch by machine list item, machine selection by
// keyword (kind, ROM pages, contention, panel) and the shared input ring.
#include <gtest/gtest.h>

#include "emulation/core/RomImages.h"

#include <fstream>
#include <iterator>

#include "emulation/core/DriverFixture.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

// Exercises the emulator driver in two ways: by selecting a machine directly with a keyword, and
// by setting the list item in the window's model and then calling the driver's reset, run, key and
// after-assembly entry points. The tests share the fixture's objects: the driver changes the
// memory cells, registers and input ring, while the window records layouts, events and messages
// for checking. Most tests first plant stale values that differ from the expected ones, so a pass
// shows that the driver wrote the state itself. The list item has to be set before a call that
// dispatches on it.
class Driver : public DriverTestBase {};

// Stream-buffer iterators take every byte as it is, where formatted reading would skip whitespace
// values such as 0x20 and 0x0A. A file that cannot be opened gives an empty vector, so callers
// check that it exists before indexing.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Driver, SelectionSetsKindAndPanelByKeyword) {
  struct Row {
    const char* keyword;
    uint8_t kind;
    EmulatorPanel panel;
  };
  const Row rows[] = {
      {"2", kMachinePlus2, EmulatorPanel::Spectrum},
      {"3", kMachinePlus3, EmulatorPanel::Spectrum},
      {"CPM", kMachineCPM, EmulatorPanel::Terminal},
      {"CP/M", kMachineCPM, EmulatorPanel::Terminal},
      {"NASCOM2", kMachineNascom2, EmulatorPanel::Nascom},
      {"OSTREL", kMachineOstrel, EmulatorPanel::Ostrel},
      {"MEMBERSHIPCARD", kMachineMembership, EmulatorPanel::Membership},
      {"128K", kMachine128K, EmulatorPanel::Spectrum},
      {"BATTLE", kMachineBattle, EmulatorPanel::Battle},
      {"NUBRIN", kMachineNubrin, EmulatorPanel::Nubrin},
      {"NEXT", kMachineNext, EmulatorPanel::Spectrum},
      {"MORVO", kMachineMorvo, EmulatorPanel::Morvo},
      {"48K", kMachine48K, EmulatorPanel::Spectrum},
      // Exact, case-sensitive, whole-string match; anything else is the 48K.
      {"cpm", kMachine48K, EmulatorPanel::Spectrum},
      {"NASCOM", kMachine48K, EmulatorPanel::Spectrum},
  };
  for (const Row& r : rows) {
    // Emptied for each row, so the size check below proves exactly one layout change per
    // selection.
    window.layouts.clear();
    emu.Emulator_SelectMachine(r.keyword);
    EXPECT_EQ(memory.MachineKind, r.kind) << r.keyword;
    ASSERT_EQ(window.layouts.size(), 1u) << r.keyword;
    EXPECT_EQ(window.layouts[0], r.panel) << r.keyword;
    // Checked on every row because the flag must also go off again: NEXT comes straight after
    // NUBRIN and expects false.
    EXPECT_EQ(window.nubrinUtils, std::string(r.keyword) == "NUBRIN") << r.keyword;
  }
}

TEST_F(Driver, HardwareKeywordOfEveryListItem) {
  // Both NASCOM items select kind 9; the CPC items select the 48K.
  const char* expected[kMachineCount] = {"48K", "48K",     "128K",    "128K",   "2",
                                         "CPM", "NASCOM2", "NASCOM2", "OSTREL", "MEMBERSHIPCARD",
                                         "48K", "48K",     "BATTLE",  "NUBRIN", "NEXT",
                                         "2",   "3",       "3",       "MORVO"};
  // The array is sized by kMachineCount, so a list item added without a keyword here leaves a null
  // entry, which fails against any real string.
  for (int i = 0; i < kMachineCount; ++i) EXPECT_STREQ(SelectHardwareKeyword(i), expected[i]) << i;
}

TEST_F(Driver, The48KRomIsCopiedMarkedAndUncontended) {
  const std::string roms = std::string(TARN_SHARED_DIR) + "/roms";
  if (!std::filesystem::exists(roms + "/48.rom")) GTEST_SKIP() << "no Spectrum ROMs";
  window.model().eRomFolder = roms;
  const std::vector<uint8_t> rom = readFile(roms + "/48.rom");
  // Planted so that the selection has to clear the mark; a cell that was already 0 would prove
  // nothing.
  memory.MemCells[0x1E0000].Contended = 1;
  emu.Emulator_SelectMachine("48K");
  // One flag gathers all 16384 cells, so a wrong ROM gives a single failure instead of thousands.
  bool same = true;
  for (uint32_t i = 0; i < 0x4000; ++i) {
    const TMemCell& c = memory.MemCells[0x1E0000 + i];
    same = same && c.Value == rom[i] && c.Value2 == rom[i] && c.ROM == 1 && c.Contended == 0;
  }
  EXPECT_TRUE(same);
  // These four cells are the edges of the contended 16K: 3FFF and 8000 lie just outside it, 4000
  // and 7FFF just inside.
  EXPECT_EQ(memory.MemCells[0x3FFF].Contended, 0);
  EXPECT_EQ(memory.MemCells[0x4000].Contended, 1);
  EXPECT_EQ(memory.MemCells[0x7FFF].Contended, 1);
  EXPECT_EQ(memory.MemCells[0x8000].Contended, 0);
  EXPECT_EQ(memory.PagingEnabled, 0);
  EXPECT_TRUE(window.messages().empty());

  // With the emulate directive's NOROM the bytes stay, the marks do not.
  for (uint32_t i = 0; i < 0x4000; ++i) memory.MemCells[0x1E0000 + i] = kBlankMemCell;
  // The first cell's 5A must survive and the second cell's value must stay 0, which shows that no
  // ROM bytes were copied. The second cell's stale contention shows that the marks are still
  // rewritten.
  memory.MemCells[0x1E0000].Value = 0x5A;
  memory.MemCells[0x1E0001].Contended = 1;
  emu.setNoROM(true);
  emu.Emulator_SelectMachine("48K");
  EXPECT_EQ(memory.MemCells[0x1E0000].Value, 0x5A);
  EXPECT_EQ(memory.MemCells[0x1E0001].Value, 0);
  EXPECT_EQ(memory.MemCells[0x1E0001].ROM, 1);
  EXPECT_EQ(memory.MemCells[0x1E0001].Contended, 0);
}

TEST_F(Driver, The128KSelectionContendsTheOddBanks) {
  window.model().combMachineType = 2;
  memory.ResetMemoryMap(window.model(), &window);
  // 2 is neither of the values expected below, so each checked cell must have been written by the
  // selection. The range covers eight banks of 16K.
  for (uint32_t i = 0; i < 0x20000; ++i) memory.MemCells[i].Contended = 2;
  emu.Emulator_SelectMachine("128K");
  // Banks sit at cells: 0 at C000, 1 at 0000, 5 at 4000, 7 at 14000.
  EXPECT_EQ(memory.MemCells[0xC000].Contended, 0);
  EXPECT_EQ(memory.MemCells[0x0000].Contended, 1);
  EXPECT_EQ(memory.MemCells[0x7FFF].Contended, 1);
  EXPECT_EQ(memory.MemCells[0x14000].Contended, 1);
  EXPECT_EQ(memory.MemCells[0x8000].Contended, 0);
  EXPECT_EQ(memory.PagingEnabled, 1);
  EXPECT_EQ(memory.MemCells[0x1E4000].ROM, 1);  // ROM 1 in page 121
}

TEST_F(Driver, AMissingSpectrumRomIsNamedOnceAndStandsInAsAHalt) {
  // Selected twice on purpose: the second selection meets the same missing file but must not add a
  // second message.
  emu.Emulator_SelectMachine("48K");
  emu.Emulator_SelectMachine("48K");
  const auto msgs = window.messages();
  ASSERT_EQ(msgs.size(), 1u);
  const std::string where = (scratch / "roms" / "48.rom").string();
  // Whether the free ROM can be read depends on the machine running the test, so the outcome
  // expected below is chosen here.
  const std::vector<uint8_t> free = ReadFreeSpectrumRom();
  if (!free.empty()) {
    // The free replacement ROM takes the missing 48K ROM's place.
    EXPECT_EQ(msgs[0], "No 48K ROM file \"" + where + "\": using the free ROM \"" +
                           std::string(kFreeSpectrumRomPath) + "\"");
    // Samples four offsets, 0000, 1111, 2222 and 3333; the next step, 4444, is past the 16K ROM.
    for (uint32_t i = 0; i < 0x4000; i += 0x1111)
      EXPECT_EQ(memory.MemCells[0x1E0000 + i].Value, free[i]);
    return;
  }
  EXPECT_EQ(msgs[0], "ROM image file \"48.rom\" is missing. It belongs at " + where);
  // With maskable interrupts disabled first, the HALT is not left at the next frame interrupt.
  EXPECT_EQ(memory.MemCells[0x1E0000].Value, 0xF3);  // DI
  EXPECT_EQ(memory.MemCells[0x1E0001].Value, 0x76);  // HALT
}

TEST_F(Driver, OnlyCpmAndNascomSelectionEmptyTheRing) {
  InputRing& ring = emu.State.SerialInputRing;
  for (const char* keyword : {"48K", "OSTREL", "MORVO", "BATTLE"}) {
    ring.put('x');
    // Taken after the put, so an unread byte is waiting and a selection that emptied the ring
    // would move an index.
    const uint32_t w = ring.WriteIndex, r = ring.ReadIndex;
    emu.Emulator_SelectMachine(keyword);
    EXPECT_EQ(ring.WriteIndex, w) << keyword;
    EXPECT_EQ(ring.ReadIndex, r) << keyword;
  }
  for (const char* keyword : {"CPM", "NASCOM2"}) {
    ring.put('x');
    // 0 differs from the idle value, so the check after the loop shows that the rows were
    // refilled. It sees the state left by NASCOM2, the last keyword.
    emu.State.NascomKeyRows[2] = 0;
    emu.Emulator_SelectMachine(keyword);
    EXPECT_EQ(ring.WriteIndex, 0u) << keyword;
    EXPECT_EQ(ring.ReadIndex, 0u) << keyword;
  }
  for (uint8_t row : emu.State.NascomKeyRows) EXPECT_EQ(row, kNascomNoKeys);
}

TEST_F(Driver, BeforeRunDropsTypedAheadInputOnEveryMachine) {
  // Items 0, 5 and 12 are the 48K, CP/M and Battle. Selecting the 48K or Battle leaves the ring
  // alone, so here the emptying must come from the before-run step.
  for (int item : {0, 5, 12}) {
    window.model().combMachineType = item;
    emu.State.SerialInputRing.put('a');
    emu.State.SerialInputRing.put('b');
    emu.Emulator_BeforeRun();
    EXPECT_FALSE(emu.State.SerialInputRing.holdsByte()) << item;
  }
}

TEST_F(Driver, PowerOnAndResetOfTheCpmItem) {
  regs.PC = 0x1234;
  regs.A = 0;
  memory.MemCells[0x8000].WrittenSinceReset = 1;
  memory.MemCells[0x8000].Executable = 0;
  emu.State.Counters.FrameCount = 9;
  emu.State.Counters.ProfileTotal = 99;
  powerOn(5);
  EXPECT_EQ(memory.MachineKind, kMachineCPM);
  EXPECT_EQ(regs.PC, 0);
  EXPECT_EQ(regs.A, 0xFF);
  EXPECT_EQ(emu.State.Counters.FrameCount, 0u);
  EXPECT_EQ(emu.State.Counters.ProfileTotal, 0u);
  EXPECT_EQ(memory.MemCells[0x8000].WrittenSinceReset, 0);
  EXPECT_EQ(memory.MemCells[0x8000].Executable, 1);
  EXPECT_EQ(memory.MemCells[0x8000].LastWriter, kNoAccessor);
  // The monitor stand-in sits at 0: LD HL,msg.
  EXPECT_EQ(peek(0), 0x21);

  emu.State.Counters.FrameTStates = 500;
  // Drops what power-on recorded, so the events found below come from this reset.
  window.events.clear();
  emu.Emulator_Reset(true);
  EXPECT_EQ(emu.State.Counters.FrameTStates, 0u);
  EXPECT_TRUE(window.saw("ShowAYRegisters 0"));
  EXPECT_TRUE(window.saw("ClearEmulatorMessages"));
  // Made nonzero again, because the reset has just cleared it and the after-assembly call must do
  // so on its own.
  emu.State.Counters.FrameTStates = 77;
  emu.Emulator_AfterAssembly();
  EXPECT_EQ(emu.State.Counters.FrameTStates, 0u);
}

TEST_F(Driver, BothNascomItemsResetToKindNine) {
  for (int item : {6, 7}) {
    // Power-on must replace this kind, not keep it as an equivalent NASCOM.
    memory.MachineKind = kMachineNascom2Chess;
    powerOn(item);
    EXPECT_EQ(memory.MachineKind, kMachineNascom2) << item;
  }
}

TEST_F(Driver, CpcItemsOnlyResetTheMemoryMap) {
  window.model().combMachineType = 10;
  // A filler that no flat map would hold in entry 7, so the 0 below shows that the table was
  // rebuilt.
  memory.PageTable.fill(0x1234);
  regs.PC = 0x4321;
  emu.Emulator_ColdReset();
  EXPECT_EQ(memory.PageTable[7], 0u);  // the flat map of the CPC
  EXPECT_EQ(regs.PC, 0x4321);
  // Set so that the execute call has a running processor to act on; the unchanged PC, T-states and
  // Running flag then show that it returned without doing anything.
  regs.Z80_SetRunning();
  emu.Emulator_Reset(false);
  emu.Emulator_Execute(1000, 0, false);
  emu.Emulator_AfterAssembly();
  emu.Emulator_KeyPress('a');
  EXPECT_EQ(regs.PC, 0x4321);
  EXPECT_EQ(regs.TotalTStates, 0u);
  EXPECT_TRUE(regs.Running);
  EXPECT_FALSE(emu.State.SerialInputRing.holdsByte());
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(Driver, AMachineNotBuiltSaysSoAndDoesNotRun) {
  window.model().combMachineType = 12;  // Battle
  regs.Z80_SetRunning();
  emu.Emulator_Execute(70000, 0, false);
  // Unlike the CPC items, which leave Running set, a machine that is not built stops the processor
  // and reports why.
  EXPECT_FALSE(regs.Running);
  ASSERT_EQ(window.messages().size(), 1u);
  EXPECT_EQ(window.messages()[0], "The Battle machine is not available yet");
}

TEST_F(Driver, TypedKeysReachOnlyTheCpmConsole) {
  powerOn(5);
  emu.Emulator_KeyPress('q');
  EXPECT_EQ(ringText(), "q");
  // Selecting the NASCOM empties the ring, so a byte found at the end could come only from the two
  // key calls below.
  powerOn(6);
  emu.Emulator_KeyPress('q');
  // Called on the console object directly, bypassing the driver's dispatch, so the key must be
  // turned away there as well.
  emu.Cpm.CPM_KeyDown(33);  // Page Up
  EXPECT_FALSE(emu.State.SerialInputRing.holdsByte());
}

}  // namespace
}  // namespace tarn
