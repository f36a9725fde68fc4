#include "assembler/Emit.h"

#include <array>
#include <cstdio>

#include "assembler/Assembly.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {

constexpr int kErrorAddress = 205;
constexpr int kErrorInStruct = 210;

}  // namespace

namespace {

// PlantPosition's body, inline for the planting paths.
SourcePos plantPositionOf(const Lexer& lexer) {
  if (lexer.MacroStackDepth > 0) {
    const TMacroStackEntry& e = lexer.MacroStack.built(1);
    return {e.InvocationSrc, static_cast<uint32_t>(e.InvocationLine)};
  }
  if (lexer.AliasDepth > 0) {
    const TAliasStackEntry& e = lexer.AliasStack.built(1);
    return {e.InvocationSrc, static_cast<uint32_t>(e.InvocationLine)};
  }
  return {lexer.cSourceListPos, static_cast<uint32_t>(lexer.StatementLine)};
}

}  // namespace

// The source line a planted byte is attributed to: the outermost macro or
// alias invocation when one is open, else the statement itself.
SourcePos PlantPosition(const Lexer& lexer) {
  return plantPositionOf(lexer);
}

// Every byte of every pass comes through here, or, for the bytes of an
// instruction, a data element or a string, through EmitBytes and plantRun,
// which do for the run what this does for each of its bytes. The passes
// before the output pass only count bytes, and a byte inside its segment
// with no structure open then touches the segment alone: that test is all
// of the inline path, which saves no registers. The rest goes to
// plantPacked, which takes the output pass's common case itself and leaves
// everything else to emitByteFull and plantRunFull, which do the whole work
// afresh.
void Emitter::EmitByte(uint8_t value, bool executable, bool flowContinues, uint8_t writable) {
  if (!bInStruct && !asm_.pass.bOutputPass) [[likely]] {
    TSegment& seg = asm_.currentSegment();
    // Base <= PC + Disp < Base + Size as one unsigned test: an address below
    // the base gives a huge offset.
    const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
    if (static_cast<uint64_t>(a - seg.Base) < seg.Size) [[likely]] {
      seg.PC += 1;
      seg.bFlow = flowContinues ? 1 : 0;
      return;
    }
  }
  plantPacked(value, 1, executable, flowContinues, writable);
}

void Emitter::emitByteFull(uint8_t value, bool executable, bool flowContinues, uint8_t writable) {
  if (bInStruct) {
    asm_.report.ReportError(kErrorInStruct);
    return;
  }
  TSegment& seg = asm_.currentSegment();
  // Signed 64-bit, so that a negative displacement below address 0 is
  // outside every segment rather than wrapping to a high address.
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const int64_t base = seg.Base;
  const bool inside = a >= base && a < base + static_cast<int64_t>(seg.Size);
  if (inside) {
    if (asm_.pass.bOutputPass) {
      // A named segment may reach past FFFFh on purpose; the whole image's
      // default one does not.
      if (a > 0xFFFF && asm_.lexer.pCurrSegment == 0) WarnWrap(a);
      asm_.memory.WriteMemoryCell(static_cast<uint32_t>(a), value, executable, writable,
                                  profileMarking ? 1 : 0, plantPositionOf(asm_.lexer));
    }
  } else {
    asm_.report.ReportError(kErrorAddress);
  }
  seg.PC += 1;
  seg.bFlow = flowContinues ? 1 : 0;
}

// An early pass's run of count bytes wholly inside its segment with no
// structure open: only the counter and the flow move.
inline bool Emitter::countedOnly(uint32_t count, bool flowContinues) {
  if (bInStruct || asm_.pass.bOutputPass) return false;
  TSegment& seg = asm_.currentSegment();
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const uint64_t offset = static_cast<uint64_t>(a - seg.Base);
  if (offset >= seg.Size || seg.Size - offset < count) return false;
  seg.PC += count;
  seg.bFlow = flowContinues ? 1 : 0;
  return true;
}

// The cells of the output pass's common run: count bytes (at least one)
// wholly inside the segment with no structure open, which cannot reach past
// FFFFh in the default segment (the wrap warning's case) and lie in the
// image's remembered block of cells (see RememberedCells). Null for
// everything else, the early passes included.
inline TMemCell* Emitter::straightCells(const TSegment& seg, uint32_t count) {
  if (bInStruct || !asm_.pass.bOutputPass) return nullptr;
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const uint64_t offset = static_cast<uint64_t>(a - seg.Base);
  if (offset >= seg.Size || seg.Size - offset < count) return nullptr;
  if (a + count > 0x10000 && asm_.lexer.pCurrSegment == 0) return nullptr;
  return asm_.memory.RememberedCells(static_cast<uint32_t>(a), count);
}

// The common run planted straight into its cells, which is all that
// emitByteFull or plantRunFull would do with it; only the fallback builds
// the bytes' array, so that this path keeps to the scratch registers.
void Emitter::plantPacked(uint32_t packed, uint32_t count, bool executable, bool flowContinues,
                          uint8_t writable) {
  // The segment is found again after the cells are written: holding it
  // across them costs the single byte's path two more saved registers.
  if (TMemCell* cells = straightCells(asm_.currentSegment(), count)) [[likely]] {
    const SourcePos pos = plantPositionOf(asm_.lexer);
    const uint8_t profile = profileMarking ? 1 : 0;
    for (uint32_t k = 0; k < count; ++k, packed >>= 8)
      MemoryImage::PlantCell(cells[k], static_cast<uint8_t>(packed), executable, writable, profile,
                             pos);
    TSegment& seg = asm_.currentSegment();
    seg.PC += count;
    seg.bFlow = flowContinues ? 1 : 0;
    return;
  }
  plantPackedFull(packed, count, executable, flowContinues, writable);
}

