// The Nubrin: its page registers, its core copy's one-cycle timing (which
// leaves MEMPTR and Q alone) and its video processor's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/core/DataBPEngine.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/Nubrin.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// Machine code and display lists go straight into memory cells, the core runs one instruction or
// one slice at a time, and registers, cycle counts, page table entries and finished pixels are
// compared with worked values. Ports tie the parts together: page registers decide which physical
// page a CPU address reaches, while palette, font and list-base ports feed the video processor.
// That draws a line for every 1,056 cycles the core runs, or when a test calls it directly. After
// a stop, a test must call Z80_SetRunning before it runs more code.
constexpr int kNubrinListItem = 13;

class NubrinTest : public ::testing::Test {
 protected:
  // One image serves the whole suite, so whatever a test leaves in it would reach the next one but
  // for the blanking and the cold reset in the constructor.
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  NubrinTest()
      : memory(*image_),
        breakpoints(regs, memory, window),
        nubrin(regs, memory, window, state, breakpoints) {
    // Whole cells are assigned, not just their values, so the access flags that the trap test
    // clears are restored as well.
    for (uint32_t i = 0; i < 0x100000; ++i) memory.MemCells[i] = kBlankMemCell;
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    window.model().combMachineType = kNubrinListItem;
    window.model().cbStepLDIREtc = false;
    nubrin.Nubrin_ColdReset();
    nubrin.Nubrin_AfterAssembly();
    regs.Z80_SetRunning();
  }

  void poke(uint32_t cell, std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes) memory.MemCells[cell++].Value = b;
  }
  // Any instruction uses up a budget of 1 but still runs to its end, so this returns its full
  // cost, such as 8 for RLC (IX+5),B.
  uint64_t step() {
    const uint64_t before = regs.TotalTStates;
    nubrin.Nubrin_Execute(1, 0, false);
    return regs.TotalTStates - before;
  }
  // Keeps only the emulation messages, without their 13-character prefix, in the order they were
  // raised.
  std::vector<std::string> messages() const {
    std::vector<std::string> m;
    for (const auto& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) m.push_back(e.substr(13));
    return m;
  }
  // The port is 8 bits wide here, so the upper half of the 16-bit port is 0. Page registers are
  // chosen by bits 12 to 15, so through this helper port 00h reaches register 0 only.
  void out(uint8_t port, uint8_t v) { nubrin.Nubrin_PortOut(port, v); }
  // The entry number goes out first, then the 9-bit colour as two bytes, low byte first. Both must
  // be sent, since the entry changes only on the second.
  void setPalette(int entry, uint16_t colour) {
    out(0xE3, static_cast<uint8_t>(entry));
    out(0xE4, static_cast<uint8_t>(entry >> 8));
    out(0xE5, static_cast<uint8_t>(colour));
    out(0xE5, static_cast<uint8_t>(colour >> 8));
  }
  // The list base is a 24-bit physical address, so it does not pass through the page registers.
  void setBase(uint32_t base) {
    out(0xF8, static_cast<uint8_t>(base));
    out(0xF9, static_cast<uint8_t>(base >> 8));
    out(0xFA, static_cast<uint8_t>(base >> 16));
  }
  // Renders lines until a frame is complete.
  void renderFrame() {
    while (!nubrin.Video.Nubrin_RenderLine()) {
    }
  }
  const PixelBuffer& screen() const { return *nubrin.Video.NubrinScreen; }
  static uint64_t hashOf(const PixelBuffer& p) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t v : p.pixels) h = (h ^ v) * 1099511628211ull;
    return h;
  }

  static MemoryImage* image_;
  MemoryImage& memory;
  Z80Registers regs;
  RecordingWindow window;
  EmulatorDriverState state;
  DataBPEngine breakpoints;
  // Declared last because it holds references to the members above, which must be constructed
  // before it and destroyed after it.
  Nubrin nubrin;
};

MemoryImage* NubrinTest::image_ = nullptr;

