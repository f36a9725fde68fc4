#include "assembler/Placement.h"

#include <cctype>
#include <memory>
#include <string>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "platform/Files.h"
#include "platform/TextFormat.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kIllegalString = 203;
constexpr int kOutOfResources = 212;
constexpr int kInternalError = 217;
constexpr int kFileNotFound = 245;
constexpr int kSegmentFatal = 220;
constexpr int kMissingMalign = 250;
constexpr int kAlignmentError = 251;

constexpr int kMaxNamedSegment = kSegmentCount - 1;
constexpr int kMaxIncludeDepth = kIncludeStackSize - 1;

bool insideSegment(const TSegment& s) {
  return s.PC >= s.Base && static_cast<uint64_t>(s.PC) < static_cast<uint64_t>(s.Base) + s.Size;
}

// Rounds up in 64 bits so a counter near the top of the range cannot wrap to
// a low address and silently pass the segment check.
uint32_t roundUp(uint32_t pc, uint32_t n) {
  uint64_t r = (static_cast<uint64_t>(pc) + n - 1) / n * n;
  return static_cast<uint32_t>(r);
}

std::string upperCased(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

void Placement::StartAssembly() {
  SegmentCount = 0;
  MAlignDecision.clear();
  MAlignCount = 0;
  bMAlignChanged = false;
  ED71Value = 0;
  RawStart = false;
  viewTaken_.fill(false);
}

void Placement::StartPass() {
  for (auto& s : asm_.Segments) s = TSegment{};
  asm_.Segments[0].Size = kMemCellCount;
  asm_.lexer.pCurrSegment = 0;

  Lexer& lx = asm_.lexer;
  // Entries not built yet are left so (LazyArray).
  for (std::size_t i = 1; i < lx.IncludeStack.builtCount(); ++i) {
    if (lx.IncludeStack[i].RefListIndex != 0) lx.IncludeStack[i].RefListIndex = 0;
    DropLexPos(lx.IncludeStack[i].ReturnLexPos);
  }
  lx.IncludeDepth = 0;

  asm_.statements.blocks.MAlignDepth = 0;
  MAlignCount = 0;
  bMAlignChanged = false;

  ClearNextMap();

  lx.ConstRadix = 8;
  lx.bRadixSet = false;
}

void Placement::ClearNextMap() {
  MemoryImage& m = asm_.memory;
  m.NextMapActive = 0;
  for (uint32_t k = 0; k < m.NextMapSlots.size(); ++k)
    m.NextMapSlots[k] = m.MapAddressToCell(k * 0x2000);
}

void Placement::checkInsideSegment() {
  if (!insideSegment(asm_.currentSegment())) asm_.report.ReportError(Address_Error);
}

// A comma between two operands. Unlike SkipComma it never consumes the end of
// the statement, so a short operand list cannot swallow the next line.
bool Placement::separatorComma() {
  Lexer& lx = asm_.lexer;
  if (lx.AtComma()) {
    lx.NextItem();
    return true;
  }
  asm_.report.ReportError(Syntax_Error);
  return false;
}

void Placement::warnFlowAndClear() {
  TSegment& seg = asm_.currentSegment();
  if (seg.bFlow) asm_.statements.WarnFlow();
  seg.bFlow = 0;
}

// ---------------------------------------------------------------------------
// Address counter

void Placement::Directive_ORG() {
  const uint32_t a = static_cast<uint32_t>(asm_.eval.EvalInteger());
  TSegment& seg = asm_.currentSegment();
  if (asm_.pass.bOutputPass && a != seg.PC) {
    if (seg.bFlow) asm_.statements.WarnFlow();
    seg.bFlow = 0;
    if (*asm_.options.qoCheckORG != 0)
      asm_.report.ReportNote(asm_.lexer.StatementLine,
                             "PC moved from " + hexDigits(seg.PC, 4) + " to " + hexDigits(a, 4));
  }
  seg.PC = a;
  if (asm_.lexer.AcceptComma()) seg.Disp = asm_.eval.EvalInteger();
  checkInsideSegment();
}

void Placement::Directive_DISP() {
  asm_.currentSegment().Disp = asm_.eval.EvalInteger();
}

void Placement::Directive_DISPTO() {
  const int32_t t = asm_.eval.EvalInteger();
  TSegment& seg = asm_.currentSegment();
  seg.Disp = static_cast<int32_t>(static_cast<uint32_t>(t) - seg.PC);
}

void Placement::Directive_ALIGN() {
  warnFlowAndClear();
  const int32_t n = asm_.eval.EvalInteger();
  if (n > 0) {
    TSegment& seg = asm_.currentSegment();
    seg.PC = roundUp(seg.PC, static_cast<uint32_t>(n));
    checkInsideSegment();
  }
}

// ---------------------------------------------------------------------------
// Segments

void Placement::defineSegment(int32_t index) {
  Lexer& lx = asm_.lexer;
  lx.NextItem();  // "=" or ":="
  const int32_t base = asm_.eval.EvalInteger();
  if (asm_.pass.bAbort) return;
  if (!lx.AcceptComma() || lx.AtStatementEnd()) {
    asm_.report.ReportFatalError(kSegmentFatal);
    return;
  }
  const int32_t size = asm_.eval.EvalInteger();
  TSegment& s = asm_.Segments[static_cast<std::size_t>(index)];
  s = TSegment{};
  s.Base = static_cast<uint32_t>(base);
  s.Size = static_cast<uint32_t>(size);
  s.PC = s.StmtStart = s.DataStart = s.Base;
}

void Placement::Directive_SEGMENT() {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.Item != I_Ident) {
    asm_.report.ReportFatalError(kSegmentFatal);
    return;
  }
  const std::string name = lx.ITxt;
  TRec* rec = asm_.symbols.FindSymbol(name, true);

  if (rec == nullptr || rec->Mode == T_Undef) {
    // The table has 255 named records; a further one would write past it.
    if (SegmentCount >= kMaxNamedSegment) {
      asm_.report.ReportError(kOutOfResources);
      return;
    }
    lx.NextItem();
    if (!lx.AtAssignOp()) {
      asm_.report.ReportFatalError(kSegmentFatal);
      return;
    }
    if (rec == nullptr) {
      rec = asm_.symbols.CreateRecord(name);
      asm_.symbols.LinkIntoBucket(rec);
    }
    SegmentCount += 1;
    rec->Mode = T_Segment;
    rec->Val = TExpRes::integer(SegmentCount);
    rec->Line = lx.StatementLine;
    rec->SourceID = lx.cSourceListPos;
    rec->LastPass = asm_.pass.PassNumber;
    defineSegment(SegmentCount);
    return;
  }

  if (rec->Mode != T_Segment) {
    lx.NextItem();
    return;
  }
  lx.NextItem();
  const int32_t index = rec->Val.Int();
  if (index < 1 || index > kMaxNamedSegment) {
    asm_.report.ReportError(kInternalError);
    return;
  }
  rec->LastPass = asm_.pass.PassNumber;
  if (lx.AtAssignOp())
    defineSegment(index);
  else
    lx.pCurrSegment = index;
}