void Emitter::plantPackedFull(uint32_t packed, uint32_t count, bool executable, bool flowContinues,
                              uint8_t writable) {
  if (count == 1) {
    emitByteFull(static_cast<uint8_t>(packed), executable, flowContinues, writable);
    return;
  }
  const std::array<uint8_t, 4> bytes{
      static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
      static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
  plantRunFull(bytes.data(), count, executable, flowContinues, writable);
}

// Like EmitByte: the early passes' run inside its segment only moves the
// counter; the rest is plantRunFull's.
void Emitter::plantRun(const uint8_t* bytes, uint32_t count, uint8_t writable) {
  if (count == 0) return;
  if (countedOnly(count, false)) [[likely]]
    return;
  plantRunFull(bytes, count, false, false, writable);
}

// An instruction's bytes (up to four, the first in the low byte of packed)
// as EmitByte plants them one after another, all with the same marks; only
// the last byte's flow survives, since nothing reads the flow between two
// bytes of one instruction. The early passes' whole run inside its segment
// is one test and one move of the counter.
void Emitter::EmitBytes(uint32_t packed, uint32_t count, bool executable, bool flowContinues,
                        uint8_t writable) {
  if (countedOnly(count, flowContinues)) [[likely]]
    return;
  plantPacked(packed, count, executable, flowContinues, writable);
}

void Emitter::plantRunFull(const uint8_t* bytes, uint32_t count, bool executable,
                           bool flowContinues, uint8_t writable) {
  TSegment& seg = asm_.currentSegment();
  if (TMemCell* cells = straightCells(seg, count)) [[likely]] {
    const SourcePos pos = plantPositionOf(asm_.lexer);
    const uint8_t profile = profileMarking ? 1 : 0;
    for (uint32_t k = 0; k < count; ++k)
      MemoryImage::PlantCell(cells[k], bytes[k], executable, writable, profile, pos);
    seg.PC += count;
    seg.bFlow = flowContinues ? 1 : 0;
    return;
  }
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const int64_t base = seg.Base;
  if (bInStruct || a < base || a + count > base + static_cast<int64_t>(seg.Size)) {
    // Some byte is refused: each byte gets its own error, as one at a time.
    for (uint32_t i = 0; i < count; ++i) EmitByte(bytes[i], executable, flowContinues, writable);
    return;
  }
  if (asm_.pass.bOutputPass) {
    // Only the run's first byte past FFFFh can warn: the others are of the
    // same statement, which WarnWrap warns of once.
    if (asm_.lexer.pCurrSegment == 0 && a + count - 1 > 0xFFFF) WarnWrap(a > 0xFFFF ? a : 0x10000);
    asm_.memory.WriteMemoryCells(static_cast<uint32_t>(a), bytes, count, executable, writable,
                                 profileMarking ? 1 : 0, plantPositionOf(asm_.lexer));
  }
  seg.PC += count;
  seg.bFlow = flowContinues ? 1 : 0;
}

void Emitter::EmitPrefixedOpcode(uint16_t word, uint8_t writable) {
  EmitBytes(word, 2, true, true, writable);
}

void Emitter::EmitPrefixedOpcodeFlowEnd(uint16_t word, uint8_t writable) {
  EmitBytes(word, 2, true, false, writable);
}

void Emitter::WarnWrap(int64_t Address) {
  if (!asm_.memory.AddressesWrapAt64K()) return;
  const Lexer& lx = asm_.lexer;
  const SourcePos at = PlantPosition(lx);
  if (!wrapWarned_.emplace(at.SourceFile, at.SourceLine, lx.cSourceListPos, lx.StatementLine)
           .second)
    return;
  char text[64];
  std::snprintf(text, sizeof text, " - bytes past FFFFh wrap round to %04Xh",
                static_cast<unsigned>(Address & 0xFFFF));
  asm_.report.ReportWarning(asm_.lexer.StatementLine, text);
}

void Emitter::overwriteCell(uint32_t address, uint8_t value, uint8_t writable) {
  asm_.memory.WriteMemoryCell(address, value, false, writable, 0, PlantPosition(asm_.lexer));
}

bool Emitter::IsDataFollowsTarget(uint32_t address) const {
  for (int i = 0; i < inForceCount_; ++i)
    if (inForce_[static_cast<std::size_t>(i)] == address) return true;
  return false;
}

void Emitter::StartAssembly() {
  dbxValue_ = 0;
  dbxIncrement_ = 0;
  collectingCount_ = 0;
  inForceCount_ = 0;
  bInStruct = false;
  profileMarking = false;
}

void Emitter::StartPass() {
  wrapWarned_.clear();
  inForce_ = collecting_;
  inForceCount_ = collectingCount_;
  collectingCount_ = 0;
  bInStruct = false;
  profileMarking = false;
}

}  // namespace tarn