TEST_F(NubrinTest, PageRegistersMapFourKilobyteSlots) {
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(memory.PageTable4K[i], i * 4096);
  regs.PC = 0x8000;
  poke(0x8000, {0x01, 0x00, 0x30,    // LD BC,3000h
                0x3E, 0x12,          // LD A,12h
                0xED, 0x79,          // OUT (C),A
                0x3E, 0x00,          // LD A,0
                0xED, 0x78,          // IN A,(C)
                0x3E, 0x25,          // LD A,25h
                0xD3, 0x00,          // OUT (0),A: register 2
                0x32, 0x34, 0x32,    // LD (3234h),A
                0x3A, 0x34, 0x22});  // LD A,(2234h)
  // Six steps run up to LD A,25h. That load overwrites what IN A,(C) read, so reading a page
  // register back is checked further down through Nubrin_PortIn.
  for (int i = 0; i < 6; ++i) step();
  EXPECT_EQ(memory.PageTable4K[3], 0x12000u);
  EXPECT_EQ(regs.A, 0x25);
  // OUT (n),A puts A on the upper half of the port: with A = 25h the port is 2500h, which selects
  // register 2, and the same 25h is the page written.
  step();
  EXPECT_EQ(memory.PageTable4K[2], 0x25000u);
  step();
  // Address 3234h lies in slot 3, now page 12h, so the byte lands at 12000h + 234h.
  EXPECT_EQ(memory.MemCells[0x12234].Value, 0x25);
  // The same physical page through another register.
  out(0x00, 0x12);  // register 0: page 12h; the code page stays at 8
  // A still holds 25h, so it is cleared to prove that the load fetches the byte through slot 0.
  regs.A = 0;
  poke(0x8000 + 18, {0x3A, 0x34, 0x02});  // LD A,(0234h)
  regs.PC = 0x8000 + 18;
  step();
  EXPECT_EQ(regs.A, 0x25);
  EXPECT_EQ(nubrin.Nubrin_PortIn(0x3000), 0x12);
  EXPECT_EQ(nubrin.Nubrin_PortIn(0x00E3), 0);
  EXPECT_EQ(nubrin.Nubrin_PortIn(0x0042), 0);

  nubrin.Nubrin_Reset();
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(memory.PageTable4K[i], i * 4096);
}

TEST_F(NubrinTest, AWordReadAcrossASlotBoundaryUsesTheNextRegister) {
  // The low byte comes from 0FFFh in page 0 and the high byte from 1000h, the start of page 40h.
  // Adding 1 to the first physical address would read 01000h instead.
  nubrin.Nubrin_PortOut(0x1000, 0x40);  // register 1: page 40h
  memory.MemCells[0x0FFF].Value = 0x34;
  memory.MemCells[0x40000].Value = 0x12;
  regs.PC = 0x8000;
  poke(0x8000, {0x2A, 0xFF, 0x0F});  // LD HL,(0FFFh)
  step();
  EXPECT_EQ(regs.HL, 0x1234);
}

TEST_F(NubrinTest, InstructionsLeaveMEMPTRAndQAlone) {
  // The high byte 28h has bits 5 and 3 set, the places of Y and X. BIT 0,(HL) copies them into F,
  // which makes MEMPTR visible to the test.
  regs.MEMPTR = 0x2800;
  regs.PC = 0x8000;
  regs.HL = 0x9000;
  regs.IX = 0x9000;
  poke(0x8000, {0x21, 0x00, 0x90,        // LD HL,9000h
                0xCB, 0x46,              // BIT 0,(HL)
                0xDD, 0xCB, 0x05, 0x00,  // RLC (IX+5),B
                0xED, 0x4B, 0x00, 0x90,  // LD BC,(9000h)
                0x3E, 0x28, 0x37});      // LD A,28h; SCF
  memory.MemCells[0x9000].Value = 0x00;
  memory.MemCells[0x9005].Value = 0x81;
  step();
  step();
  EXPECT_EQ(regs.F & (kFlagY | kFlagX), kFlagY | kFlagX);  // from MEMPTR's high byte
  step();
  // RLC turns 81h into 03h and stores the result in B as well as in memory.
  EXPECT_EQ(regs.B, 0x03);
  step();
  step();
  // With F cleared, the Y and X that SCF sets can only come from A, which holds 28h.
  regs.F = 0;
  step();
  EXPECT_EQ(regs.F & (kFlagY | kFlagX | kFlagC), kFlagY | kFlagX | kFlagC);
  EXPECT_EQ(regs.MEMPTR, 0x2800);
  // A reset clears it, and BIT then gives clear Y and X.
  nubrin.Nubrin_Reset();
  // Needed again after Nubrin_Reset, before the BIT at 8003h can run.
  regs.Z80_SetRunning();
  regs.PC = 0x8003;
  regs.HL = 0x9000;
  step();
  EXPECT_EQ(regs.F & (kFlagY | kFlagX), 0);
}

