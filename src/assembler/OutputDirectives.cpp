// The output statements: each checks its operands in every pass and, in the
// output pass, fills one record of the output-file queue.
#include "assembler/OutputDirectives.h"

#include <cctype>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kErrorResources = 212;
// Ranges and tape blocks must end inside the memory image.
constexpr int64_t kImageEnd = kMemCellCount;

bool validCoreString(const std::string& s) {
  int numbers = 0;
  std::size_t i = 0;
  while (i <= s.size()) {
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (digits == 0 || digits > 3) return false;
    ++numbers;
    if (i == s.size()) break;
    if (s[i] != '.') return false;
    ++i;
  }
  return numbers == 3;
}

}  // namespace

OutputDirectives::OutputDirectives(Assembly& assembly) : asm_(assembly) {
  asm_.eval.outputFiles = &asm_.outputs;
}

void OutputDirectives::StartAssembly() {
  SymbolExportOptions = 0;
  bComparisonData = false;
}

bool OutputDirectives::Directive(TToken t) {
  errorsAtStart_ = asm_.pass.nErrors;
  switch (t) {
    case tOUTPUT_SZX:
      outputSnapshot(ftSZX);
      return true;
    case tOUTPUT_Z80:
      outputSnapshot(ftZ80);
      return true;
    case tOUTPUT_SNA:
      outputSnapshot(ftSNA);
      return true;
    case tOUTPUT_TAP:
      outputTape(ftTAP);
      return true;
    case tOUTPUT_TZX:
      outputTape(ftTZX);
      return true;
    case tOUTPUT_TAP_AUTO:
      outputTapeAuto(ftTAP);
      return true;
    case tOUTPUT_TZX_AUTO:
      outputTapeAuto(ftTZX);
      return true;
    case tOUTPUT_TAP_BLOCK:
    case tOUTPUT_TZX_BLOCK:
      outputTapeBlock();
      return true;
    case tOUTPUT_BIN:
      outputBin();
      return true;
    case tOUTPUT_HEX:
      outputHex();
      return true;
    case tOUTPUT_INTEL:
      outputRange(ftIntelHex);
      return true;
    case tOUTPUT_SREC:
      outputRange(ftSrecHex);
      return true;
    case tOUTPUT_DB:
      outputRange(ftHexDB);
      return true;
    case tOUTPUT_CPM:
      outputRange(ftCPM);
      return true;
    case tOUTPUT_DH:
      outputDH();
      return true;
    case tOUTPUT_UNIT:
      outputUnit();
      return true;
    case tOUTPUT_C:
      outputC();
      return true;
    case tOUTPUT_KELO:
      outputKelo();
      return true;
    case tOUTPUT_LIST:
      outputList();
      return true;
    case tOUTPUT_TEXT:
      outputText();
      return true;
    case tOUTPUT_MAP:
      outputMap();
      return true;
    case tEXPORT_SYM:
      exportSym();
      return true;
    case tOUTPUT_NEX:
      outputNex();
      return true;
    case tOUTPUT_NEX_SCREEN:
      outputNexScreen();
      return true;
    case tOUTPUT_NEX_PALETTE:
      outputNexPalette();
      return true;
    case tOUTPUT_NEX_DATA:
      outputNexData();
      return true;
    case tOUTPUT_CON:
    case tOUTPUT_CON_DATA:
    case tOUTPUT_CON_SCREEN:
    case tOUTPUT_CON_PALETTE:
      // Accepted for sources written for another target; they produce nothing.
      return true;
    case tTARNINVOKE:
      invoke();
      return true;
    case tTARNCOPYFILE:
      fileOperation(ftFileCopy);
      return true;
    case tTARNMOVEFILE:
      fileOperation(ftFileMove);
      return true;
    case tTARNDELETEFILE:
      deleteFile();
      return true;
    case tIMPORT_BIN:
      importBin(false);
      return true;
    case tIMPORT_COMPARISON:
      importBin(true);
      return true;
    case tIMPORT_HEX:
      importHex();
      return true;
    case tIMPORT_CPM:
      importCpm();
      return true;
    case tTARNPRINT:
    case tTARNPRINTHEX:
    case tTARNPRINTROMAN:
      print(t);
      return true;
    case tTARNERROR:
      raiseError(false);
      return true;
    case tTARNERRORHEX:
      raiseError(true);
      return true;
    case tTARNCOMPRESS:
      compress();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Operand helpers

bool OutputDirectives::failed() const {
  return asm_.pass.nErrors != errorsAtStart_ || asm_.pass.bAbort;
}

void OutputDirectives::fail(int code) {
  asm_.report.ReportError(code);
  asm_.lexer.SkipStatement();
}

bool OutputDirectives::stringOperand(std::string& out) {
  TExpRes v;
  asm_.eval.EvalExpression(v);
  if (failed()) {
    asm_.lexer.SkipStatement();
    return false;
  }
  if (v.Sort != erString) {
    fail(Syntax_Error);
    return false;
  }
  out = std::move(v.Str);
  return true;
}

bool OutputDirectives::fileName(std::string& name, bool bResolveEmpty) {
  if (!stringOperand(name)) return false;
  if (bResolveEmpty || !name.empty()) ResolveSourcePathInPlace(asm_.window.sources(), name);
  return true;
}

bool OutputDirectives::integer(int32_t& out) {
  out = asm_.eval.EvalInteger();
  if (!failed()) return true;
  asm_.lexer.SkipStatement();
  return false;
}

bool OutputDirectives::positive(int32_t& out, const std::string& what) {
  out = asm_.statements.EvalPositiveInt(what);
  if (!failed()) return true;
  asm_.lexer.SkipStatement();
  return false;
}

bool OutputDirectives::comma() {
  if (asm_.lexer.AcceptComma()) return true;
  fail(Syntax_Error);
  return false;
}

int OutputDirectives::queueEntry(const std::string& name, bool bNew, TFileKind kind, bool bQuiet) {
  const int k = asm_.outputs.FindOrAddOutputFile(name, bNew, kind);
  if (k < 1 && !bQuiet) fail(kErrorResources);
  return k;
}

void OutputDirectives::setDataEntry(TFILE_Def& e, TFileKind kind, const std::string& name,
                                    int32_t start, int32_t length) {
  e.Sort = kind;
  e.FileName = name;
  e.UnitName.clear();
  e.UnitVarName.clear();
  e.Comment.clear();
  e.Start = static_cast<uint32_t>(start);
  e.Length = static_cast<uint32_t>(length);
}

void OutputDirectives::warn(const std::string& text) {
  asm_.report.ReportWarning(asm_.lexer.StatementLine, text);
}

void OutputDirectives::setPCRegister(int32_t pc) {
  if (pc > 0 && asm_.pass.bOutputPass) asm_.driver.SetPCRegister(static_cast<uint32_t>(pc));
}

void OutputDirectives::setSPRegister(int32_t sp) {
  if (sp > 0 && asm_.pass.bOutputPass && asm_.driver.registers)
    asm_.driver.registers->SP = static_cast<uint16_t>(sp);
}

// ---------------------------------------------------------------------------
// Snapshots

void OutputDirectives::outputSnapshot(TFileKind kind) {
  std::string name;
  if (!fileName(name)) return;
  int32_t sp = -1, pc = -1;
  if (asm_.lexer.AcceptComma()) {
    if (!positive(sp, "SP must be positive")) return;
    if (!comma() || !positive(pc, "PC must be positive")) return;
  }
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = kind;
  e.FileName = name;
  e.PC = pc;
  e.SP = sp;
  setPCRegister(pc);
  setSPRegister(sp);
}

// ---------------------------------------------------------------------------
// Tapes

void OutputDirectives::executeWarning(int32_t execute) {
  const WindowModel& m = asm_.model;
  if ((IsModel128K(m) || IsModelNext(m)) && execute >= 49152)
    warn(" - this execute address may fail. Try one below $C000");
}

bool OutputDirectives::tapeBlock(int32_t& base, int32_t& length) {
  if (!positive(base, "Base address must be positive")) return false;
  if (!comma() || !positive(length, "Block Length must be positive")) return false;
  if (static_cast<int64_t>(base) + length > kImageEnd) {
    fail(Range_Error);
    return false;
  }
  return true;
}

void OutputDirectives::outputTape(TFileKind kind) {
  Lexer& lx = asm_.lexer;
  std::string name, text2, text3;
  if (!fileName(name) || !comma() || !stringOperand(text2) || !comma() || !stringOperand(text3) ||
      !comma())
    return;
  int32_t start = 0, length = 0;
  if (!positive(start, "Start Address must be positive")) return;
  if (!comma() || !positive(length, "Length must be positive")) return;
  if (static_cast<int64_t>(start) + length > kImageEnd) {
    fail(Range_Error);
    return;
  }
  int32_t mode = 0, execute = start, options = 0x10001;
  if (lx.AcceptComma()) {
    if (!positive(mode, "Option value must be positive")) return;
    if (mode > 4) {
      asm_.report.ReportErrorText(
          Range_Error, ": there is no tape mode " + std::to_string(mode) + " (modes 0..4)", true);
      return;
    }
    if (lx.AcceptComma()) {
      if (!positive(execute, "Execute addr must be positive")) return;
      if (lx.AcceptComma() && !integer(options)) return;
    }
  }
  int32_t segments = 0, delay = 0;
  if (mode == 4) {
    if (!comma() || !positive(segments, "Number of segments must be positive")) return;
    if (!comma() || !positive(delay, "Delay must be positive")) return;
  }
  // Modes 3 and 4 carry blocks: the range itself, then the further pairs.
  TBLOCK_LIST blocks{};
  int32_t count = 0;
  if (mode == 3 || mode == 4) {
    blocks[0] = {static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
    count = 1;
    while (count < kBlockListSize && lx.AcceptComma()) {
      int32_t base = 0, len = 0;
      if (!tapeBlock(base, len)) return;
      blocks[static_cast<std::size_t>(count++)] = {static_cast<uint32_t>(base),
                                                   static_cast<uint32_t>(len)};
    }
  }
  executeWarning(execute);
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = kind;
  e.FileName = name;
  e.UnitName = text2;
  e.Comment = text3;
  e.Param1 = static_cast<uint32_t>(start);
  e.Param2 = static_cast<uint32_t>(length);
  e.Param3 = static_cast<uint32_t>(mode);
  e.Param4 = static_cast<uint32_t>(execute);
  e.Param5 = static_cast<uint32_t>(options);
  e.Param6 = static_cast<uint32_t>(segments);
  e.Param7 = static_cast<uint32_t>(delay);
  e.BlockCnt = count;
  e.BlockList = blocks;
  e.bAuto = false;
  asm_.driver.SetPCRegister(static_cast<uint32_t>(execute));
}

void OutputDirectives::outputTapeAuto(TFileKind kind) {
  Lexer& lx = asm_.lexer;
  std::string name, text2, text3;
  if (!fileName(name) || !comma() || !stringOperand(text2) || !comma() || !stringOperand(text3))
    return;
  int32_t mode = 3, execute = -1, options = 0x10001;
  if (lx.AcceptComma()) {
    if (!positive(mode, "Mode value must be positive (0..3)")) return;
    if (mode > 3) {
      asm_.report.ReportErrorText(
          Range_Error,
          ": Mode must be in the range 0..3, have you forgotten the mode valueand put the "
          "execution address here?",
          true);
      return;
    }
    if (lx.AcceptComma()) {
      if (!positive(execute, "Execute addr must be positive")) return;
      if (lx.AcceptComma() && !positive(options, "Options must be positive")) return;
    }
  }
  executeWarning(execute);
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = kind;
  e.FileName = name;
  e.UnitName = text2;
  e.Comment = text3;
  e.Param1 = e.Param2 = 0;
  e.Param3 = static_cast<uint32_t>(mode);
  e.Param4 = static_cast<uint32_t>(execute);
  e.Param5 = static_cast<uint32_t>(options);
  e.Param6 = e.Param7 = 0;
  e.BlockCnt = 0;
  e.bAuto = true;
  asm_.driver.SetPCRegister(execute < 0 ? 0xFFFFu : static_cast<uint32_t>(execute));
}

void OutputDirectives::outputTapeBlock() {
  Lexer& lx = asm_.lexer;
  std::string name;
  if (!fileName(name)) return;
  TBLOCK_LIST blocks{};
  int32_t count = 0;
  while (lx.AcceptComma()) {
    int32_t base = 0, len = 0;
    if (!tapeBlock(base, len)) return;
    if (count >= kBlockListSize) {
      fail(kErrorResources);
      return;
    }
    blocks[static_cast<std::size_t>(count++)] = {static_cast<uint32_t>(base),
                                                 static_cast<uint32_t>(len)};
  }
  if (!asm_.pass.bOutputPass) return;
  OutputFileQueue& q = asm_.outputs;
  int k = q.FindOutputFileOfKind(name, ftTAP);
  if (k < 1) k = q.FindOutputFileOfKind(name, ftTZX);
  if (k < 1 || (q.entry(k).Param3 != 3 && q.entry(k).Param3 != 4)) {
    fail(Syntax_Error);
    return;
  }
  TFILE_Def& e = q.entry(k);
  // The block list has a fixed size: a tape that would outgrow it is refused
  // rather than written past its end.
  if (e.BlockCnt < 0 || e.BlockCnt + count > kBlockListSize) {
    fail(kErrorResources);
    return;
  }
  for (int32_t i = 0; i < count; ++i)
    e.BlockList[static_cast<std::size_t>(e.BlockCnt++)] = blocks[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
// Data files

void OutputDirectives::outputBin() {
  std::string name;
  int32_t start = 0, length = 0, offset = 0;
  if (!fileName(name) || !comma() || !integer(start) || !comma() || !integer(length)) return;
  const bool insert = asm_.lexer.AcceptComma();
  if (insert && !positive(offset, "Offset must be positive")) return;
  if (!asm_.pass.bOutputPass) return;
  const TFileKind kind = insert ? ftBinaryInsert : ftBinary;
  const int k = queueEntry(name, insert, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, kind, name, start, length);
  if (insert) e.Param1 = static_cast<uint32_t>(offset);
}

void OutputDirectives::outputHex() {
  Lexer& lx = asm_.lexer;
  std::string name;
  int32_t start = 0, length = 0, digits = 4, perLine = 16;
  if (!fileName(name) || !comma() || !integer(start) || !comma() || !integer(length)) return;
  if (lx.AcceptComma()) {
    if (!positive(digits, "Addr Width must be positive")) return;
    if (lx.AcceptComma() && !positive(perLine, "Data Width must be positive")) return;
  }
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, ftRawHex);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, ftRawHex, name, start, length);
  e.Param1 = static_cast<uint32_t>(digits);
  e.Param2 = static_cast<uint32_t>(perLine);
}

void OutputDirectives::outputRange(TFileKind kind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!fileName(name) || !comma() || !integer(start) || !comma() || !integer(length)) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, kind, name, start, length);
  if (kind == ftCPM)
    e.Param1 = static_cast<uint32_t>(GetSymbolInt(asm_.symbols, "Tarn_cpm_user", 0));
}

void OutputDirectives::outputDH() {
  std::string name;
  int32_t start = 0, length = 0, perLine = 32;
  if (!fileName(name) || !comma() || !integer(start) || !comma() || !integer(length)) return;
  if (asm_.lexer.AcceptComma() && !positive(perLine, "Data Width must be positive")) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, ftHexDH);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, ftHexDH, name, start, length);
  e.Param2 = static_cast<uint32_t>(perLine);
}

