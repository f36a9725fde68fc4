// Structures, and the end-of-pass bookkeeping of the scopes and structures
// left open.
#include "assembler/Assembly.h"
#include "assembler/ErrorCodes.h"
#include "assembler/Macros.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;

}  // namespace

// Members are laid out from offset 0 by the space directives, which only
// advance the counter while a structure is open; the interrupted segment's
// counters come back at SEND.
void MacroProcessor::Directive_STRUCT() {
  if (StructDepth < 0) StructDepth = 0;
  if (StructDepth >= kStructStackSize) {
    asm_.report.ReportFatalError(kErrorResources);
    return;
  }
  TSegment& seg = asm_.currentSegment();
  ++StructDepth;
  TStructEntry& e = StructStack[static_cast<std::size_t>(StructDepth)];
  e.Segment = asm_.lexer.pCurrSegment;
  e.PC = seg.PC;
  e.StmtStart = seg.StmtStart;
  e.DataStart = seg.DataStart;
  e.bFlow = seg.bFlow;
  asm_.lexer.SaveLexPos(e.OpenPos);
  seg.PC = 0;
  seg.StmtStart = 0;
  seg.DataStart = 0;
  seg.bFlow = 0;
  asm_.emit.bInStruct = true;
}

void MacroProcessor::Directive_SEND() {
  if (StructDepth <= 0 || StructDepth > kStructStackSize) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  TStructEntry& e = StructStack[static_cast<std::size_t>(StructDepth)];
  // Back into the segment the structure interrupted, even if a SEGMENT
  // statement inside it chose another.
  const int32_t index = e.Segment >= 0 && e.Segment < kSegmentCount ? e.Segment : 0;
  TSegment& seg = asm_.Segments[static_cast<std::size_t>(index)];
  seg.PC = e.PC;
  seg.StmtStart = e.StmtStart;
  seg.DataStart = e.DataStart;
  seg.bFlow = e.bFlow;
  FreeLexPos(e.OpenPos);
  --StructDepth;
  asm_.emit.bInStruct = StructDepth > 0;
}

void MacroProcessor::ClearBlocks() {
  for (int i = 1; i <= StructDepth && i <= kStructStackSize; ++i)
    FreeLexPos(StructStack[static_cast<std::size_t>(i)].OpenPos);
  StructDepth = 0;
  asm_.emit.bInStruct = false;
  for (std::size_t i = 0; i < procOpen_.builtCount(); ++i) DropLexPos(procOpen_[i]);
}

void MacroProcessor::ReportOpenBlocks() {
  int& depth = asm_.ProcDepth;
  if (depth >= kProcStackSize) depth = kProcStackSize - 1;
  for (; depth > 0; --depth) {
    TLexPos pos = procOpen_[static_cast<std::size_t>(depth)];
    FreeLexPos(procOpen_[static_cast<std::size_t>(depth)]);
    reportOpenAt(pos);
  }
  asm_.lexer.ProcPrefix.clear();
  if (StructDepth > kStructStackSize) StructDepth = kStructStackSize;
  for (; StructDepth > 0; --StructDepth) {
    TStructEntry& e = StructStack[static_cast<std::size_t>(StructDepth)];
    TLexPos pos = e.OpenPos;
    FreeLexPos(e.OpenPos);
    reportOpenAt(pos);
  }
  asm_.emit.bInStruct = false;
}

}  // namespace tarn