TEST_F(NubrinTest, IndexCBAdvancesRByThree) {
  regs.PC = 0x8000;
  regs.R = 0x80;
  regs.IY = 0x9000;
  poke(0x8000, {0xFD, 0xCB, 0xFF, 0x7E});  // BIT 7,(IY-1)
  memory.MemCells[0x8FFF].Value = 0x80;
  regs.F = kFlagC;
  EXPECT_EQ(step(), 7u);
  // The two prefixes and the opcode count one each. A standard Z80 would add only two here.
  EXPECT_EQ(regs.R, 0x83);
  // Y and X come from the high byte of the address 8FFFh: 8Fh has bit 3 set and bit 5 clear. Bit 7
  // of the operand is set, so Z stays clear, and C is kept from before.
  EXPECT_EQ(regs.F & (kFlagY | kFlagX | kFlagC | kFlagZ), kFlagX | kFlagC);  // 8Fh
}

// One row of the cycle table. The flags decide whether a conditional instruction is taken: kFlagZ
// makes the NZ forms fall through.
struct Timing {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t f;  // flags before
  uint64_t cycles;
};

TEST_F(NubrinTest, InstructionCycles) {
  const std::vector<Timing> table = {
      {"NOP", {0x00}, 0, 1},
      {"LD BC,nn", {0x01, 0, 0}, 0, 3},
      {"LD (BC),A", {0x02}, 0, 2},
      {"LD B,n", {0x06, 0}, 0, 1},
      {"ADD HL,BC", {0x09}, 0, 1},
      {"INC (HL)", {0x34}, 0, 3},
      {"INC (IX+d)", {0xDD, 0x34, 0x01}, 0, 6},
      {"LD A,(IX+5)", {0xDD, 0x7E, 0x05}, 0, 4},
      {"LD (IX+d),B", {0xDD, 0x70, 0x05}, 0, 4},
      {"LD (HL),n", {0x36, 0}, 0, 2},
      {"LD (IX+d),n", {0xDD, 0x36, 0, 0}, 0, 5},
      {"ADD A,(IY+d)", {0xFD, 0x86, 0}, 0, 4},
      {"JR e", {0x18, 0x00}, 0, 3},
      {"JR NZ taken", {0x20, 0x00}, 0, 3},
      {"JR NZ not taken", {0x20, 0x00}, kFlagZ, 2},
      {"DJNZ taken", {0x10, 0x00}, 0, 3},
      {"LD (nn),HL", {0x22, 0, 0x90}, 0, 5},
      {"LD HL,(nn)", {0x2A, 0, 0x90}, 0, 4},
      {"LD (nn),A", {0x32, 0, 0x90}, 0, 4},
      {"LD A,(nn)", {0x3A, 0, 0x90}, 0, 4},
      {"HALT", {0x76}, 0, 1},
      {"PUSH BC", {0xC5}, 0, 3},
      {"POP BC", {0xC1}, 0, 2},
      {"RET", {0xC9}, 0, 2},
      {"RET NZ taken", {0xC0}, 0, 2},
      {"RET NZ not taken", {0xC0}, kFlagZ, 1},
      {"CALL nn", {0xCD, 0, 0x90}, 0, 6},
      {"CALL NZ taken", {0xC4, 0, 0x90}, 0, 6},
      {"CALL NZ not taken", {0xC4, 0, 0x90}, kFlagZ, 3},
      {"RST 38h", {0xFF}, 0, 3},
      {"OUT (n),A", {0xD3, 0x42}, 0, 2},
      {"IN A,(n)", {0xDB, 0x42}, 0, 1},
      {"JP nn", {0xC3, 0, 0x90}, 0, 3},
      {"JP NZ not taken", {0xC2, 0, 0x90}, kFlagZ, 3},
      {"EX (SP),HL", {0xE3}, 0, 6},
      {"EX (SP),IX", {0xDD, 0xE3}, 0, 7},
      {"DD NOP", {0xDD, 0x00}, 0, 2},
      {"RLC B", {0xCB, 0x00}, 0, 2},
      {"RLC (HL)", {0xCB, 0x06}, 0, 4},
      {"BIT 0,(HL)", {0xCB, 0x46}, 0, 3},
      {"RLC (IX+5),B", {0xDD, 0xCB, 0x05, 0x00}, 0, 8},
      {"BIT 7,(IY-1)", {0xFD, 0xCB, 0xFF, 0x7E}, 0, 7},
      {"ED 00", {0xED, 0x00}, 0, 2},
      {"ED 77", {0xED, 0x77}, 0, 2},
      {"NEG", {0xED, 0x44}, 0, 2},
      {"LD A,I", {0xED, 0x57}, 0, 2},
      {"ADC HL,BC", {0xED, 0x4A}, 0, 2},
      {"IN A,(C)", {0xED, 0x78}, 0, 2},
      {"OUT (C),A", {0xED, 0x79}, 0, 3},
      {"LD (nn),BC", {0xED, 0x43, 0, 0x90}, 0, 6},
      {"LD BC,(nn)", {0xED, 0x4B, 0, 0x90}, 0, 5},
      {"RETN", {0xED, 0x45}, 0, 3},
      {"RRD", {0xED, 0x67}, 0, 4},
      {"LDI", {0xED, 0xA0}, 0, 4},
      {"CPI", {0xED, 0xA1}, 0, 3},
      {"INI", {0xED, 0xA2}, 0, 3},
      {"OUTI", {0xED, 0xA3}, 0, 4},
      {"DD ED 42", {0xDD, 0xED, 0x42}, 0, 3},
  };
  for (const Timing& t : table) {
    // Every register the table depends on is reloaded, since earlier rows jump, push and count.
    // Data at 9000h and the stack at A000h stay clear of the code at 8000h, and B = 2 leaves DJNZ
    // with 1, so it jumps.
    regs.PC = 0x8000;
    regs.SP = 0xA000;
    regs.HL = 0x9000;
    regs.IX = 0x9000;
    regs.IY = 0x9000;
    regs.setBC(0x0205);
    regs.F = t.f;
    poke(0x8000, t.bytes);
    const uint64_t before = regs.TotalTStates;
    nubrin.Nubrin_Execute(1, 0, false);
    EXPECT_EQ(regs.TotalTStates - before, t.cycles) << t.name;
  }

  // Four NOPs are one Step of four cycles.
  regs.PC = 0x8000;
  poke(0x8000, {0x00, 0x00, 0x00, 0x00});
  nubrin.Nubrin_Execute(4, 1, false);
  EXPECT_EQ(regs.PC, 0x8004);

  // LDIR with BC = 3: 5, 5 and 4 cycles, PC on the ED byte in between.
  regs.PC = 0x8000;
  poke(0x8000, {0xED, 0xB0});
  // BC falls to 2 and 1 on the first two steps, which repeat. The third reaches 0 and costs the
  // same 4 cycles as a plain LDI.
  regs.setBC(3);
  regs.HL = 0x9000;
  regs.DE = 0xA000;
  EXPECT_EQ(step(), 5u);
  EXPECT_EQ(regs.PC, 0x8000);
  EXPECT_EQ(step(), 5u);
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(regs.PC, 0x8002);

  // Repeating CPIR, INIR and OTIR steps take one cycle more.
  for (auto [op, first] : {std::pair{0xB1, 4u}, std::pair{0xB2, 4u}, std::pair{0xB3, 5u}}) {
    regs.PC = 0x8000;
    poke(0x8000, {0xED, static_cast<uint8_t>(op)});
    regs.setBC(0x0300);
    // A must differ from the byte at HL, or CPIR would find its match and stop repeating. B = 3
    // leaves INIR and OTIR further passes.
    regs.A = 0x55;
    EXPECT_EQ(step(), first) << op;
  }

  // ED B5 stops after its one cycle.
  regs.PC = 0x4000;
  poke(0x4000, {0xED, 0xB5});
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(regs.PC, 0x4000);
  EXPECT_EQ(messages().back(), "Unknown ED instruction: ED,B5 at 4000");
}