void OutputDirectives::outputUnit() {
  std::string name, unit, var, comment;
  int32_t start = 0, length = 0;
  if (!fileName(name) || !comma() || !stringOperand(unit) || !comma() || !stringOperand(var) ||
      !comma() || !stringOperand(comment) || !comma() || !integer(start) || !comma() ||
      !integer(length))
    return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, ftDelphiUnit);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, ftDelphiUnit, name, start, length);
  e.UnitName = unit;
  e.UnitVarName = var;
  e.Comment = comment;
}

void OutputDirectives::outputC() {
  std::string name, guard, array, comment;
  int32_t start = 0, length = 0, width = 1;
  if (!fileName(name) || !comma() || !stringOperand(guard) || !comma() || !stringOperand(array) ||
      !comma() || !stringOperand(comment) || !comma() || !integer(start) || !comma() ||
      !integer(length))
    return;
  if (asm_.lexer.AcceptComma()) {
    if (!positive(width, "Data Width must be 1,2 or 4")) return;
    if (width != 1 && width != 2 && width != 4) {
      fail(Range_Error);
      return;
    }
  }
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, ftCrayonArray);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, ftCrayonArray, name, start, length);
  e.UnitName = guard;
  e.UnitVarName = array;
  e.Comment = comment;
  e.Param2 = static_cast<uint32_t>(width);
}

