/*
 * Turns the processor's registers and the memory around them into display texts, and writes typed
 * values back into the registers. A refresh fills the register texts first, then the disassembly
 * line and memory rows of the emulation page in front, then the run line and, if shown, the AY
 * registers. Callbacks tell the owner when the texts can be copied. An accepted edit ends in the
 * same refresh, so the display shows the value as stored.
 */
#include "ide/RegisterPanel.h"

#include <cstdio>

#include "assembler/CommonServices.h"
#include "disasm/LineDisassembler.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  // Rejects digits too large for the base, such as 'A' (10) in base 10, along with characters that
  // are no digit at all.
  return d < base ? d : -1;
}

// All of Digits in Base; false when empty, a digit is wrong or it overflows
// 32 bits.
bool readDigits(const std::string& Digits, int Base, uint32_t& Value) {
  if (Digits.empty()) return false;
  uint64_t v = 0;
  for (char c : Digits) {
    const int d = digitValue(c, Base);
    if (d < 0) return false;
    v = v * static_cast<uint64_t>(Base) + static_cast<uint64_t>(d);
    // Checked after each digit, so the value is below 2^32 before the next multiplication and the
    // 64-bit sum cannot overflow.
    if (v > 0xFFFFFFFFull) return false;
  }
  Value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

const char* RegisterEditName(int Tag) {
  static constexpr std::array<const char*, kRegisterTagCount> kNames{
      "eRegBC",   "eRegDE",   "eRegHL", "eRegIX", "eRegIY",  "eRegSP",  "eRegPC", "eRegBC_P",
      "eRegDE_P", "eRegHL_P", "eRegA",  "eRegF",  "eRegA_P", "eRegF_P", "eRegI",  "eRegR"};
  return Tag >= 0 && Tag < kRegisterTagCount ? kNames[static_cast<std::size_t>(Tag)] : "";
}

// Digits is a minimum width: a larger value prints in full, so 0x12345 with 4 digits gives
// "12345".
std::string HexDigits(uint32_t V, int Digits) {
  char t[16];
  std::snprintf(t, sizeof t, "%0*X", Digits, V);
  return t;
}

// Bit 7 comes first and a clear bit leaves a dot: 0x41 gives ".Z.....C".
std::string FlagString(uint8_t F) {
  static constexpr char kSet[] = "SZ5H3VNC";
  std::string s(8, '.');
  for (int i = 0; i < 8; ++i)
    if (F & (0x80 >> i)) s[static_cast<std::size_t>(i)] = kSet[i];
  return s;
}

// A plain number is read as hexadecimal: "10" gives 16, "10." gives 10 and "%10" gives 2. The cut
// at the colon has to come before the suffix tests, or the dots of a flag text could pass for the
// decimal mark. On failure Value is left alone and Error quotes the text as typed.
bool ParseRegisterText(const std::string& Text, uint32_t& Value, std::string& Error) {
  std::string t = Text;
  // The flag edits show "12:SZ..H..."; the number is what precedes the colon.
  if (const auto colon = t.find(':'); colon != std::string::npos) t.resize(colon);
  const auto first = t.find_first_not_of(" \t");
  const auto last = t.find_last_not_of(" \t");
  t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
  bool ok = false;
  if (!t.empty()) {
    const char head = t.front();
    const char tail = t.back();
    if (head == '$' || head == '#')
      ok = readDigits(t.substr(1), 16, Value);
    else if (t.size() > 2 && head == '0' && (t[1] == 'x' || t[1] == 'X'))
      ok = readDigits(t.substr(2), 16, Value);
    else if (head == '%')
      ok = readDigits(t.substr(1), 2, Value);
    else if (tail == 'h' || tail == 'H')
      ok = readDigits(t.substr(0, t.size() - 1), 16, Value);
    else if (tail == '.')
      ok = readDigits(t.substr(0, t.size() - 1), 10, Value);
    else
      ok = readDigits(t, 16, Value);
  }
  if (!ok)
    Error = "\"" + Text +
            "\" is not a number I can put in a register. Hexadecimal: 1234, $1234, 0x1234 or "
            "1234h; binary: %1010; decimal: 1234.";
  return ok;
}

RegisterPanel::RegisterPanel(WindowModel& Model, const SourceTable& Sources,
                             Z80Registers& Registers, MemoryImage& Memory, MachineSet& Machines,
                             EmulatorArea& Emulator, EmulatorHost& Host)
    : model_(Model),
      sources_(Sources),
      regs_(Registers),
      memory_(Memory),
      machines_(Machines),
      emulator_(Emulator),
      host_(Host) {}

uint8_t RegisterPanel::byteAt(uint32_t Address) const {
  return memory_.MemCells[memory_.Z80AddressToCell(Address)].Value;
}

// Addresses outside 0..FFFF show as ".." instead of wrapping, though the label in front does wrap.
// With HL = 5 the row starts at -10: the label is FFF6, ten places show dots, and the byte at 0
// follows.
std::string RegisterPanel::MemoryRowText(int32_t Address) const {
  std::string s = HexDigits(static_cast<uint32_t>(Address) & 0xFFFF, 4);
  s.reserve(4 + 31 * 3);
  for (int64_t a = Address; a < int64_t{Address} + 31; ++a) {
    if (a < 0 || a > 0xFFFF) {
      s += " ..";
    } else {
      s += ' ';
      s += HexDigits(byteAt(static_cast<uint32_t>(a)), 2);
    }
  }
  return s;
}

// Starting 15 bytes early puts the byte a register points to in the middle of the 31. The SP row
// starts at SP itself, as the stack's contents lie from there upwards.
void RegisterPanel::writeRows(std::array<std::string, 6>& Rows) const {
  Rows[0] = MemoryRowText(int32_t{regs_.HL} - 15);
  Rows[1] = MemoryRowText(int32_t{regs_.IX} - 15);
  Rows[2] = MemoryRowText(int32_t{regs_.IY} - 15);
  Rows[3] = MemoryRowText(int32_t{regs_.BC()} - 15);
  Rows[4] = MemoryRowText(int32_t{regs_.DE} - 15);
  Rows[5] = MemoryRowText(int32_t{regs_.SP});
}

void RegisterPanel::UpdateRegisterDisplay(bool RunLine) {
  const Z80Registers& r = regs_;
  if (cbIntEnabled != r.IFF1) cbIntEnabled = r.IFF1;
  eReg[kTagA] = HexDigits(r.A, 2);
  // ParseRegisterText cuts this form at the colon, so the text can be entered again unchanged.
  eReg[kTagF] = HexDigits(r.F, 2) + ":" + FlagString(r.F);
  eReg[kTagAPrime] = HexDigits(r.AFPrime >> 8, 2);
  eReg[kTagFPrime] = HexDigits(r.AFPrime & 0xFF, 2) + ":" + FlagString(r.AFPrime & 0xFF);
  eReg[kTagBC] = HexDigits(r.BC(), 4);
  eReg[kTagDE] = HexDigits(r.DE, 4);
  eReg[kTagHL] = HexDigits(r.HL, 4);
  eReg[kTagIX] = HexDigits(r.IX, 4);
  eReg[kTagIY] = HexDigits(r.IY, 4);
  eReg[kTagSP] = HexDigits(r.SP, 4);
  eReg[kTagPC] = HexDigits(r.PC, 4);
  eReg[kTagBCPrime] = HexDigits(r.BCPrime, 4);
  eReg[kTagDEPrime] = HexDigits(r.DEPrime, 4);
  eReg[kTagHLPrime] = HexDigits(r.HLPrime, 4);
  eReg[kTagI] = HexDigits(r.I, 2);
  eReg[kTagR] = HexDigits(r.R, 2);
  // Without a Spectrum machine both paging values show as 00.
  const SpectrumSharedState* shared =
      machines_.emu->Spectrum ? &machines_.emu->Spectrum->shared() : nullptr;
  eZXMemPage = HexDigits(shared ? shared->Last7FFD : 0, 2);
  eZXMemPage2 = HexDigits(shared ? shared->Last1FFD : 0, 2);

  // Only the page in front gets new texts; the other keeps those of its own last refresh.
  const HostPage page = host_.mainPage();
  if (page == HostPage::Emulation || page == HostPage::Emulation2) {
    LineDisassemblerContext context;
    context.memory = &memory_;
    context.sources = &sources_;
    context.cbDissUsesSourceCode = model_.cbDissUsesSourceCode;
    context.cbKavraUseCommaInConditionals = model_.cbKavraUseCommaInConditionals;
    std::string text;
    LineDisassemble(r.PC, text, context);
    (page == HostPage::Emulation ? EmuLine : EmuLine_Alt) = CollapseSpaces(text);
    writeRows(page == HostPage::Emulation ? qelCon1Rows : qelCon1AltRows);
  }
  if (RunLine || emulator_.bShowEmulationInSource) {
    // The memory cell at PC carries the source file and line, which is how an address leads to a
    // place in the source.
    const TMemCell& cell = memory_.MemCells[memory_.Z80AddressToCell(r.PC)];
    emulator_.SetRunLine(cell.SourceFile, static_cast<int>(cell.SourceLine));
  }
  if (AfterRefresh) AfterRefresh();
  if (gbAY_RegsVisible && machines_.spectrum) {
    const auto& R = machines_.spectrum->Model.Ports.Ay.AyRegisters;
    // Tone periods have 12 bits, the upper four from the odd register: R1 = 2 and R0 = 5A show as
    // 25A.
    eAY[0] = HexDigits((R[1] & 15) * 256u + R[0], 3);
    eAY[1] = HexDigits((R[3] & 15) * 256u + R[2], 3);
    eAY[2] = HexDigits((R[5] & 15) * 256u + R[4], 3);
    eAY[3] = HexDigits(R[6] & 31, 2);
    eAY[4] = HexDigits(R[7], 2);
    eAY[5] = HexDigits(R[8], 2);
    eAY[6] = HexDigits(R[9], 2);
    eAY[7] = HexDigits(R[10], 2);
    eAY[8] = HexDigits(R[12] * 256u + R[11], 4);
    eAY[9] = HexDigits(R[13] & 15, 1);
  }
  // Comes last, so the owner sees the finished texts, the AY values included.
  if (Changed) Changed();
}

// Empties the rows of both pages, since the refresh at the end fills at most one of them. The
// reset callback runs before that refresh, so a console can be cleared first and then filled.
void RegisterPanel::InitRegisterConsoles() {
  qelCon1Rows.fill({});
  qelCon1AltRows.fill({});
  bConsolesCleared = true;
  if (ConsolesReset) ConsolesReset();
  UpdateRegisterDisplay(false);
}

// A bad tag or an unreadable text returns false with the registers unchanged.
bool RegisterPanel::eRegEnter(int Tag, const std::string& Text) {
  if (Tag < 0 || Tag >= kRegisterTagCount) return false;
  uint32_t v = 0;
  std::string error;
  if (!ParseRegisterText(Text, v, error)) {
    if (ShowMessage) ShowMessage(error);
    return false;
  }
  Z80Registers& r = regs_;
  // Values too wide for a register lose their upper bits: 12345 puts 2345 in a 16-bit register and
  // 45 in an 8-bit one.
  const auto w = static_cast<uint16_t>(v);
  const auto b = static_cast<uint8_t>(v);
  switch (Tag) {
    case kTagBC:
      r.setBC(w);
      break;
    case kTagDE:
      r.DE = w;
      break;
    case kTagHL:
      r.HL = w;
      break;
    case kTagIX:
      r.IX = w;
      break;
    case kTagIY:
      r.IY = w;
      break;
    case kTagSP:
      r.SP = w;
      break;
    case kTagPC:
      r.PC = w;
      break;
    case kTagBCPrime:
      r.BCPrime = w;
      break;
    case kTagDEPrime:
      r.DEPrime = w;
      break;
    case kTagHLPrime:
      r.HLPrime = w;
      break;
    case kTagA:
      r.A = b;
      break;
    case kTagF:
      r.F = b;
      break;
    case kTagAPrime:
      // Both halves of the alternate pair share one word, so an edit keeps the other half: 1234
      // with A' set to 56 becomes 5634.
      r.AFPrime = static_cast<uint16_t>(b << 8 | (r.AFPrime & 0xFF));
      break;
    case kTagFPrime:
      r.AFPrime = static_cast<uint16_t>((r.AFPrime & 0xFF00) | b);
      break;
    case kTagI:
      r.I = b;
      break;
    case kTagR:
      r.R = b;
      break;
    default:
      break;
  }
  UpdateRegisterDisplay(false);
  return true;
}

}  // namespace tarn
