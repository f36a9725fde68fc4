// .z80 snapshots: the version-1 form (one packed 48 KB block) and the
// version-2 form (eight packed 16 KB pages). Apart from SP and PC the header
// holds the registers a freshly started machine would have, not the register
// file's.
#include <string>

#include "assembler/Assembly.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"
#include "output/Writers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// Bytes 0 to 29 common to both forms, with the values that differ passed in.
struct Z80FixedHeader {
  uint16_t PCField, DE, BCPrime, IX;
  uint8_t Flags12, APrime, FPrime;
};

void appendHeaderStart(OutputBuffers& out, const Z80FixedHeader& h, uint16_t SP) {
  out.AppendOutByte(0x00);    // A
  out.AppendOutByte(0x54);    // F
  out.AppendOutWord(0x8000);  // BC
  out.AppendOutWord(0x2D2B);  // HL
  out.AppendOutWord(h.PCField);
  out.AppendOutWord(SP);
  out.AppendOutByte(0x3F);  // I
  out.AppendOutByte(0x74);  // R
  out.AppendOutByte(h.Flags12);
  out.AppendOutWord(h.DE);
  out.AppendOutWord(h.BCPrime);
  out.AppendOutWord(0x369B);  // DE'
  out.AppendOutWord(0x2758);  // HL'
  out.AppendOutByte(h.APrime);
  out.AppendOutByte(h.FPrime);
  out.AppendOutWord(0x5C3A);  // IY
  out.AppendOutWord(h.IX);
  out.AppendOutByte(1);  // IFF1
  out.AppendOutByte(1);  // IFF2
  out.AppendOutByte(1);  // interrupt mode 1
}

void WriteZ80Header48(OutputBuffers& out, uint16_t SP, uint16_t PC) {
  // 0x2E: border 7, memory block packed.
  appendHeaderStart(out, {PC, 0x5CDB, 0x1721, 0x03D4, 0x2E, 0x44, 0x00}, SP);
}

void WriteZ80Header128(OutputBuffers& out, uint16_t SP, uint16_t PC) {
  // PC 0 at offset 6 says that a longer header follows.
  appendHeaderStart(out, {0, 0x5CDA, 0x1801, 0xFD6C, 0x0E, 0xC9, 0x2C}, SP);
  out.AppendOutWord(23);  // length of the additional header
  out.AppendOutWord(PC);
  out.AppendOutByte(3);                               // hardware mode: 128K
  out.AppendOutByte(0);                               // port 0x7FFD
  out.AppendOutByte(0);                               // Interface I ROM
  out.AppendOutByte(0);                               // emulation flags
  out.AppendOutByte(0);                               // port 0xFFFD
  for (int i = 0; i < 16; ++i) out.AppendOutByte(0);  // sound chip registers
}

void emitRun(OutputBuffers& out, uint8_t b, uint32_t n) {
  while (n > 0) {
    if (b != 0xED && n < 5) {
      out.AppendOutByte(b);
      --n;
    } else if (n > 255) {
      out.AppendOutByte(0xED);
      out.AppendOutByte(0xED);
      out.AppendOutByte(0xFF);
      out.AppendOutByte(b);
      n -= 255;
    } else {
      out.AppendOutByte(0xED);
      out.AppendOutByte(0xED);
      out.AppendOutByte(static_cast<uint8_t>(n));
      out.AppendOutByte(b);
      n = 0;
    }
  }
}

// Every 0xED goes out as a counted run, even alone, so the packed data never
// holds a literal 0xED that a reader could take for the start of a run.
void Z80PackRange(OutputBuffers& out, uint32_t start, uint32_t count) {
  const uint8_t* flat = out.FlatImage.data();
  const uint32_t end = start + count;
  uint32_t i = start;
  while (i < end) {
    const uint8_t b = flat[i];
    uint32_t j = i + 1;
    while (j < end && flat[j] == b) ++j;
    emitRun(out, b, j - i);
    i = j;
  }
}

void AppendZ80Page(OutputBuffers& out, uint32_t address, uint8_t page) {
  const uint32_t lengthAt = out.OutCount;
  out.AppendOutWord(0);
  out.AppendOutByte(page);
  Z80PackRange(out, address, 0x4000);
  out.PutOutWord(lengthAt, static_cast<uint16_t>(out.OutCount - lengthAt - 3));
}

void AppendZ80Body48(OutputBuffers& out) {
  Z80PackRange(out, 0x4000, 0xC000);
  for (uint8_t b : {0x00, 0xED, 0xED, 0x00}) out.AppendOutByte(b);
}

}  // namespace

bool WriteZ80Snapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC) {
  if (!SnapshotAddressesFit(ctx, FileName, SP, PC)) return false;
  Z80Registers spare;
  const Z80Registers& regs = SnapshotRegisters(ctx, spare);
  const uint16_t sp = static_cast<uint16_t>(SP < 0 ? regs.SP : SP);
  const uint16_t pc = static_cast<uint16_t>(PC < 0 ? regs.PC : PC);
  const WindowModel& m = ctx.window.model();
  const bool form128 = IsModel128K(m) || IsModelPlus2(m) || IsModelPlus3(m) || IsModelNext(m);

  OutputBuffers& out = OutputBuffersOf(ctx);
  out.ClearOutBytes();
  out.FlattenMemoryImage(ctx.memory);
  if (form128) {
    WriteZ80Header128(out, sp, pc);
    // Pages 3 to 10 hold banks 0 to 7. The banks come from the machine's own
    // bank addresses, which for the Next are not those of the 128K.
    for (uint32_t bank = 0; bank < 8; ++bank)
      AppendZ80Page(out, Spectrum128BankAddress(ctx.memory, bank), static_cast<uint8_t>(3 + bank));
  } else {
    WriteZ80Header48(out, sp, pc);
    AppendZ80Body48(out);
  }
  WarnUnheldSnapshotState(ctx, FileName, form128 ? SnapshotForm::Z80_128 : SnapshotForm::Z80_48);
  return SaveOutputFile(ctx, FileName, out.outData());
}

}  // namespace tarn