void OutputDirectives::outputKelo() {
  int32_t base = 0, length = 0, execute = -1;
  if (!positive(base, "Base address must be positive")) return;
  if (!comma() || !positive(length, "Length must be positive")) return;
  if (asm_.lexer.AcceptComma() && !positive(execute, "Execute address must be positive")) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry("Torvex", true, ftKelo);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  setDataEntry(e, ftKelo, "Torvex", base, length);
  e.PC = execute;
}

// ---------------------------------------------------------------------------
// Listings, texts, maps and symbols

void OutputDirectives::outputList() {
  std::string name;
  int32_t options = 0;
  if (!fileName(name, false)) return;
  if (asm_.lexer.AcceptComma() && !integer(options)) return;
  // A listing without a file name would produce nothing.
  if (!asm_.pass.bOutputPass || name.empty()) return;
  const int k = queueEntry(name, false, ftList);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = ftList;
  e.FileName = name;
  e.Options = static_cast<uint32_t>(options);
}

void OutputDirectives::outputText() {
  Lexer& lx = asm_.lexer;
  std::string name;
  if (!fileName(name) || !comma()) return;
  std::string text;
  do {
    TExpRes v;
    asm_.eval.EvalExpression(v);
    if (failed()) {
      lx.SkipStatement();
      return;
    }
    if (v.Sort == erString) {
      text += v.Str;
    } else if (v.Sort == erInteger) {
      text += static_cast<char>(v.Int);
    } else {
      fail(Syntax_Error);
      return;
    }
  } while (lx.AcceptComma());
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, false, ftTextFile);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  if (e.Sort == ftNull) e.Comment.clear();
  e.Sort = ftTextFile;
  e.FileName = name;
  if (!e.Comment.empty()) e.Comment += "\r\n";
  e.Comment += text;
}

