// SNA snapshots: the ZX Spectrum format in its 48K and 128K forms, and the
// Amstrad CPC snapshot. Both are built whole in FlatImage and saved at once.
#include <cctype>
#include <string>
#include <string_view>

#include "assembler/Assembly.h"
#include "assembler/SpectrumServices.h"
#include "memory/Machine.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"
#include "output/Writers.h"

namespace tarn {

namespace {

constexpr uint32_t kSnaHeaderSize = 27;
constexpr uint32_t kSna48Size = kSnaHeaderSize + 0xC000;  // 49,179
constexpr uint32_t kSnaBankSize = 0x4000;

// The file offset of a Z80 address of the 48K view (0x4000 and up).
constexpr uint32_t snaOffset(uint32_t address) {
  return address - 0x4000 + kSnaHeaderSize;
}

// Appends the 16 KB of a RAM bank at Pos in the image, from the cells of its
// two 8 KB halves, and advances Pos.
void CopyBankToSNA(OutputBuffers& out, const MemoryImage& memory, uint32_t bank, uint32_t& Pos) {
  for (uint32_t half = 0; half < 2; ++half) {
    const uint32_t base = memory.BankBase[2 * bank + half];
    for (uint32_t i = 0; i < 0x2000; ++i) {
      const uint32_t cell = base + i < kMemCellCount ? base + i : DiscardCell;
      out.PutFlatByte(Pos++, memory.MemCells[cell].Value);
    }
  }
}

// The cell behind a Z80 address of the 128K form's view: banks 5 and 2, then
// the paged bank.
uint32_t snaBankCell(const MemoryImage& memory, uint32_t address, uint32_t paged) {
  const uint32_t bank = address < 0x8000 ? 5 : address < 0xC000 ? 2 : paged;
  const uint32_t cell = memory.BankBase[2 * bank + ((address >> 13) & 1)] + (address & 0x1FFF);
  return cell < kMemCellCount ? cell : DiscardCell;
}

void putSnaHeader(OutputBuffers& out, const Z80Registers& r, uint16_t SP) {
  out.PutFlatByte(0, r.I);
  out.PutFlatWord(1, r.HLPrime);
  out.PutFlatWord(3, r.DEPrime);
  out.PutFlatWord(5, r.BCPrime);
  out.PutFlatWord(7, r.AFPrime);
  out.PutFlatWord(9, r.HL);
  out.PutFlatWord(11, r.DE);
  out.PutFlatWord(13, r.BC());
  out.PutFlatWord(15, r.IY);
  out.PutFlatWord(17, r.IX);
  out.PutFlatByte(19, r.IFF1 ? 4 : 0);
  out.PutFlatByte(20, r.R);
  out.PutFlatWord(21, r.AF());
  out.PutFlatWord(23, SP);
  out.PutFlatByte(25, r.IM);
  out.PutFlatByte(26, 0);  // border
}

}  // namespace

bool WriteSNASnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC,
                      bool Form128) {
  if (!SnapshotAddressesFit(ctx, FileName, SP, PC)) return false;
  Z80Registers spare;
  const Z80Registers& regs = SnapshotRegisters(ctx, spare);
  uint16_t sp = static_cast<uint16_t>(SP < 0 ? regs.SP : SP);
  const uint16_t pc = static_cast<uint16_t>(PC < 0 ? regs.PC : PC);
  const AssemblerDriver& driver = ctx.assembly.driver;
  const MemoryImage& memory = ctx.memory;
  const uint8_t port = driver.P7FFD >= 0 ? static_cast<uint8_t>(driver.P7FFD)
                                         : (ctx.spectrum ? ctx.spectrum->Last7FFD : 0);

  OutputBuffers& out = OutputBuffersOf(ctx);
  uint32_t length = kSna48Size;
  if (Form128) {
    const uint32_t paged = port & 7u;
    uint32_t pos = kSnaHeaderSize;
    CopyBankToSNA(out, memory, 5, pos);
    CopyBankToSNA(out, memory, 2, pos);
    CopyBankToSNA(out, memory, paged, pos);
    out.PutFlatWord(pos, pc);
    out.PutFlatByte(pos + 2, port);
    out.PutFlatByte(pos + 3, 0);  // TR-DOS ROM not paged
    pos += 4;
    for (uint32_t bank : {0u, 1u, 3u, 4u, 6u, 7u})
      if (bank != paged) CopyBankToSNA(out, memory, bank, pos);
    length = pos;
  } else {
    for (uint32_t a = 0x4000; a < 0x10000; ++a)
      out.PutFlatByte(snaOffset(a), memory.MemCells[memory.MapAddressToCell(a)].Value);
  }

  if (!(Form128 && driver.bOnlyUse128KSNAVector)) {
    // The loader returns to PC by popping it, so it goes on the stack; a
    // stack byte in ROM cannot be stored.
    sp = static_cast<uint16_t>(sp - 2);
    bool inRom = false, overPlanted = false;
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t a = (sp + k) & 0xFFFFu;
      if (a < 0x4000) {
        inRom = true;
        continue;
      }
      const uint32_t cell =
          Form128 ? snaBankCell(memory, a, port & 7u) : memory.MapAddressToCell(a);
      if (cell != DiscardCell && memory.MemCells[cell].Used) overPlanted = true;
      out.PutFlatByte(snaOffset(a), static_cast<uint8_t>(k == 0 ? pc : pc >> 8));
    }
    if (inRom && !Form128)
      SnapshotWarning(ctx, FileName,
                      "the stack pointer puts the pushed PC into ROM, so the snapshot does not "
                      "start at PC");
    if (overPlanted)
      SnapshotWarning(ctx, FileName, "the pushed PC overwrites bytes the source planted below SP");
  }

  putSnaHeader(out, regs, sp);
  WarnUnheldSnapshotState(ctx, FileName, Form128 ? SnapshotForm::SNA128 : SnapshotForm::SNA48);
  return SaveOutputFile(ctx, FileName, out.flatData(length));
}

