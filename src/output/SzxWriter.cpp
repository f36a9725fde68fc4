// SZX snapshots: the file header, the creator, register and Spectrum state
// blocks, and one zlib-compressed RAMP block per RAM page.
#include <string>

#include "assembler/Assembly.h"
#include "assembler/SpectrumServices.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"
#include "output/Writers.h"

namespace tarn {

namespace {

// Exactly 32 characters, no terminator.
constexpr char kCreator[] = "Created with tarn z80 assembler ";
static_assert(sizeof kCreator - 1 == 32);

uint8_t szxMachineId(uint8_t kind) {
  switch (kind) {
    case kMachine128K:
    case kMachine128KULAPlus:
      return 2;
    case kMachinePlus2:
    case kMachinePlus2ULAPlus:
      return 3;
    case kMachinePlus3:
    case kMachinePlus3ULAPlus:
      return 5;
    default:
      return 1;
  }
}

void appendRegisters(OutputBuffers& out, const Z80Registers& r, uint16_t SP, uint16_t PC) {
  out.AppendSZXBlockHeader("Z80R", 37);
  for (uint8_t b : {r.F, r.A, r.C, r.B, static_cast<uint8_t>(r.DE), static_cast<uint8_t>(r.DE >> 8),
                    static_cast<uint8_t>(r.HL), static_cast<uint8_t>(r.HL >> 8)})
    out.AppendOutByte(b);
  out.AppendOutWord(r.AFPrime);
  out.AppendOutWord(r.BCPrime);
  out.AppendOutWord(r.DEPrime);
  out.AppendOutWord(r.HLPrime);
  out.AppendOutWord(r.IX);
  out.AppendOutWord(r.IY);
  out.AppendOutWord(SP);
  out.AppendOutWord(PC);
  out.AppendOutByte(r.I);
  out.AppendOutByte(r.R);
  out.AppendOutByte(r.IFF1 ? 1 : 0);
  out.AppendOutByte(r.IFF2 ? 1 : 0);
  out.AppendOutByte(r.IM);
  out.AppendOutWord(0);  // T-states into the frame: 32 bits
  out.AppendOutWord(0);
  out.AppendOutByte(0);  // interrupt hold cycles
  out.AppendOutByte(0);  // flags
  out.AppendOutWord(r.MEMPTR);
}

}  // namespace

bool WriteSZXSnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC) {
  if (!SnapshotAddressesFit(ctx, FileName, SP, PC)) return false;
  Z80Registers spare;
  const Z80Registers& regs = SnapshotRegisters(ctx, spare);
  const uint16_t sp = static_cast<uint16_t>(SP < 0 ? regs.SP : SP);
  const uint16_t pc = static_cast<uint16_t>(PC < 0 ? regs.PC : PC);
  const AssemblerDriver& driver = ctx.assembly.driver;
  const uint8_t machine = szxMachineId(ctx.memory.MachineKind);
  const bool family128 = machine != 1;

  OutputBuffers& out = OutputBuffersOf(ctx);
  out.FlattenMemoryImage(ctx.memory);
  out.ClearOutBytes();

  out.AppendOutString("ZXST");
  out.AppendOutByte(1);  // version 1.1
  out.AppendOutByte(1);
  out.AppendOutByte(machine);
  out.AppendOutByte(0);

  out.AppendSZXBlockHeader("CRTR", 36);
  out.AppendOutString(std::string_view(kCreator, 32));
  out.AppendOutWord(1);
  out.AppendOutWord(1);

  appendRegisters(out, regs, sp, pc);

  // Without a preset the port keeps bank 0 at 0xC000, where the image has
  // it, rather than whatever the emulated machine last paged in.
  out.AppendSZXBlockHeader("SPCR", 8);
  out.AppendOutByte(ctx.spectrum ? ctx.spectrum->SpectrumBorderColour : 7);
  out.AppendOutByte(driver.P7FFD >= 0 ? static_cast<uint8_t>(driver.P7FFD) : 0);
  out.AppendOutByte(driver.P1FFD >= 0 ? static_cast<uint8_t>(driver.P1FFD) : 0);
  out.AppendOutByte(0);
  out.AppendOutWord(0);
  out.AppendOutWord(0);

  bool ok = true;
  if (family128) {
    for (uint8_t page = 0; page < 8; ++page)
      ok = ok && out.AppendSZXRamPage(Spectrum128BankAddress(ctx.memory, page), page);
  } else {
    ok = out.AppendSZXRamPage(0x4000, 5) && out.AppendSZXRamPage(0x8000, 2) &&
         out.AppendSZXRamPage(0xC000, 0);
  }
  if (!ok) {
    ReportOutputFailure(ctx, FileName, "a RAM page cannot be compressed");
    return false;
  }
  WarnUnheldSnapshotState(ctx, FileName, SnapshotForm::SZX);
  return SaveOutputFile(ctx, FileName, out.outData());
}

}  // namespace tarn