void OutputDirectives::outputMap() {
  std::string name;
  int32_t maxLen = 16;
  if (!fileName(name)) return;
  if (asm_.lexer.AcceptComma() && !integer(maxLen)) return;
  if (maxLen < 4) maxLen = 4;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, true, ftNextMAP, true);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = ftNextMAP;
  e.FileName = name;
  e.Comment.clear();
  e.Param1 = static_cast<uint32_t>(maxLen);
}

void OutputDirectives::exportSym() {
  std::string name;
  int32_t options = 0;
  if (!fileName(name, false) || !comma() || !integer(options)) return;
  SymbolExportOptions = static_cast<uint32_t>(options);
  // Without a file name only the symbol tab is filled.
  if (!asm_.pass.bOutputPass || name.empty()) return;
  const int k = queueEntry(name, false, ftSYM);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = ftSYM;
  e.FileName = name;
  e.Options = static_cast<uint32_t>(options);
}

// ---------------------------------------------------------------------------
// Commands and file operations

void OutputDirectives::invoke() {
  Lexer& lx = asm_.lexer;
  std::string command, folder;
  int32_t wait = 1;
  if (!stringOperand(command)) return;
  if (lx.AcceptComma()) {
    if (!stringOperand(folder)) return;
    if (lx.AcceptComma() && !integer(wait)) return;
  }
  if (folder.empty())
    folder = SourceFolder(asm_.window.sources());
  else
    ResolveSourcePathInPlace(asm_.window.sources(), folder);
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(command, true, ftInvoke);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = ftInvoke;
  e.FileName = command;
  e.Directory = folder;
  e.Start = wait != 0 ? 1 : 0;
}