TEST_F(NubrinTest, TrapsStopWithTheCyclesChargedSoFar) {
  window.model().cbEmulateTrapping = true;
  regs.PC = 0x8000;
  poke(0x8000, {0xCB, 0x00});
  // The CB prefix has been charged when the fetch of the second byte is refused, hence one cycle
  // and PC on that byte.
  memory.MemCells[0x8001].Executable = 0;
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(regs.PC, 0x8001);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().back(), "Byte not executable at 8001");

  regs.Z80_SetRunning();
  regs.PC = 0x8010;
  poke(0x8010, {0x02});  // LD (BC),A
  regs.setBC(0x9000);
  regs.A = 0x5A;
  memory.MemCells[0x9000].Writable = 0;
  EXPECT_EQ(step(), 2u);
  // A trapped write is reported and stops the run, but the byte is stored and both cycles are
  // charged.
  EXPECT_EQ(memory.MemCells[0x9000].Value, 0x5A);
  EXPECT_EQ(messages().back(), "Illegal write to 9000");
  EXPECT_FALSE(regs.Running);
}

TEST_F(NubrinTest, TheCyclesOfALineDriveTheVideo) {
  // A line is rendered when the counter passes 1,056 cycles.
  regs.PC = 0x8000;
  for (uint32_t a = 0x8000; a < 0x9000; ++a) memory.MemCells[a].Value = 0;
  poke(0x8FFF, {0x18, 0xFF - 0x0F});  // JR back to 8000h-ish
  nubrin.Nubrin_Execute(1056, 0, false);
  EXPECT_EQ(nubrin.Video.NubrinLine, 0u);
  nubrin.Nubrin_Execute(1, 0, false);
  EXPECT_EQ(nubrin.Video.NubrinLine, 1u);
  // The excess carries over to the next line: 1,057 cycles less 1,056 leave 1.
  EXPECT_EQ(nubrin.Video.NubrinLineCycles, 1);
}