// ---------------------------------------------------------------------------
// MALIGN blocks

void Placement::Directive_MALIGN() {
  Evaluator& ev = asm_.eval;
  Lexer& lx = asm_.lexer;
  const int32_t n = ev.EvalInteger();
  bool f = true;
  if (lx.AcceptComma()) f = ev.EvalInteger() != 0;
  warnFlowAndClear();

  int32_t& depth = asm_.statements.blocks.MAlignDepth;
  if (depth >= kMAlignStackSize || MAlignCount >= kMAlignStatementMax) {
    asm_.report.ReportError(kOutOfResources);
    return;
  }
  depth += 1;
  TSegment& seg = asm_.currentSegment();
  TMAlignLevel& level = MAlignStack[static_cast<std::size_t>(depth)];
  level.StartPC = seg.PC;
  level.N = n < 1 ? 1u : static_cast<uint32_t>(n);
  level.StatementNumber = MAlignCount;
  MAlignCount += 1;

  // The first pass records each statement's decision; later passes follow
  // the record, which MALIGNED may have turned to "align". A statement that
  // appears only in a later pass (conditional assembly) is recorded then.
  const std::size_t no = static_cast<std::size_t>(level.StatementNumber);
  if (MAlignDecision.size() <= no) MAlignDecision.resize(no + 1, f ? 1 : 0);
  if (asm_.pass.PassNumber <= 1)
    MAlignDecision[no] = f ? 1 : 0;
  else
    f = MAlignDecision[no] != 0;

  level.bAligned = f;
  if (f && n >= 1) {
    seg.PC = roundUp(seg.PC, level.N);
    level.StartPC = seg.PC;
  }
  checkInsideSegment();
}