void OutputDirectives::fileOperation(TFileKind kind) {
  std::string from, to;
  if (!fileName(from) || !comma() || !fileName(to)) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(from, true, kind);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = kind;
  e.FileName = from;
  e.Directory = to;
}

void OutputDirectives::deleteFile() {
  std::string name;
  if (!fileName(name)) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = queueEntry(name, true, ftFileDelete);
  if (k < 1) return;
  TFILE_Def& e = asm_.outputs.entry(k);
  e.Sort = ftFileDelete;
  e.FileName = name;
}

// ---------------------------------------------------------------------------
// NEX files

void OutputDirectives::outputNex() {
  Lexer& lx = asm_.lexer;
  std::string name, core = "0.0.0";
  int32_t sp = 0, pc = 0, bank = 0, bankDelay = 0, loadedDelay = 0, noReset = 0, border = 0;
  if (!fileName(name) || !comma() || !positive(sp, "SP must be positive")) return;
  if (!comma() || !positive(pc, "PC must be positive")) return;
  if (lx.AcceptComma()) {
    if (!stringOperand(core)) return;
    if (lx.AcceptComma()) {
      if (!positive(bank, "Entry bank must be positive")) return;
      if (lx.AcceptComma()) {
        if (!integer(bankDelay)) return;
        if (lx.AcceptComma()) {
          if (!integer(loadedDelay)) return;
          if (lx.AcceptComma()) {
            if (!integer(noReset)) return;
            if (lx.AcceptComma() && !integer(border)) return;
          }
        }
      }
    }
  }
  OutputFileQueue& q = asm_.outputs;
  if (q.FindOutputFile(name) >= 1) warn("Duplicated NEX file");
  // Queued in every pass, so that the screen, palette and data statements
  // find it whichever pass they run in.
  const int k = queueEntry(name, false, ftNex);
  if (k < 1) return;
  TFILE_Def& e = q.entry(k);
  e.Sort = ftNex;
  e.FileName = name;
  e.PC = pc;
  e.SP = sp;
  e.sNEX_CORE_REQUIRED = core;
  e.NEX_ENTRY_BANK = static_cast<uint8_t>(bank);
  e.NEX_LOADING_BANK_DELAY = static_cast<uint8_t>(bankDelay);
  e.NEX_LOADED_DELAY = static_cast<uint8_t>(loadedDelay);
  e.bNEX_DONT_RESET_REGS = noReset != 0;
  e.NEX_BORDER_COLOUR = static_cast<uint8_t>(border);
  e.BlockCnt = 0;
  e.bNEXHadScreen = false;
  e.bNEXHadPalette = false;
  e.ExtraData.clear();
  e.ExtraCount = 0;
  SymbolTable& sym = asm_.symbols;
  e.NEXpu8FileHandle = GetSymbolInt(sym, "pu8NEXFileHandle", -1);
  e.NEXu16CmdLineLength = GetSymbolInt(sym, "u16NEXCmdLineLength", -1);
  e.NEXpu8CmdLineBase = GetSymbolInt(sym, "pu8NEXCmdLineBase", -1);
  if (bank > 0 && pc < 0xC000) warn("PC should be >=$C000");
  if (!validCoreString(core)) warn("Core string format error");
  setPCRegister(pc);
  setSPRegister(sp);
}