TEST_F(NubrinTest, PaletteEntriesTakeTwoBytesLowFirst) {
  out(0xE3, 0);
  out(0xE4, 0);
  out(0xE5, 0xFF);
  // The first byte is only held. The entry changes when the second completes the colour, and the
  // entry number then moves on by itself.
  EXPECT_EQ(nubrin.Video.NubrinPalette[0], 0u);
  out(0xE5, 0x01);
  EXPECT_EQ(nubrin.Video.NubrinPalette[0], 0x00FFFFFFu);
  out(0xE5, 0x04);  // entry 1: blue 4
  out(0xE5, 0x00);
  // A colour is three bits each of red, green and blue, from the top down. Each is stretched to
  // eight bits, so 7 becomes FFh and 4 becomes 92h.
  EXPECT_EQ(nubrin.Video.NubrinPalette[1], 0x00000092u);
  setPalette(1023, 0x1C0);  // red 7
  EXPECT_EQ(nubrin.Video.NubrinPalette[1023], 0x00FF0000u);
  out(0xE5, 0x38);  // wraps to entry 0: green 7
  out(0xE5, 0x00);
  EXPECT_EQ(nubrin.Video.NubrinPalette[0], 0x0000FF00u);
}

TEST_F(NubrinTest, FontWritesWrapAtTheEndOfTheFontRAM) {
  out(0xE0, 0xFF);
  out(0xE1, 0xFF);  // address 1FFFh
  // FFFFh is cut to the 13 bits of the 8 KB font RAM. The address advances after each write, so
  // the second byte goes to 0.
  out(0xE2, 0x11);
  out(0xE2, 0x22);
  EXPECT_EQ(nubrin.Video.NubrinFontRAM[0x1FFF], 0x11);
  EXPECT_EQ(nubrin.Video.NubrinFontRAM[0], 0x22);
}