void Placement::Directive_MALIGNED() {
  int32_t& depth = asm_.statements.blocks.MAlignDepth;
  if (depth <= 0) {
    asm_.report.ReportError(kMissingMalign);
    return;
  }
  const TMAlignLevel& level = MAlignStack[static_cast<std::size_t>(depth)];
  const uint32_t pc = asm_.currentSegment().PC;
  const uint32_t n = level.N < 1 ? 1u : level.N;
  // An empty block occupies no address, so it cannot cross a boundary (the
  // address before its start would otherwise count as its last byte).
  const bool crosses = pc > level.StartPC && level.StartPC / n != (pc - 1) / n;
  if (crosses) {
    if (level.bAligned || !asm_.driver.bProgress) {
      asm_.report.ReportError(kAlignmentError);
    } else {
      const std::size_t no = static_cast<std::size_t>(level.StatementNumber);
      if (MAlignDecision.size() <= no) MAlignDecision.resize(no + 1, 0);
      MAlignDecision[no] = 1;
      bMAlignChanged = true;
    }
  }
  depth -= 1;
}

// ---------------------------------------------------------------------------
// INCLUDE

void Placement::Directive_INCLUDE() {
  Lexer& lx = asm_.lexer;
  TExpRes name;
  asm_.eval.EvalExpression(name);
  if (name.Sort != erString) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  bool reload = false;
  if (lx.AcceptComma()) reload = asm_.eval.EvalInteger() != 0;

  const std::string tab = asm_.window.AddSourceFile(name.Str, reload);
  if (tab.empty()) {
    const SourceFileProblem why = asm_.window.LastSourceFileProblem();
    if (why.Fault != platform::FileFault::None) {
      asm_.report.ReportErrorText(kFileNotFound, FileProblemText(name.Str, why.Fault, why.Folder),
                                  true);
      return;
    }
  }
  SourceTable& table = asm_.window.sources();
  // By the record the window opened or found: a tab name can belong to more
  // than one record.
  int index = tab.empty() ? -1 : asm_.window.LastSourceFileIndex();
  if (!tab.empty() && index < 0) index = table.FindSourceTab(tab);
  if (index < 0 || index >= kSourceViewCount) {
    asm_.report.ReportError(kInternalError);
    return;
  }

  // The first include of an assembly takes the window's lines as they
  // stand; later passes read those, whatever a reload does to the record, so
  // every pass assembles the same text.
  const std::size_t slot = static_cast<std::size_t>(index);
  const TSource& rec = table.SourceFiles[slot];
  if (!viewTaken_[slot] || !lx.Sources[slot].SourceLines) {
    lx.AttachSource(index, rec.Lines.share(), rec.ShortName, rec.bHasEditor);
    viewTaken_[slot] = true;
  }

  bool recursive = index == lx.cSourceListPos;
  for (int i = 0; i <= lx.IncludeDepth && i < kIncludeStackSize && !recursive; ++i)
    recursive = lx.IncludeStack[static_cast<std::size_t>(i)].RefListIndex == index;
  if (recursive) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }

  if (lx.IncludeDepth >= kMaxIncludeDepth) {
    asm_.report.ReportError(kOutOfResources);
    return;
  }
  lx.IncludeDepth += 1;
  TSourceRef& ref = lx.IncludeStack[static_cast<std::size_t>(lx.IncludeDepth)];
  ref.RefListIndex = index;
  lx.SaveLexPos(ref.ReturnLexPos);
  lx.cSourceListPos = index;
  lx.ResetLexer();
}

// ---------------------------------------------------------------------------
// Memory marks

void Placement::Directive_MemMark(int token) {
  const int32_t start = asm_.eval.EvalInteger();
  if (!separatorComma()) return;
  const int32_t length = asm_.eval.EvalInteger();
  if (!asm_.pass.bOutputPass || length <= 0) return;

  MemoryImage& m = asm_.memory;
  const uint32_t first = static_cast<uint32_t>(start);
  for (uint32_t k = 0; k < static_cast<uint32_t>(length); ++k) {
    TMemCell& c = m.MemCells[m.MapAddressToCell(first + k)];
    switch (token) {
      case tMEM_CODE:
        c.Executable = 1;
        break;
      case tMEM_VOID:
        c.Executable = c.Readable = c.Writable = 0;
        break;
      case tMEM_RO:
        c.Readable = 1;
        c.Writable = 0;
        break;
      case tMEM_ROM:
        c.Readable = 1;
        c.Writable = 0;
        c.ROM = 1;
        break;
      case tMEM_WO:
        c.Executable = c.Readable = 0;
        c.Writable = 1;
        break;
      case tMEM_VAR:
        c.Executable = 0;
        c.Readable = c.Writable = 1;
        break;
      case tMEM_SMC:
        c.Executable = c.Readable = c.Writable = 1;
        break;
      case tTARNMARKUSED:
        c.Used = 1;
        break;
      case tTARNMARKUNUSED:
        c.Used = 0;
        break;
      default:
        return;
    }
  }
}

