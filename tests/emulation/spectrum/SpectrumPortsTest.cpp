// The Spectrum's ports as a program sees them through IN and OUT.
#include <gtest/gtest.h>

#include "SpectrumFixture.h"

namespace tarn {
namespace {

// Checks what IN returns and what OUT changes on the keyboard, mouse, border, beeper, AY, ULA+ and
// floating bus ports. The fixture starts on a 48K, and tests that need another machine select it
// themselves. A port that nothing decodes reads the floating bus, so its result depends on
// FrameTStates: between() parks the beam where such a read gives 0xFF, and the last test sets
// exact T-states instead. The ULA+ test calls beginRun() after each select() and before its port
// writes.
constexpr int k48K = 0, k48KUlaPlus = 1, k128K = 2;

// Lets a test set the EAR level by hand, which a keyboard read reports in bit 6.
class FakeTape : public TapePlayer {
 public:
  bool ear = false;
  int loads = 0;
  void Tape_Load() override { ++loads; }
  bool Tape_EarBit() override { return ear; }
  void Tape_AutoStart() override {}
  TapePlayerState& state() override { return state_; }

 private:
  TapePlayerState state_;
};

class SpectrumPorts_ : public SpectrumTestBase {
 protected:
  SpectrumPorts_() { select(k48K); }
  uint8_t in(uint16_t port) { return model->Ports.Spectrum_PortIn(port); }
  void out(uint16_t port, uint8_t value) { model->Ports.Spectrum_PortOut(port, value); }
  void beginRun() { model->Spectrum_BeginRunCall(nullptr); }
  // 69,000 lies in the bottom border: the ULA fetches nothing.
  void between() { counters.FrameTStates = 69000; }
};

TEST_F(SpectrumPorts_, TheKeyboardAndsEveryRowWhoseAddressLineIsLow) {
  between();
  // No key is down and no tape is attached: the five key bits read 1 and the EAR bit 0.
  EXPECT_EQ(in(0x7FFE), 0xBF);
  FakeTape tape;
  model->setTape(&tape);
  tape.ear = true;
  EXPECT_EQ(in(0x7FFE), 0xFF);
  tape.ear = false;
  model->Stim.Stimulation_KeyPress(7, 0x10);  // B
  model->Stim.Stimulation_KeyPress(7, 0x01);  // SPACE
  model->Stim.Stimulation_KeyPress(0, 0x02);  // Z
  // Keys pull their bits low, and keys of one row combine: 0xBF without 0x10 and 0x01 is 0xAE.
  EXPECT_EQ(in(0x7FFE), 0xAE);
  EXPECT_EQ(in(0xFEFE), 0xBD);
  // Selecting all rows merges their keys, so Z's bit 0x02 drops out as well: 0xAC.
  EXPECT_EQ(in(0x00FE), 0xAC);  // every row
  EXPECT_EQ(in(0xFFFE), 0xBF);  // none
  // Only the low byte 0xFE is the keyboard: 0x00FC floats.
  EXPECT_EQ(in(0x00FC), 0xFF);
}

TEST_F(SpectrumPorts_, FixedPortsAndTheKempstonMouse) {
  between();
  // A negative position wraps to its low byte, so -2 reads as 0xFE.
  model->Ports.KempstonMouseX = -2;
  model->Ports.KempstonMouseY = 100;
  model->Ports.KempstonMouseButtons = 0xFE;
  EXPECT_EQ(in(0x12FB), 0x40);
  EXPECT_EQ(in(0xFBDF), 0xFE);
  EXPECT_EQ(in(0xFFDF), 100);
  EXPECT_EQ(in(0xFADF), 0xFE);
  EXPECT_EQ(in(0x2FFD), 0xFF);
  EXPECT_EQ(in(0xFBDE), 0xFF);  // one bit off a Kempston port: floats
}

TEST_F(SpectrumPorts_, AnyEvenPortSetsTheBorderAndThePacedBeeper) {
  out(0x00FE, 0x1B);
  EXPECT_EQ(model->Shared.SpectrumBorderColour, 3);
  EXPECT_EQ(regs.BeeperLevel, 0u);  // not paced: the level stays
  model->Ports.SoundPacing = 1;
  struct Case {
    uint8_t value;
    uint32_t level;
  };
  // Bit 4 adds 31 to the level and bit 3 adds 10, which makes 41 for 0x1B. The border bits add
  // nothing, as 0x07 shows.
  for (auto [value, level] : {Case{0x1B, 41}, {0x10, 31}, {0x08, 10}, {0x07, 0}}) {
    out(0x7FFC, value);
    EXPECT_EQ(regs.BeeperLevel, level) << int(value);
    EXPECT_EQ(model->Shared.SpectrumBorderColour, value & 7);
  }
}

TEST_F(SpectrumPorts_, TheAyRegisterFileIsSelectedWrittenAndRead) {
  select(k128K);
  out(0xFFFD, 7);
  out(0xBFFD, 0x3E);
  EXPECT_EQ(in(0xFFFD), 0x3E);
  EXPECT_EQ(model->Ports.Ay.AyRegisters[7], 0x3E);
  // Decoded on A15, A14 and A1 alone.
  out(0xC001, 2);
  out(0x8001, 0x55);
  EXPECT_EQ(in(0xFFFD), 0x55);
  EXPECT_EQ(model->Ports.Ay.AyRegisters[2], 0x55);
  // No register 32: reads 0xFF, writes go nowhere.
  out(0xFFFD, 0x20);
  EXPECT_EQ(in(0xFFFD), 0xFF);
  out(0xBFFD, 0x99);
  // Scans the whole file, because a number cut down to four bits would have sent the write to
  // register 0.
  for (uint8_t r : model->Ports.Ay.AyRegisters) EXPECT_NE(r, 0x99);
  model->Ports.Ay.Ay_Reset();
  EXPECT_EQ(model->Ports.Ay.AySelect, 0);
  EXPECT_EQ(model->Ports.Ay.AyRegisters[7], 0);
}

TEST_F(SpectrumPorts_, UlaPlusPortsDecodeOnlyOnUlaPlusItems) {
  between();
  beginRun();
  // The top two bits choose the group: 0x40 is the mode, whereas values below 0x40 name a palette
  // entry.
  out(0xBF3B, 0x40);
  out(0xFF3B, 0x01);
  EXPECT_EQ(model->Ports.Ula.UlaPlusMode, 0);
  EXPECT_EQ(in(0xFF3B), 0xFF);  // the floating bus

  select(k48KUlaPlus);
  beginRun();
  out(0xBF3B, 0x40);
  out(0xFF3B, 0x01);
  EXPECT_EQ(model->Ports.Ula.UlaPlusMode, 1);
  EXPECT_EQ(in(0xFF3B), 0x01);
  out(0xBF3B, 0x08);
  out(0xFF3B, 0xFF);
  EXPECT_EQ(model->Ports.Ula.UlaPlusPalette[8], 0x00FFFFFFu);
  EXPECT_EQ(in(0xFF3B), 0xFF);
  out(0xFF3B, 0x1C);  // GGGRRRBB: red only
  EXPECT_EQ(model->Ports.Ula.UlaPlusPalette[8], 0x00FF0000u);
  // The port gives back the byte as written, not the colour it was expanded to.
  EXPECT_EQ(in(0xFF3B), 0x1C);
  out(0xFF3B, 0x03);
  EXPECT_EQ(model->Ports.Ula.UlaPlusPalette[8], 0x000000FFu);
  // Green 2 of 7 becomes 0x49, as 2 * 255 / 7 rounds to 73.
  out(0xFF3B, 0x40);
  EXPECT_EQ(model->Ports.Ula.UlaPlusPalette[8], 0x00004900u);
  // Groups 128..255 are ignored.
  out(0xBF3B, 0xC0);
  // 0xC0 shares bit 6 with the mode group; decoding that bit alone would switch the mode off here.
  out(0xFF3B, 0x00);
  EXPECT_EQ(model->Ports.Ula.UlaPlusMode, 1);
  model->Ports.Ula.UlaPlus_Reset();
  EXPECT_EQ(model->Ports.Ula.UlaPlusMode, 0);
  EXPECT_EQ(model->Ports.Ula.UlaPlusRegister, 0u);
  EXPECT_EQ(model->Ports.Ula.UlaPlusPalette[8], 0x00004900u);  // kept
}

TEST_F(SpectrumPorts_, TheFloatingBusReadsTheByteTheUlaFetchesInTheScreenBank) {
  select(k128K);
  memory.MemCells[0x4000].Value = 0x11;
  memory.MemCells[0x5801].Value = 0x22;
  memory.MemCells[0x15801].Value = 0x33;
  // The display byte of column 0 is on the bus now, and three T-states later the attribute of
  // column 1.
  counters.FrameTStates = 14364;
  EXPECT_EQ(in(0x40FF), 0x11);
  counters.FrameTStates = 14367;
  EXPECT_EQ(in(0x40FF), 0x22);
  // At the same T-state the fetch moves to bank 7, from 0x5801 to 0x15801.
  out(0x7FFD, 0x08);
  EXPECT_EQ(in(0x40FF), 0x33);
  // One T-state on, the ULA pauses between fetches and the bus is idle.
  counters.FrameTStates = 14368;
  EXPECT_EQ(in(0x40FF), 0xFF);
}

}  // namespace
}  // namespace tarn