TEST_F(NubrinTest, AnEmptyListGivesABlackScreen) {
  // Palette entry 0 is white, so the black expected below cannot be a background colour; it is
  // what the screen shows when the list supplies no pixels.
  setPalette(0, 0x1FF);
  poke(0x20000, {0xC0});
  setBase(0x20000);
  renderFrame();
  renderFrame();
  for (uint32_t v : screen().pixels) ASSERT_EQ(v, 0u);
}

// 100 columns of 8 x 8 characters with alternating attributes, 75 rows.
TEST_F(NubrinTest, ATextDisplayListDrawsItsCharacters) {
  const uint32_t text = 0x10000;
  const uint32_t list = 0x30000;
  // Font: character 1 a diagonal, character 2 a bar of its leftmost pixel.
  for (int row = 0; row < 8; ++row) {
    // A glyph line lives at row * 256 + code. The two writes after the address fill codes 1 and 2,
    // and bit 0 is the leftmost pixel.
    out(0xE0, static_cast<uint8_t>(row * 256 + 1));
    out(0xE1, static_cast<uint8_t>((row * 256 + 1) >> 8));
    out(0xE2, static_cast<uint8_t>(1 << row));
    out(0xE2, 0x01);
  }
  setPalette(0, 0x000);
  setPalette(4, 0x1C0);   // red
  setPalette(10, 0x007);  // blue
  setPalette(3, 0x038);   // green
  for (int r = 0; r < 75; ++r)
    for (int c = 0; c < 100; ++c) {
      const uint32_t at = text + static_cast<uint32_t>((r * 100 + c) * 2);
      memory.MemCells[at].Value = static_cast<uint8_t>((r + c) % 3);
      // The high nibble is the foreground entry and the low one the background: 4Ah is red on
      // blue, 30h is green on black.
      memory.MemCells[at + 1].Value = (c & 1) ? 0x4A : 0x30;
    }
  uint32_t p = list;
  for (int y = 0; y < 600; ++y) {
    const uint32_t chars = text + static_cast<uint32_t>(y >> 3) * 200;
    poke(p, {static_cast<uint8_t>(y & 7), 0x00, static_cast<uint8_t>(chars),
             static_cast<uint8_t>(chars >> 8), static_cast<uint8_t>(chars >> 16), 0x20, 0x03});
    p += 7;
  }
  poke(p, {0xC0});
  setBase(list);
  renderFrame();
  // Checks are made on the second frame, which is drawn wholly from the new list.
  renderFrame();
  const uint32_t pal[16] = {0, 0, 0, 0x00FF00, 0xFF0000, 0, 0, 0, 0, 0, 0x0000FF};
  int wrong = 0;
  for (int y = 0; y < 600 && wrong < 5; ++y)
    for (int x = 0; x < 800 && wrong < 5; ++x) {
      const int r = y >> 3, c = x >> 3;
      const int code = (r + c) % 3;
      const uint8_t attr = (c & 1) ? 0x4A : 0x30;
      const uint8_t font = code == 1 ? static_cast<uint8_t>(1 << (y & 7)) : code == 2 ? 1 : 0;
      // At x = 8, y = 0 the code is 1 and its glyph line is 01h, so that pixel is red; x = 9 has a
      // clear bit and is blue.
      const uint32_t want = pal[(font >> (x & 7)) & 1 ? attr >> 4 : attr & 15];
      // Stops after five wrong pixels, so a broken renderer does not flood the log with 480,000
      // failures.
      if (screen().pixel(x, y) != want) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << screen().pixel(x, y)
                      << " not " << want;
      }
    }
}