namespace {

// Version 1 header with the colours, gate array, CRTC, PPI and sound chip of a
// machine just started, as hex-dump lines: an offset, then sixteen bytes.
constexpr std::string_view kCpcTemplate[] = {
    "0010  01 68 00 FF  20 00 80 48  00 26 00 01  01 FE BF 00",
    "0020  00 F8 BF 00  80 01 44 00  8D 7F 3F B6  BF B8 0F 04",
    "0030  0A 13 0C 0B  14 15 0D 06  1E 1F 07 12  19 0A 07 04",
    "0040  8D 00 0D 3F  28 2E 8E 26  00 19 1E 00  07 00 00 30",
    "0050  00 C0 00 3F  28 00 00 00  00 82 0E 5A  00 5A 00 5A",
    "0060  00 00 3F 00  00 00 00 00  00 00 00 40  00 00 00 00",
};

// Exactly 32 characters, no terminator.
constexpr char kCpcText[] = "Generated by Tarn z80 assembler ";
static_assert(sizeof kCpcText - 1 == 32);

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next hexadecimal number of Line from At on, blanks skipped.
uint32_t nextHex(std::string_view Line, std::size_t& At) {
  while (At < Line.size() && Line[At] == ' ') ++At;
  uint32_t v = 0;
  for (int d; At < Line.size() && (d = hexValue(Line[At])) >= 0; ++At)
    v = v * 16 + static_cast<uint32_t>(d);
  return v;
}

void applyTemplateLine(OutputBuffers& out, std::string_view Line) {
  std::size_t at = 0;
  const uint32_t offset = nextHex(Line, at);
  for (uint32_t i = 0; i < 16; ++i)
    out.PutFlatByte(offset + i, static_cast<uint8_t>(nextHex(Line, at)));
}

}  // namespace

bool WriteCPCSnapshot(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC) {
  if (!SnapshotAddressesFit(ctx, FileName, SP, PC)) return false;
  Z80Registers spare;
  const Z80Registers& r = SnapshotRegisters(ctx, spare);
  const uint16_t sp = static_cast<uint16_t>(SP < 0 ? r.SP : SP);
  const uint16_t pc = static_cast<uint16_t>(PC < 0 ? r.PC : PC);
  const MemoryImage& memory = ctx.memory;
  const uint32_t size = memory.MachineKind == kMachineCPC128 ? 0x20000 : 0x10000;

  OutputBuffers& out = OutputBuffersOf(ctx);
  for (uint32_t a = 0; a < size; ++a)
    out.PutFlatByte(256 + a, memory.MemCells[memory.MapAddressToCell(a)].Value);
  for (uint32_t i = 0; i < 256; ++i) out.PutFlatByte(i, 0);
  out.PutFlatString(0, "MV - SNA");
  for (std::string_view line : kCpcTemplate) applyTemplateLine(out, line);
  out.PutFlatString(0xE0, std::string_view(kCpcText, 32));

  const uint8_t regs8[] = {r.F,
                           r.A,
                           r.C,
                           r.B,
                           static_cast<uint8_t>(r.DE),
                           static_cast<uint8_t>(r.DE >> 8),
                           static_cast<uint8_t>(r.HL),
                           static_cast<uint8_t>(r.HL >> 8),
                           r.R,
                           r.I};
  for (uint32_t i = 0; i < sizeof regs8; ++i) out.PutFlatByte(0x11 + i, regs8[i]);
  out.PutFlatByte(0x1B, 1);  // IFF0
  out.PutFlatByte(0x1C, 1);  // IFF1
  out.PutFlatWord(0x1D, r.IX);
  out.PutFlatWord(0x1F, r.IY);
  out.PutFlatWord(0x21, sp);
  out.PutFlatWord(0x23, pc);
  out.PutFlatByte(0x25, 1);  // interrupt mode
  out.PutFlatWord(0x26, r.AFPrime);
  out.PutFlatWord(0x28, r.BCPrime);
  out.PutFlatWord(0x2A, r.DEPrime);
  out.PutFlatWord(0x2C, r.HLPrime);
  out.PutFlatWord(0x6B, static_cast<uint16_t>((size + 1023) / 1024));

  WarnUnheldSnapshotState(ctx, FileName, SnapshotForm::CPC);
  return SaveOutputFile(ctx, FileName, out.flatData(256 + size));
}

}  // namespace tarn