// ---------------------------------------------------------------------------
// The emulated machine

bool Placement::applyMachineKeyword(const std::string& k) {
  uint8_t& kind = asm_.memory.MachineKind;
  if (k == "48K") {
    kind = kMachine48K;
  } else if (k == "128K") {
    kind = kMachine128K;
  } else if (k == "2") {
    kind = kMachinePlus2;
  } else if (k == "3") {
    kind = kMachinePlus3;
  } else if (k == "ULA+" || k == "ULAPLUS") {
    kind = (kind == kMachine48K || kind == kMachine128K || kind == kMachinePlus2 ||
            kind == kMachinePlus3)
               ? static_cast<uint8_t>(kind + 1)
               : kMachine48KULAPlus;
  } else if (k == "CPM" || k == "CP/M") {
    kind = kMachineCPM;
  } else if (k == "NASCOM" || k == "NASCOM2") {
    kind = kMachineNascom2;
  } else if (k == "CHESS") {
    kind = kMachineNascom2Chess;
  } else if (k == "OSTREL") {
    kind = kMachineOstrel;
  } else if (k == "MEMBERSHIP" || k == "MEMBERSHIPCARD") {
    kind = kMachineMembership;
  } else if (k == "CPC64") {
    kind = kMachineCPC64;
  } else if (k == "CPC128" || k == "CPC") {
    kind = kMachineCPC128;
  } else if (k == "BATTLE" || k == "TANK") {
    kind = kMachineBattle;
  } else if (k == "NUBRIN") {
    kind = kMachineNubrin;
  } else if (k == "NEXT") {
    kind = kMachineNext;
  } else if (k == "MORVO") {
    kind = kMachineMorvo;
  } else if (k == "RAW") {
    RawStart = true;
  } else if (k == "NOROM") {
    bNoROM = true;
  } else if (k == "NMOS") {
    ED71Value = 0;
  } else if (k == "CMOS") {
    ED71Value = 255;
  } else {
    kind = kMachine48KULAPlus;
    return false;
  }
  return true;
}

void Placement::Directive_EMULATE_SPECTRUM() {
  Lexer& lx = asm_.lexer;
  bNoROM = false;
  const bool bare = lx.AtStatementEnd();
  for (bool more = true; more;) {
    bool known = true;
    if (bare) {
      known = applyMachineKeyword("48K");
      more = false;
    } else {
      known = applyMachineKeyword(upperCased(asm_.eval.EvalString()));
    }
    asm_.model.combMachineType = ListIndexFromMachineKind(asm_.memory.MachineKind);
    if (!known) {
      const int before = asm_.pass.nErrors;
      asm_.report.ReportError(kIllegalString);
      // The list belongs to this error only: a line that already reported
      // another error (say, a keyword that is not a string) gets no list.
      if (asm_.pass.nErrors != before)
        asm_.report.ReportLine(
            " [try these: \"48K, 128K, 2, 3, ULA+, RAW, NOROM, CPM, NASCOM, OSTREL, MEMBERSHIP, "
            "BATTLE, CPC64, CPC128, NUBRIN, MORVO, NMOS, CMOS\"]");
      break;
    }
    if (!bare) more = lx.AcceptComma();
  }
  // The chosen machine's memory layout before anything is planted for it,
  // as its power-on would give it (the Next has no emulation yet).
  if (!asm_.memory.layoutMatches(asm_.model)) asm_.memory.ResetMemoryMap(asm_.model, &asm_.window);
  const uint8_t kind = asm_.memory.MachineKind;
  *asm_.options.qoSupportNext = kind == kMachineNext ? 1 : 0;
  *asm_.options.qoSpectrumFloats = (kind <= kMachinePlus3ULAPlus || kind == kMachineNext) ? 1 : 0;
}

void Placement::Directive_ZXNEXTMAP() {
  MemoryImage& m = asm_.memory;
  if (m.MachineKind != kMachineNext) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  m.NextMapActive = 1;
  for (std::size_t k = 0; k < m.NextMapSlots.size(); ++k) {
    if (k > 0 && !separatorComma()) return;
    const int32_t page = asm_.eval.EvalInteger();
    if (page >= 0) m.NextMapSlots[k] = m.NextPageToCell(page, &asm_.report);
  }
}

void Placement::Directive_SETRADIX() {
  const int32_t n = asm_.eval.EvalInteger();
  asm_.lexer.bRadixSet = true;
  asm_.lexer.ConstRadix = n == 0 ? 10 : n;
}

}  // namespace tarn