void OutputDirectives::outputNexScreen() {
  Lexer& lx = asm_.lexer;
  std::string name, screen;
  int32_t start = 0, length = 0, bar = 0, colour = 0, hiRes = -1;
  if (!fileName(name) || !comma() || !stringOperand(screen)) return;
  const bool fromFile = !screen.empty();
  if (fromFile) {
    ResolveSourcePathInPlace(asm_.window.sources(), screen);
  } else {
    if (!comma() || !integer(start) || !comma() || !integer(length)) return;
  }
  if (!comma() || !integer(bar) || !comma() || !integer(colour)) return;
  if (lx.AcceptComma() && !integer(hiRes)) return;
  if (!asm_.pass.bOutputPass) return;
  const int k = asm_.outputs.FindOutputFileOfKind(name, ftNex);
  if (k < 1) {
    warn("This file has no corresponding output_nex block!");
    return;
  }
  TFILE_Def& e = asm_.outputs.entry(k);
  if (e.bNEXHadScreen) warn("This nex file already has a screen defined!");
  e.bNEXHadScreen = true;
  e.NEXScreenFile = screen;
  e.bNEXHadScreenFile = fromFile;
  e.NEXScreenMemStart = static_cast<uint32_t>(start);
  e.NEXScreenMemLen = static_cast<uint32_t>(length);
  e.bNEXLOADING_BAR = bar != 0;
  e.NEXLOADING_COLOUR = colour;
  e.NEXHI_RES_COLOUR = hiRes;
  if (fromFile) {
    int w = 0, h = 0;
    const bool picture = platform::pictureSize(screen, w, h);
    e.NEXScreenType =
        picture && ((w == 256 && h == 192) || (w == 128 && h == 96)) ? nsftImage : nsftUNKNOWN;
  } else {
    e.NEXScreenType = NexScreenType(static_cast<uint32_t>(length));
  }
}

