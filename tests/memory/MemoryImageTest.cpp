/*
 * Checks how addresses turn into cells of one large memory image under each machine's layout, and
 * what planting, blanking, labelling and summing do with those cells. A test selects a list item,
 * which sets the machine kind and lays out the paging tables, and may then change banks, MMU slots
 * or the kind by hand and map again. The assembler's view (MapAddressToCell) and the running
 * processor's view (Z80AddressToCell) are tested apart, because they disagree, for example over
 * the 128K ROM. Addresses that a layout leaves without memory are expected at DiscardCell.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "memory/DriverServices.h"
#include "memory/ErrorSink.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {
namespace {

// No list item has this index, so select() falls back to the 48K kind for it.
constexpr int kNoItem = -1;

// Copies, not references: the yes/no marks are bits.
auto fields(const TMemCell& c) {
  return std::make_tuple(c.Value, c.Executable, c.Readable, c.Writable, c.ROM, c.BreakpointByte,
                         c.Contended, c.Profile, c.WrittenSinceReset, c.ReadSinceReset,
                         c.LastReader, c.LastWriter, c.LastFetchFrameT, c.LastWriteTime,
                         c.ProfileTStates, c.SourceFile, c.SourceLine, c.Value2, c.Used,
                         c.DisasmSymbol, c.DisasmMark, c.DisasmReferenced);
}
// A field missing from fields() is not compared, so a field added to TMemCell has to be added
// there too or the blanking tests will not notice it.
bool isBlank(const TMemCell& c) {
  return fields(c) == fields(kBlankMemCell);
}

// Keeps the codes in the order they come, so a test can tell no report from one or several.
class RecordingErrors : public ErrorSink {
 public:
  void ReportError(int Code) override { codes.push_back(Code); }
  std::vector<int> codes;
};

// Cold resets are counted because blanking the cells must cause exactly one; the other calls do
// nothing.
class FakeDriver : public EmulatorDriver {
 public:
  void Emulator_ColdReset() override { ++coldResets; }
  void Emulator_Reset(bool) override {}
  void Emulator_Execute(uint32_t, uint32_t, bool) override {}
  void Emulator_AfterAssembly() override {}
  void Emulator_KeyPress(char) override {}
  void Emulator_BeforeRun() override {}
  void Emulator_SelectMachine(const std::string&) override {}
  int coldResets = 0;
};

// Supplies its own model and source table and notes each display mode asked for; the other calls
// have no effect.
class FakeWindow : public WindowServices {
 public:
  WindowModel& model() override { return model_; }
  SourceTable& sources() override { return sources_; }
  std::string AddSourceFile(const std::string&, bool) override { return {}; }
  void AddTorvexError(int, int, char, const std::string&) override {}
  void EmulatorStop() override {}
  void EmulationMsg(const std::string&) override {}
  void ShowMessage(const std::string&) override {}
  void Homebrew_VDU_Setup(int Mode) override { vduModes.push_back(Mode); }
  std::vector<int> vduModes;

 private:
  WindowModel model_;
  SourceTable sources_;
};

// One image for the whole suite (it is some 130 MB); each case blanks it and
// clears the paging state that a layout does not set.
class MemoryImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage; }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }
  void SetUp() override {
    // The true asks for real blanking, as in the output pass; with a null driver no machine is
    // reset.
    image_->ResetMemoryCells(true, nullptr);
    image_->NextMapActive = 0;
    image_->MorvoBootMode = 0;
    select(kNoItem);
  }
  // Selects a list item the way machine selection does: the kind follows the
  // item, then the item's default layout.
  void select(int listIndex) {
    model.combMachineType = listIndex;
    const int kind = MachineKindFromListIndex(listIndex);
    // The kind is set before the layout is made, because the layout depends on it as well as on
    // the item. A kind of -1 would turn into 255 in the byte field, hence the fallback.
    image().MachineKind = static_cast<uint8_t>(kind < 0 ? kMachine48K : kind);
    image().ResetMemoryMap(model, nullptr);
  }
  static MemoryImage& image() { return *image_; }

  WindowModel model;

 private:
  static MemoryImage* image_;
};
MemoryImage* MemoryImageTest::image_ = nullptr;

// These are positions in the machine list, not machine kinds; select() translates them.
constexpr int k48K = 0, k128K = 2, kCPM = 5, kOstrel = 8, kNubrin = 13, kNext = 14, kPlus3 = 16,
              kMorvo = 18;

TEST_F(MemoryImageTest, AssemblerAddressesReachTheirCells) {
  // In the 128K view a bank's address is 0x10000 + bank * 0x4000, but its cells lie elsewhere:
  // 0x2FFFF is the last byte of bank 7, whose cells start at 0x14000, which gives 0x17FFF.
  const struct {
    int item;
    uint32_t address, cell;
  } cases[] = {
      // 48K: the ROM is plantable; bits above 15 are ignored.
      {k48K, 0x0000, 0x1E0000},
      {k48K, 0x3FFF, 0x1E3FFF},
      {k48K, 0x4000, 0x4000},
      {k48K, 0xFFFF, 0xFFFF},
      {k48K, 0x14000, 0x4000},
      // 128K family: no ROM; bank 5 in both views; bits above 17 ignored.
      {k128K, 0x0000, DiscardCell},
      {k128K, 0x3FFF, DiscardCell},
      {k128K, 0x4123, 0x4123},
      {k128K, 0x10000 + 5 * 0x4000 + 0x123, 0x4123},
      {k128K, 0x10000, 0xC000},
      {k128K, 0x2FFFF, 0x17FFF},
      {k128K, 0x30000, DiscardCell},
      {k128K, 0x40000, DiscardCell},
      {k128K, 0x44123, 0x4123},
      {kPlus3, 0x10000 + 3 * 0x4000, 0x10000},
      // Next: 8 KB pages above 0x40000, ROMs at their own cells; the pages
      // that would reach the ROM cells lie above all ROM images.
      {kNext, 0x40000 + 10 * 0x2000, 0x54000},
      {kNext, 0x4000, 0x54000},
      {kNext, 0xC000, 0x40000},
      {kNext, 0x0000, DiscardCell},
      {kNext, 0x10000, DiscardCell},
      {kNext, 0x3FFFF, DiscardCell},
      {kNext, 0x1E0123, 0x1E0123},
      {kNext, 0x1EFFFF, 0x1EFFFF},
      {kNext, 0x1F0000, 0x210000},
      {kNext, 0x1FFFFF, 0x21FFFF},
      {kNext, 0x200000, DiscardCell},
      // Flat machines: address = cell, up to the discard cell.
      {kCPM, 0x123456, 0x123456},
      {kCPM, 0x239000, DiscardCell},
      {kCPM, 0x239001, DiscardCell},
      {kCPM, 0xFFFFFFFF, DiscardCell},
      {kNubrin, 0xFFFFF, 0xFFFFF},
  };
  for (const auto& c : cases) {
    select(c.item);
    EXPECT_EQ(image().MapAddressToCell(c.address), c.cell)
        << "item " << c.item << " address " << std::hex << c.address;
  }
}

TEST_F(MemoryImageTest, NextMapSlotsOverrideTheDefaultView) {
  select(kNext);
  // Each of the eight slots covers 8 KB. Page 20 starts at 0x40000 + 20 * 0x2000 = 0x68000 and
  // page 21 at 0x6A000, so address 0x3FFF, the end of slot 1, must reach 0x6BFFF. The last slot
  // points past the image on purpose.
  image().NextMapSlots = {image().NextPageToCell(20, nullptr),
                          image().NextPageToCell(21, nullptr),
                          0,
                          0,
                          0,
                          0,
                          0,
                          0xFFFFF000};
  image().NextMapActive = 1;
  EXPECT_EQ(image().MapAddressToCell(0x0010), 0x68010u);
  EXPECT_EQ(image().MapAddressToCell(0x3FFF), 0x6BFFFu);
  EXPECT_EQ(image().MapAddressToCell(0xE000), DiscardCell);  // slot outside the image
  EXPECT_EQ(image().MapAddressToCell(0x54000), 0x54000u);    // page addresses unaffected
  // The slots keep their contents; clearing the switch alone brings the default view back.
  image().NextMapActive = 0;
  EXPECT_EQ(image().MapAddressToCell(0x0010), DiscardCell);
}

TEST_F(MemoryImageTest, WriteMemoryCellPlantsOneByte) {
  select(k48K);
  const SourcePos pos{3, 42};
  // The arguments after the value set Executable, Writable and Profile, in that order. Readable is
  // not passed and must still be 1, and a cell of the ROM takes the byte although it is marked as
  // not writable.
  EXPECT_EQ(image().WriteMemoryCell(0x0005, 0xAB, false, 0, 1, pos), 0x1E0005u);
  const TMemCell& rom = image().MemCells[0x1E0005];
  EXPECT_EQ(rom.Value, 0xAB);
  EXPECT_EQ(rom.Used, 1);
  EXPECT_EQ(rom.Executable, 0);
  EXPECT_EQ(rom.Writable, 0);
  EXPECT_EQ(rom.Readable, 1);
  EXPECT_EQ(rom.Profile, 1);
  EXPECT_EQ(rom.SourceFile, 3);
  EXPECT_EQ(rom.SourceLine, 42u);

  select(k128K);
  // The assembler sees no ROM on a 128K, so the byte goes to the discard cell and the ROM byte
  // planted under the 48K stays AB.
  EXPECT_EQ(image().WriteMemoryCell(0x0005, 0xCD, true, 1, 0, pos), DiscardCell);
  EXPECT_EQ(image().MemCells[0x1E0005].Value, 0xAB);

  select(kCPM);
  // This is the image's last address. It lies above DiscardCell, so on a flat machine it is sent
  // there.
  EXPECT_EQ(image().WriteMemoryCell(0x23CFFF, 0x11, true, 1, 0, pos), DiscardCell);
  EXPECT_EQ(image().MemCells[DiscardCell].Value, 0x11);
  // Past the image nothing is written, not even the discard cell.
  EXPECT_EQ(image().WriteMemoryCell(0x23D000, 0x22, true, 1, 0, pos), 0x23D000u);
  EXPECT_EQ(image().WriteMemoryCell(0xFFFFFFFF, 0x22, true, 1, 0, pos), 0xFFFFFFFFu);
  EXPECT_EQ(image().MemCells[DiscardCell].Value, 0x11);
}

// WriteMemoryCell remembers the block it mapped last: a change of a bank's
// cells, of a Next MMU slot or its switch, or of the machine, made straight
// into the image between two bytes of one block, must reach the next byte.
TEST_F(MemoryImageTest, WriteMemoryCellFollowsMappingChangesInsideABlock) {
  MemoryImage& m = image();
  const SourcePos pos{2, 7};
  // Writes the low byte of the address, then checks that the returned cell, the mapping and the
  // stored value agree. Neighbouring addresses give different values, so a byte that went to the
  // old cell shows up.
  const auto plant = [&m, &pos](uint32_t a, uint32_t cell) {
    EXPECT_EQ(m.WriteMemoryCell(a, static_cast<uint8_t>(a), true, 0, 0, pos), cell);
    EXPECT_EQ(m.MapAddressToCell(a), cell);
    EXPECT_EQ(m.MemCells[cell].Value, static_cast<uint8_t>(a));
  };
  select(k48K);
  plant(0x8010, 0x8010);
  // Entry 4 holds the base of 0x8000 to 0x9FFF on the 48K, so address 0x8011 moves to 0x30000 +
  // 0x11.
  m.BankBase[4] = 0x30000;
  plant(0x8011, 0x30011);
  // A block without memory falls on the discard cell as a whole: 0x8012 gives DiscardCell, not
  // DiscardCell + 0x12.
  m.BankBase[4] = DiscardCell;
  plant(0x8012, DiscardCell);

  select(k128K);
  plant(0xC010, 0xC010);  // bank 0 in the default view
  // On the 128K the entries go by bank and not by address, so entry 0 is the start of bank 0, seen
  // here at 0xC000.
  m.BankBase[0] = 0x2E000;
  plant(0xC011, 0x2E011);

  select(kNext);
  plant(0x0010, DiscardCell);
  m.NextMapSlots[0] = m.NextPageToCell(20, nullptr);
  m.NextMapActive = 1;
  plant(0x0011, 0x68011);
  // The switch stays on while the slot changes, so comparing the switch alone would miss this.
  m.NextMapSlots[0] = m.NextPageToCell(21, nullptr);
  plant(0x0012, 0x6A012);
  m.NextMapActive = 0;
  plant(0x0013, DiscardCell);

  // The same block under another machine, with no layout made for it.
  select(k48K);
  plant(0x0014, 0x1E0014);
  // Changing the kind alone must already change the mapping: the same low address is ROM on the
  // 48K, nothing on the 128K and an equal cell number on CP/M.
  m.MachineKind = kMachine128K;
  plant(0x0015, DiscardCell);
  m.MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(kCPM));
  plant(0x0016, 0x0016);
}

// A run maps each 8 KB block once: it must plant exactly what one call per
// byte would, across ROM, unmapped slots, the discard cell, the image's end
// and the wrap of 32-bit addresses.
TEST_F(MemoryImageTest, WriteMemoryCellsPlantsWhatOneCallPerBytePlants) {
  // The ranges are picked for their crossings. From 0xBFF0 on the 128K, 0x8020 bytes pass through
  // bank 0 twice, at 0xC000 and again at 0x10000, so the second pass overwrites the first. On the
  // 48K a run past 0xFFFF comes back to the ROM at 0.
  const struct {
    int item;
    uint32_t address, count;
  } cases[] = {
      {k48K, 0x3FF0, 0x30},    {k48K, 0xFFF0, 0x30},     {k48K, 0x5000, 0x5000},
      {k128K, 0x3FF0, 0x20},   {k128K, 0x2FFF0, 0x20},   {k128K, 0xBFF0, 0x8020},
      {kNext, 0x1FFFF0, 0x20}, {kNext, 0x3FF0, 0x20},    {kNext, 0x21BFF0, 0x4020},
      {kCPM, 0x238FF0, 0x20},  {kCPM, 0x23CFF0, 0x2020}, {kCPM, 0xFFFFFFF0, 0x20},
  };
  const SourcePos pos{1, 9};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " at " << std::hex << c.address);
    // SetUp runs once for the test, not for each case, so bytes planted by the case before must be
    // cleared here or they would count as wrong.
    image().ResetMemoryCells(true, nullptr);
    select(c.item);
    std::vector<uint8_t> values(c.count);
    for (uint32_t i = 0; i < c.count; ++i) values[i] = static_cast<uint8_t>(i * 7 + 1);
    image().WriteMemoryCells(c.address, values.data(), c.count, true, 0, 1, pos);
    // The last byte to reach a cell is the one it keeps.
    std::vector<int32_t> last(kMemCellCount, -1);
    // Builds the expected result one address at a time: for each cell, the index of the last byte
    // that reaches it, or -1 if none does.
    for (uint32_t i = 0; i < c.count; ++i) {
      // The sum wraps at 32 bits, so a run from 0xFFFFFFF0 reaches address 0 with its 17th byte.
      const uint32_t a = c.address + i;
      // Addresses from kMemCellCount up are left out, since planting there writes nothing.
      if (a < kMemCellCount) last[image().MapAddressToCell(a)] = static_cast<int32_t>(i);
    }
    uint32_t wrong = 0;
    for (uint32_t cell = 0; cell < kMemCellCount; ++cell) {
      const TMemCell& m = image().MemCells[cell];
      const int32_t i = last[cell];
      // Cells that no byte reached must still be blank, so a stray write anywhere in the image is
      // caught too.
      const bool ok = i < 0 ? isBlank(m)
                            : m.Used == 1 && m.Value == values[static_cast<uint32_t>(i)] &&
                                  m.Executable == 1 && m.Writable == 0 && m.Readable == 1 &&
                                  m.Profile == 1 && m.SourceFile == 1 && m.SourceLine == 9u;
      // Three cells are named and the rest just counted, so that a block gone wrong does not flood
      // the output.
      if (!ok && wrong++ < 3) ADD_FAILURE() << "cell " << std::hex << cell;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// The remembered block's cells are handed out only while they are what the
// mapping gives: for a run wholly inside the block, under the mapping that
// made it, into cells none of which is clamped onto the discard cell.
TEST_F(MemoryImageTest, RememberedCellsAreTheMappingsOwnOrNone) {
  MemoryImage& m = image();
  const SourcePos pos{0, 1};
  // The block of 0x8000 ends at 0x9FFF: four bytes from 0x9FFC just fit, and four from 0x9FFD go
  // one too far.
  const struct {
    const char* name;
    int item;
    uint32_t planted;  // the byte whose block is remembered
    std::function<void()> change;
    uint32_t address, count;
    bool given;
  } cases[] = {
      {"inside the block", k48K, 0x8000, [] {}, 0x8010, 4, true},
      {"up to the block's end", k48K, 0x8000, [] {}, 0x9FFC, 4, true},
      {"past the block's end", k48K, 0x8000, [] {}, 0x9FFD, 4, false},
      {"another block", k48K, 0x8000, [] {}, 0xA000, 1, false},
      {"the bank moved", k48K, 0x8000, [&m] { m.BankBase[4] = 0x30000; }, 0x8010, 2, false},
      {"the machine changed", k48K, 0x8000, [&m] { m.MachineKind = kMachine128K; }, 0x8010, 2,
       false},
      {"the MMU switched on", kNext, 0x8000,
       [&m] {
         // Slot 4 is the one that covers 0x8000, so the remembered block is affected when the
         // switch goes on.
         m.NextMapSlots[4] = m.NextPageToCell(40, nullptr);
         m.NextMapActive = 1;
       },
       0x8010, 2, false},
      {"a block of the discard cell", k128K, 0x0000, [] {}, 0x0010, 1, false},
      {"a bank unmapped", k48K, 0x8000,
       [&m] {
         // Writing again after the bank is taken away makes the block remembered under the present
         // mapping, so a refusal cannot come from a stale mapping but has to come from the discard
         // cell.
         m.BankBase[4] = DiscardCell;
         m.WriteMemoryCell(0x8000, 0, true, 0, 0, SourcePos{});
       },
       0x8010, 1, false},
      {"the image's last block", kCPM, kMemCellCount - 0x10, [] {}, kMemCellCount - 8, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Making a layout does not turn the MMU off, so the case that switches it on would otherwise
    // affect the ones after it. A moved bank needs no such step, as select() lays the banks out
    // anew.
    m.NextMapActive = 0;
    select(c.item);
    // Planting comes before the change, so the block is remembered under the old mapping.
    m.WriteMemoryCell(c.planted, 0x55, true, 0, 0, pos);
    c.change();
    TMemCell* cells = m.RememberedCells(c.address, c.count);
    ASSERT_EQ(cells != nullptr, c.given);
    if (!cells) continue;
    // The pointer is compared byte by byte with the mapping, as a caller may use the whole run
    // through it.
    for (uint32_t k = 0; k < c.count; ++k)
      EXPECT_EQ(cells + k, &m.MemCells[m.MapAddressToCell(c.address + k)]) << "byte " << k;
  }
}

TEST_F(MemoryImageTest, PlantPositionPrefersMacroThenAliasThenStatement) {
  const SourcePos statement{2, 7}, alias{0, 20}, macro{0, 10};
  const struct {
    const SourcePos* alias;
    const SourcePos* macro;
    SourcePos expected;
  } cases[] = {
      {nullptr, nullptr, statement},
      {&alias, nullptr, alias},
      {nullptr, &macro, macro},
      {&alias, &macro, macro},
  };
  for (const auto& c : cases) {
    // A null pointer means that there is no such position and the next choice is taken; the
    // statement, passed by value, is there as the last resort.
    const SourcePos got = ResolvePlantPosition(statement, c.alias, c.macro);
    EXPECT_EQ(got.SourceFile, c.expected.SourceFile);
    EXPECT_EQ(got.SourceLine, c.expected.SourceLine);
  }
}

TEST_F(MemoryImageTest, Z80AddressesFollowTheLivePaging) {
  // The processor sees the ROM where the assembler does not: address 0x2000 on the 128K reads cell
  // 0x1E2000 here but maps to DiscardCell for planting. Bits above 15 are dropped.
  const struct {
    int item;
    uint32_t address, cell;
  } cases[] = {
      {k48K, 0x0000, 0x1E0000},  {k48K, 0x3FFF, 0x1E3FFF},  {k48K, 0x4000, 0x4000},
      {k48K, 0x1FFFF, 0xFFFF},   {k128K, 0x2000, 0x1E2000}, {k128K, 0xC000, 0xC000},
      {k128K, 0xFFFF, 0xFFFF},   {kNext, 0x4000, 0x54000},  {kNext, 0xC000, 0x40000},
      {kNubrin, 0x1234, 0x1234}, {kMorvo, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : cases) {
    select(c.item);
    EXPECT_EQ(image().Z80AddressToCell(c.address), c.cell)
        << "item " << c.item << " address " << std::hex << c.address;
  }

  select(kMorvo);
  // Entry 1 covers 0x1000 to 0x1FFF, so 0x1234 becomes 0x80000 + 0x234.
  image().PageTable4K[1] = 0x80000;
  EXPECT_EQ(image().Z80AddressToCell(0x1234), 0x80234u);
  // Boot mode goes before the page table: the entry set above no longer counts, and 0x1234 and
  // 0xD234 share one cell.
  image().MorvoBootMode = 1;
  EXPECT_EQ(image().Z80AddressToCell(0x1234), 0x1F5234u);
  EXPECT_EQ(image().Z80AddressToCell(0xD234), 0x1F5234u);

  select(k128K);
  // Entry 7 covers the 8 KB from 0xE000.
  image().PageTable[7] = DiscardCell;
  EXPECT_EQ(image().Z80AddressToCell(0xE000), DiscardCell);
}

TEST_F(MemoryImageTest, LayoutsLabelTheByteColumnAndSizeTheViews) {
  // The column is looked up by cell, not by address. On the 128K, cell 0x17FFF is offset 3FFF of
  // bank 7. On the Next, 0x55FFF is 0x15FFF past the first page, which makes page 0A, offset 1FFF;
  // cells outside the pages show their plain number.
  const struct {
    int item;
    int rows;
    std::vector<std::pair<uint32_t, const char*>> column;
  } cases[] = {
      {k128K,
       0x3000,
       {{0x14000, "07:0000"},
        {0x17FFF, "07:3FFF"},
        {0x0000, "01:0000"},
        {0xC000, "00:0000"},
        {0x1C000, "06:0000"},
        {0x4123, " 4123"},
        {0x8000, " 8000"},
        {0x20000, "020000"}}},
      {kPlus3, 0x3000, {{0x10000, "03:0000"}}},
      {kCPM, 0x1000, {{0x1234, " 1234"}, {0xE000, " E000"}, {0x10000, "010000"}}},
      {kOstrel, 0x1000, {{0xFFFF, " FFFF"}}},
      {k48K, 0x1000, {{0xFFFF, " FFFF"}, {0x1E0000, "1E0000"}}},
      {kNoItem, 0x1000, {{0x1234, " 1234"}}},
      {kNext,
       0x20000,
       {{0x54000, "0A.0000"},
        {0x55FFF, "0A.1FFF"},
        {0x40000, "00.0000"},
        {0x1DE000, "CF.0000"},
        {0x21E000, "DF.0000"},
        {0x1E0000, "1E0000"},
        {0x4000, "004000"},
        {DiscardCell, "239000"},
        {0x23CFFF, "23CFFF"}}},
      {kNubrin, 0x10000, {{0x1234, "001234"}}},
      {kMorvo, 0x10000, {{0x4000, "004000"}}},
  };
  for (const auto& c : cases) {
    select(c.item);
    EXPECT_EQ(model.sbCodeWindowLHS_Max, c.rows) << c.item;
    EXPECT_EQ(model.sbCodeWindowRHS_Max, c.rows) << c.item;
    for (const auto& [cell, text] : c.column)
      EXPECT_EQ(image().byteColumnAddress(cell), text) << "item " << c.item;
  }
}

TEST_F(MemoryImageTest, LayoutsSetPagingRegistersAndBankAddresses) {
  // The Nubrin comes first so that Paging4K is 1 and the 128K layout has something to clear.
  select(kNubrin);
  EXPECT_EQ(image().Paging4K, 1);
  select(k128K);
  EXPECT_EQ(image().Paging4K, 0);
  EXPECT_EQ(image().PagingEnabled, 1);
  // This is the address of the bank as the assembler sees it, 0x10000 + 5 * 0x4000, not its cell,
  // which is 0x4000.
  EXPECT_EQ(image().BankBase16K[5], 0x24000u);
  // Eight banks of two 8 KB halves fill entries 0 to 15, so 16 is the first without memory.
  EXPECT_EQ(image().BankBase[16], DiscardCell);

  // The +2/+3 special paging registers are reset by their own items only.
  image().SpecialPagingMode = 1;
  image().SpecialPagingConfig = 3;
  image().RomSelect = 2;
  image().TopRamBank = 7;
  select(k128K);
  EXPECT_EQ(image().TopRamBank, 7u);
  select(kPlus3);
  EXPECT_EQ(std::tie(image().SpecialPagingMode, image().SpecialPagingConfig, image().RomSelect,
                     image().TopRamBank),
            std::make_tuple(uint8_t{0}, 0u, 0u, 0u));

  select(kNext);
  EXPECT_EQ(image().BankBase16K[5], 0x54000u);
  // Page 207 ends right below the ROM cells at 0x1E0000, so page 208 carries on above the ROM
  // images at 0x200000. Page 223 is the last: 0x200000 + 15 * 0x2000 = 0x21E000.
  EXPECT_EQ(image().BankBase[207], 0x1DE000u);
  EXPECT_EQ(image().BankBase[208], 0x200000u);
  EXPECT_EQ(image().BankBase[223], 0x21E000u);
  EXPECT_EQ(image().BankBase[224], DiscardCell);

  select(kCPM);
  EXPECT_EQ(image().PagingEnabled, 0);
  EXPECT_EQ(image().BankBase[8], DiscardCell);

  // A CPC item takes the flat layout only under the CPC kinds that the
  // emulate directive sets; under the 48K kind it has the 48K layout.
  model.combMachineType = 10;
  image().MachineKind = kMachine48K;
  image().ResetMemoryMap(model, nullptr);
  EXPECT_EQ(image().Z80AddressToCell(0x0123), 0x1E0123u);
  image().MachineKind = kMachineCPC64;
  image().ResetMemoryMap(model, nullptr);
  EXPECT_EQ(image().Z80AddressToCell(0x0123), 0x0123u);

  // The Ostrel's layout also sets up its display, in mode 0.
  FakeWindow window;
  model.combMachineType = kOstrel;
  // The display is set up through the window, so this call passes one where select() passes null.
  image().ResetMemoryMap(model, &window);
  EXPECT_EQ(window.vduModes, std::vector<int>{0});
  model.combMachineType = kCPM;
  image().ResetMemoryMap(model, &window);
  // Still one entry: the CP/M layout leaves the display alone.
  EXPECT_EQ(window.vduModes.size(), 1u);
}

TEST_F(MemoryImageTest, NextPageToCellReportsOtherMachines) {
  select(kNext);
  RecordingErrors errors;
  const struct {
    int32_t page;
    uint32_t cell;
  } cases[] = {{0, 0x40000},    {10, 0x54000},      {207, 0x1DE000},  {208, 0x200000},
               {223, 0x21E000}, {224, DiscardCell}, {-1, DiscardCell}};
  // Pages outside 0 to 223 give DiscardCell without an error report.
  for (const auto& c : cases) EXPECT_EQ(image().NextPageToCell(c.page, &errors), c.cell) << c.page;
  EXPECT_TRUE(errors.codes.empty());

  select(k48K);
  // On another machine the cell is still worked out as on the Next, but error 230 is reported
  // besides.
  EXPECT_EQ(image().NextPageToCell(10, &errors), 0x54000u);
  EXPECT_EQ(errors.codes, std::vector<int>{230});
}

TEST_F(MemoryImageTest, ResetMemoryCellsBlanksOnlyInTheOutputPass) {
  FakeDriver driver;
  // Sets fields whose blank value is zero and fields whose blank value is not, such as Executable
  // (1) and SourceFile (-1), so clearing alone does not pass unless the stored form fits.
  auto dirty = [](TMemCell& c) {
    c.Value = 1;
    c.Executable = 0;
    c.SourceFile = 4;
    c.LastWriter = kNoAccessor;
    c.DisasmReferenced = 1;
  };
  // The first cell, the discard cell and the last cell: blanking must reach both ends of the
  // image.
  for (uint32_t c : {0u, DiscardCell, kMemCellCount - 1}) dirty(image().MemCells[c]);

  // With false neither the cells nor the driver are touched.
  image().ResetMemoryCells(false, &driver);
  EXPECT_FALSE(isBlank(image().MemCells[0]));
  EXPECT_EQ(driver.coldResets, 0);

  image().ResetMemoryCells(true, &driver);
  for (uint32_t c : {0u, DiscardCell, kMemCellCount - 1})
    EXPECT_TRUE(isBlank(image().MemCells[c])) << c;
  EXPECT_EQ(driver.coldResets, 1);

  const TMemCell blank{};
  EXPECT_EQ(blank.Executable, 1);
  EXPECT_EQ(blank.Readable, 1);
  EXPECT_EQ(blank.Writable, 1);
  EXPECT_EQ(blank.SourceFile, -1);
}

// A blank cell is all zero bytes (so a fresh image costs nothing until it is
// touched), while the fields read back every value they are given.
TEST(MemoryCellTest, BlankCellIsZeroBytesAndFieldsKeepEveryValue) {
  const TMemCell blank{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&blank);
  // The raw bytes are checked because Executable reads 1 and SourceFile reads -1 in a blank cell:
  // such fields must be stored in a form in which zero bytes mean their blank value.
  for (size_t i = 0; i < sizeof blank; ++i) ASSERT_EQ(bytes[i], 0) << i;

  TMemCell c;
  for (int v : {0, 1, 2, 0x7F, 0xFE, 0xFF}) {
    c.Executable = static_cast<uint8_t>(v);
    c.Readable = static_cast<uint8_t>(v);
    c.Writable = static_cast<uint8_t>(v);
    EXPECT_EQ(c.Executable, v);
    EXPECT_EQ(c.Readable, v);
    EXPECT_EQ(c.Writable, v);
  }
  // The extremes are included because a stored form shifted to make -1 zero has to wrap correctly
  // at both ends of the range.
  for (int32_t v : {-1, 0, 1, 255, INT32_MIN, INT32_MAX}) {
    c.SourceFile = v;
    EXPECT_EQ(c.SourceFile, v);
  }

  // A new image, apart from the one the other tests share, which shows that cells are blank before
  // any reset.
  MemoryImage fresh;
  for (uint32_t cell : {0u, 0x8000u, DiscardCell, kMemCellCount - 1})
    EXPECT_TRUE(isBlank(fresh.MemCells[cell])) << cell;
}

TEST_F(MemoryImageTest, MemSumAndMemXorReadThroughTheMapping) {
  select(k128K);
  const SourcePos pos;
  const uint8_t bytes[] = {0x01, 0x82, 0x04};
  for (uint32_t i = 0; i < 3; ++i) image().WriteMemoryCell(0x4000 + i, bytes[i], true, 1, 0, pos);
  // 01 + 82 + 04 = 87. No bit occurs twice in these bytes, so the exclusive or gives 87 as well.
  EXPECT_EQ(image().MemSum(0x4000, 3), 0x87u);
  // The same three cells are reached through the address of bank 5, so the sum has to agree.
  EXPECT_EQ(image().MemSum(0x10000 + 5 * 0x4000, 3), 0x87u);
  EXPECT_EQ(image().MemXor(0x4000, 3), 0x87);
  EXPECT_EQ(image().MemXor(0x4001, 2), 0x86);
  // A length of zero or less reads nothing; a negative one must not turn into a huge unsigned
  // count.
  for (int64_t length : {0, -1}) {
    EXPECT_EQ(image().MemSum(0x4000, length), 0u);
    EXPECT_EQ(image().MemXor(0x4000, length), 0);
  }

  // Every flat address past the image reads the discard cell: enough 0xFF
  // bytes overflow 32 bits, 255 * 16843010 = 2^32 + 254.
  select(kCPM);
  image().MemCells[DiscardCell].Value = 0xFF;
  EXPECT_EQ(image().MemSum(DiscardCell, 16843010), 254u);
  // An odd number of equal bytes leaves the byte itself; an even number would cancel to 0.
  EXPECT_EQ(image().MemXor(DiscardCell, 3), 0xFF);
}

}  // namespace
}  // namespace tarn