TEST_F(NubrinTest, RunsAreNotTiedToLines) {
  // Font row 0 of character 0: every pixel in the foreground colour.
  out(0xE0, 0);
  out(0xE1, 0);
  out(0xE2, 0xFF);
  setPalette(1, 0x1FF);
  setPalette(2, 0x1C0);
  const uint32_t list = 0x30000;
  // A run of 1,100 white pixels (scale 2, skip 3) and one of red to the end.
  for (uint32_t i = 0; i < 0x800; ++i) {
    // Only the attribute bytes are set. The codes stay as blanked, so both runs draw character 0
    // and differ just in foreground entry, 1 or 2.
    memory.MemCells[0x10001 + 2 * i].Value = 0x10;
    memory.MemCells[0x11001 + 2 * i].Value = 0x20;
  }
  poke(list, {0x00, 0x23, 0x00, 0x00, 0x01, 0x4C, 0x04,  // 1,100 pixels
              0x41, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00,  // length 0: to the restart
              0xC0});
  setBase(list);
  renderFrame();
  renderFrame();
  EXPECT_EQ(screen().pixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(screen().pixel(299, 1), 0x00FFFFFFu);
  EXPECT_EQ(screen().pixel(300, 1), 0x00FF0000u);
  EXPECT_EQ(screen().pixel(799, 10), 0x00FF0000u);
}

TEST_F(NubrinTest, LineAndFrameCountersReadThroughPorts) {
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFE), 0);
  for (int i = 0; i < 600; ++i) nubrin.Video.Nubrin_RenderLine();
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFD), 0);  // latched last at line 0
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFC), 0x58);
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFD), 2);
  for (int i = 600; i < 623; ++i) nubrin.Video.Nubrin_RenderLine();
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFE), 1);
  // The first call only finishes the frame already counted, so 256 calls add 255 and the byte goes
  // from 1 round to 0.
  for (int f = 0; f < 256; ++f) renderFrame();
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFE), 0);
  out(0xFB, 0);
  EXPECT_EQ(nubrin.Nubrin_PortIn(0xFE), 0);
  EXPECT_EQ(nubrin.Video.NubrinLine, 0u);
}

TEST_F(NubrinTest, TheDisplayListNeverReadsOutsideTheMachinesRAM) {
  // A seven-byte entry starting here runs past FFFFFFh, and the base itself is far beyond the
  // 100000h cells blanked above. There is no picture to compare; the test passes if both frames
  // complete.
  setBase(0xFFFFFE);
  out(0xFB, 0);
  renderFrame();
  renderFrame();
  SUCCEED();
}