void OutputDirectives::outputNexPalette() {
  std::string name, palette;
  int32_t start = 0, length = 0;
  if (!fileName(name) || !comma() || !stringOperand(palette)) return;
  const bool fromFile = !palette.empty();
  if (fromFile) {
    ResolveSourcePathInPlace(asm_.window.sources(), palette);
  } else {
    if (!comma() || !integer(start) || !comma() || !integer(length)) return;
  }
  if (!asm_.pass.bOutputPass) return;
  const int k = asm_.outputs.FindOutputFileOfKind(name, ftNex);
  if (k < 1) {
    warn("This file has no corresponding output_nex block");
    return;
  }
  TFILE_Def& e = asm_.outputs.entry(k);
  if (!e.bNEXHadScreen) warn("Must have a screen before you can have a palette!");
  if (e.bNEXHadPalette) warn("This nex file already has a palette defined!");
  e.bNEXHadPalette = true;
  e.NEXPaletteFile = palette;
  e.bNEXHadPaletteFile = fromFile;
  e.NEXPaletteMemStart = static_cast<uint32_t>(start);
  e.NEXPaletteMemLen = static_cast<uint32_t>(length);
  int64_t size = length;
  if (fromFile) {
    const auto data = platform::readWholeFile(palette);
    size = data ? static_cast<int64_t>(data->size()) : -1;
  }
  if (size != 256 && size != 512) warn("This isn't a recognised palette file type!");
}

}  // namespace tarn