// A program that waits for a line through the line port and changes the
// background colour there, once per frame: the frame shows the change as
// a split between the two colours.
TEST_F(NubrinTest, AProgramSplitsTheScreenOnALine) {
  const std::vector<uint8_t> program = {
      // Display list at 2000h: one run that lasts the whole frame.
      0x3E, 0x00, 0xD3, 0xF8, 0x3E, 0x20, 0xD3, 0xF9, 0x3E, 0x00, 0xD3, 0xFA,
      // loop: wait for line 300 (012Ch)
      0xDB, 0xFC, 0xFE, 0x2C, 0x20, 0xFA, 0xDB, 0xFD, 0xFE, 0x01, 0x20, 0xF4,
      // palette entry 0 := red 7
      0xAF, 0xD3, 0xE3, 0xD3, 0xE4, 0x3E, 0xC0, 0xD3, 0xE5, 0x3E, 0x01, 0xD3, 0xE5,
      // wait for line 0
      0xDB, 0xFC, 0xB7, 0x20, 0xFB, 0xDB, 0xFD, 0xB7, 0x20, 0xF6,
      // palette entry 0 := blue 7
      0xAF, 0xD3, 0xE3, 0xD3, 0xE4, 0x3E, 0x07, 0xD3, 0xE5, 0xAF, 0xD3, 0xE5, 0x18, 0xC8};
  poke(0x0000, program);
  // One entry of length 0 over blank text at 3000h. Every pixel is then background entry 0, so
  // changing that one colour recolours whatever is fetched afterwards.
  poke(0x2000, {0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0xC0});
  regs.PC = 0;
  int frames = 0;
  for (int i = 0; i < 2000 && frames < 3; ++i) {
    const uint8_t before = nubrin.Video.NubrinFrameCounter;
    // This comes to 33,333 cycles, about 31 lines, so a frame cannot begin and end unseen within
    // one call. The limit of 2,000 calls ends the loop if frames stop coming.
    nubrin.Nubrin_Execute(40000000 / 30 / 40, 0, false);
    if (nubrin.Video.NubrinFrameCounter != before) ++frames;
  }
  ASSERT_GE(frames, 3);
  EXPECT_TRUE(window.saw("UpdateEmulatorScreen 1"));
  // The FIFO runs some 1,023 pixels ahead of the beam: the colour in force
  // at the restart fills the top of the frame, and the change made on
  // line 300 shows from the middle of line 301.
  std::vector<std::pair<int, uint32_t>> changes;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      // A position is recorded as y * 800 + x each time the colour differs from the one before, so
      // a clean split leaves just three records.
      const uint32_t v = screen().pixel(x, y);
      if (changes.empty() || changes.back().second != v) changes.push_back({y * 800 + x, v});
    }
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], (std::pair<int, uint32_t>{0, 0x00FF0000u}));
  EXPECT_EQ(changes[1].second, 0x000000FFu);
  EXPECT_EQ(changes[2].second, 0x00FF0000u);
  EXPECT_EQ(changes[1].first, 1023);
  // Both changes lag the line they were made on by the same 1,023 pixels: 300 * 800 + 1023 = 301 *
  // 800 + 223.
  EXPECT_EQ(changes[2].first, 301 * 800 + 223);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Here the machine is reached through the general driver. It shares the driver's state and
// breakpoints, and ConnectNubrin must come before the cold reset, which is expected to select it
// from the list item in the window model.
TEST(NubrinDriverTest, TheDriverSelectsResetsAndRunsTheNubrin) {
  MemoryImage memory;
  Z80Registers regs;
  RecordingWindow window;
  window.setStopHandler([&] { regs.Z80_ClearRunning(); });
  window.model().combMachineType = kNubrinListItem;
  Emulator emu(memory, regs, window);
  Nubrin nubrin(regs, memory, window, emu.State, emu.Breakpoints);
  ConnectNubrin(nubrin, emu);
  emu.Emulator_ColdReset();
  EXPECT_EQ(memory.MachineKind, kMachineNubrin);
  EXPECT_EQ(memory.Paging4K, 1);
  EXPECT_TRUE(nubrin.Video.bNubrinScreenCreated);
  emu.Emulator_AfterAssembly();
  // The step after assembly must leave the 4 KB paging on, or the page registers would lose their
  // effect.
  EXPECT_EQ(memory.Paging4K, 1);
  regs.Z80_SetRunning();
  emu.Emulator_Execute(1056 * 700, 0, false);  // NOPs for over a frame
  EXPECT_TRUE(window.saw("UpdateEmulatorScreen 1"));
  // 700 lines pass the point where a frame is counted once and end well before the next.
  EXPECT_EQ(nubrin.Video.NubrinFrameCounter, 1);
}

}  // namespace
}  // namespace tarn
