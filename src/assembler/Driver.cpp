/*
 * Drives an assembly from the first pass to the finished machine state. AssembleSource resets the
 * services, repeats Pass until the symbols settle or no progress is made, and then runs one more
 * pass that reports and, if the counts are zero, plants the output. Symbols of the source are
 * afterwards turned into register presets, tape and stimulation data and window settings, and a
 * requested compression adds rounds of packing and passes. The shared PassState carries counts and
 * flags between the steps, so their order matters. The register, emulator, tape, output and link
 * services are optional and tested before use.
 */
#include "assembler/Driver.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/LinkServices.h"
#include "assembler/OutputServices.h"
#include "assembler/SpectrumServices.h"
#include "assembler/ValueSlots.h"
#include "memory/DriverServices.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/LocalWindow.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// The value that marks qoLogicOperatorsHighPri as still taken from the
// window's check box.
constexpr int32_t kLogicHighPriFromWindow = 178956975;
// The limit is tested after a pass has run, so pass 201 is the last that the repeat loop can make;
// the reporting pass still follows it.
constexpr int kMaxPassNumber = 200;
// The 21st stalled pass in a row ends the loop, or the first one if there are errors.
constexpr int kMaxStalledPasses = 20;

// Register preset names by entry.
constexpr const char* kPresetNames[kRegisterPresetCount] = {
    "PC",     "SP",    "AF",    "BC",    "DE",    "HL",    "IX",   "IY",   "F",    "I",
    "R",      "AltAF", "AltBC", "AltDE", "AltHL", "A",     "B",    "C",    "D",    "E",
    "H",      "L",     "AltA",  "AltB",  "AltC",  "AltD",  "AltE", "AltH", "AltL", "AltF",
    "MEMPTR", "A32",   "IM",    "IE",    "P1FFD", "P7FFD", "PDFFD"};

// The values index both RegisterPresets and kPresetNames, so the order here and in the name table
// must stay the same; an entry moved in one alone would load a symbol into the wrong register.
enum PresetIndex : int {
  kPC = 0,
  kSP,
  kAF,
  kBC,
  kDE,
  kHL,
  kIX,
  kIY,
  kF,
  kI,
  kR,
  kAltAF,
  kAltBC,
  kAltDE,
  kAltHL,
  kA,
  kB,
  kC,
  kD,
  kE,
  kH,
  kL,
  kAltA,
  kAltB,
  kAltC,
  kAltD,
  kAltE,
  kAltH,
  kAltL,
  kAltF,
  kMEMPTR,
  kA32,
  kIM,
  kIE,
  kP1FFD,
  kP7FFD,
  kPDFFD
};

uint8_t lo(uint32_t v) {
  return static_cast<uint8_t>(v);
}
// Replaces the high byte and keeps the low one: 0x1234 with 0xAB becomes 0xAB34. Higher bits of v
// are dropped.
void setHi(uint16_t& pair, uint32_t v) {
  pair = static_cast<uint16_t>((pair & 0x00FF) | (static_cast<uint16_t>(lo(v)) << 8));
}
// The counterpart for the low byte: 0x1234 with 0xAB becomes 0x12AB.
void setLo(uint16_t& pair, uint32_t v) {
  pair = static_cast<uint16_t>((pair & 0xFF00) | lo(v));
}

// "hh:mm am/pm ddd d/mmm/yyyy"
std::string assemblyTimeString() {
  // The hour is printed on the 12-hour clock and the suffix comes from the 24-hour value, so 15:05
  // reads "03:05 pm" and midnight reads "12:00 am".
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char clock[16], day[8], month[8];
  std::strftime(clock, sizeof clock, "%I:%M", &tm);
  std::strftime(day, sizeof day, "%a", &tm);
  std::strftime(month, sizeof month, "%b", &tm);
  return std::string(clock) + (tm.tm_hour < 12 ? " am " : " pm ") + day + " " +
         std::to_string(tm.tm_mday) + "/" + month + "/" + std::to_string(tm.tm_year + 1900);
}

// The emulate directive's RAW and NOROM, as the machines read them at their
// power-on and resets; the one at the output pass start sees what the
// directives of the pass before set.
void machineStartFlags(const Placement& placement, Z80Registers* registers,
                       EmulatorDriver* emulator) {
  if (registers) registers->RawStart = placement.RawStart;
  if (emulator) emulator->setNoROM(placement.bNoROM);
}

}  // namespace

AssemblerDriver::AssemblerDriver(Assembly& assembly)
    : timing(assembly.model, assembly.pass), asm_(assembly) {}

// ---------------------------------------------------------------------------
// The assembly

bool AssemblerDriver::AssembleSource(int32_t SourceIndex) {
  Assembly& a = asm_;
  PassState& ps = a.pass;
  WindowModel& model = a.model;
  StatementDispatcher& st = a.statements;

  // 1.
  timing.AssembleStartTiming();
  model.mUserDebug.clear();
  bAssembling = true;
  // An abort request left from an earlier assembly would otherwise stop this one after its first
  // pass.
  model.bAbortRequest = false;
  a.funcs.ResetFunctionFrames();
  a.window.SaveDirtyGraphicFiles();
  bool result = false;
  ps.bAbort = false;
  ps.bEndPass = false;
  bEndPCSet = false;
  EndPC = 0;

  // The index is checked before it is used on SourceFiles here and in Pass. bAssembling has to be
  // cleared on this way out too, or the assembly would seem to be still running.
  if (SourceIndex < 0 || SourceIndex >= SourceTable::kMaxSources) {
    a.report.ShowAssemblyStatus("No source to assemble");
    bAssembling = false;
    return false;
  }
  // The lines stay as they are for the whole assembly, whatever the window
  // does to the record meanwhile: the record shares them rather than copying
  // them, and copies them itself should it be edited before the end.
  const TSource& main = a.window.sources().SourceFiles[static_cast<std::size_t>(SourceIndex)];
  mainLines_ = main.Lines.share();

  // 2.
  a.symbols.ClearSymbolTable();

  // 3.
  for (auto& p : RegisterPresets) p = TRegisterPreset{};
  // These are defaults only: a symbol of the source that names SP replaces the entry after the
  // final pass. For other machine kinds the entry stays unset and SP is left as it is.
  switch (a.memory.MachineKind) {
    case 0:
    case 1:
      RegisterPresets[kSP] = {true, 0xFF40};
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      // The 128K as the +2: the return to BASIC sits at 0xFF3E.
      RegisterPresets[kSP] = {true, 0xFF3E};
      break;
    case 6:
    case 7:
      RegisterPresets[kSP] = {true, 0xFF3C};
      break;
    default:
      break;
  }

  // 4.
  a.options.useFallbacks();
  a.optionsMgr.ClearOptionReferences();
  a.outputDirectives.StartAssembly();

  // 5.
  ps.bReportAllPasses = ps.bReporting = model.cbReportEveryPass;
  a.window.ClearEditorErrors();
  a.placement.StartAssembly();
  if (registers) registers->RawStart = false;
  a.emit.StartAssembly();

  // 6., 7.
  TimeString = assemblyTimeString();
  ExeDir = ExeFolder();
  // The seed is taken once per assembly, and Pass seeds the random generator with it each time.
  // Passes thus draw the same numbers, without which values built from them would differ from pass
  // to pass and never settle.
  AssemblySeed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() &
                                       0xFFFFFFFFu);
  a.report.seedSpinnish(AssemblySeed);

  // 8.
  a.valueSlots.ClearValueSlots();

  // 9.
  ps.PassNumber = 1;
  ps.bOutputPass = false;
  ps.bFinalOutputPass = false;
  st.bPasmoSource = false;
  // Not updated after the first pass, so the first round of the loop compares with 0 and does not
  // count as stalled if the source has any statements.
  PrevStatementCount = 0;
  bProgress = true;

  // 10.
  Pass(SourceIndex);
  StallCount = 0;

  // 11.
  bool done = false;
  while (!done) {
    if (ps.bReportAllPasses) {
      reportCounts();
    } else {
      a.window.ClearEditorErrors();
    }
    // The counts are kept from before the pass, so the round can be judged by whether either of
    // them fell.
    const int notedRedef = ps.nRedef;
    const int notedUndef = ps.nUndef;
    ++ps.PassNumber;
    // The window's request is turned into an abort of the assembly here, between two passes, and
    // the next pass is then not started.
    if (model.bAbortRequest) ps.bAbort = true;
    if (!ps.bAbort) Pass(SourceIndex);
    // Clean counts are not enough: if an alignment changed during the pass, addresses may still
    // move, so another pass is needed.
    done = ps.nErrors == 0 && ps.nUndef == 0 && ps.nRedef == 0 && !a.placement.bMAlignChanged;
    if (ps.PassNumber > kMaxPassNumber) done = true;
    if (ps.bAbort) done = true;
    // A round is stalled if it ran as many statements as the one before and neither count fell.
    // Undefined labels going from 5 to 4 count as progress and reset StallCount; 5 and again 5 do
    // not.
    if (st.StatementCount == PrevStatementCount && ps.nRedef >= notedRedef &&
        ps.nUndef >= notedUndef) {
      bProgress = false;
      ++StallCount;
      if (StallCount > kMaxStalledPasses || ps.nErrors > 0) done = true;
    } else {
      StallCount = 0;
    }
    PrevStatementCount = st.StatementCount;
  }

  // 12.
  timing.AssembleStopTiming();
  timing.OutputStartTiming();
  // The pass that follows reports its errors even if the window asked for no reports from the
  // earlier passes.
  ps.bReporting = true;

  if (ps.bAbort) {
    // 13.
    a.report.ReportLine("ABORTED!");
    a.report.ShowAssemblyCounts("?", "?", "?");
  } else {
    // 14.
    ps.bOutputPass = ps.nErrors == 0 && ps.nRedef == 0 && ps.nUndef == 0;
    // Both flags rest on the pass just finished. If that one was not clean, the next pass only
    // reports, and the assembly counts as failed even if its counts come out as zero. A requested
    // compression means that more passes follow, so this one is not yet the final output pass.
    ps.bFinalOutputPass = ps.bOutputPass && !bCompressRequested;
    ++ps.PassNumber;
    Pass(SourceIndex);

    // 15.
    specialSymbolsAfterFinalPass();
    // The presets are applied first because the interrupt state below is taken from the resulting
    // PC.
    registerPresetsAfterFinalPass();
    bOnlyUse128KSNAVector = SymbolIsTrue("bOnlyUse128KSNAVector");
    if (registers) {
      // Interrupts start enabled if the program has a start address other than 0; an IE preset,
      // when given, overrides this either way.
      const bool enabled = registers->PC != 0;
      registers->IFF1 = registers->IFF2 = enabled;
      if (RegisterPresets[kIE].set)
        registers->IFF1 = registers->IFF2 = RegisterPresets[kIE].value != 0;
    }
    // -1 stands for a missing symbol, and the font is fetched only if both symbols are there.
    const int32_t fontBase = GetSymbolInt(a.symbols, "tarneditfontbase", -1);
    const int32_t fontCount = GetSymbolInt(a.symbols, "tarneditfontcount", -1);
    if (fontBase != -1 && fontCount != -1)
      a.window.GetEditorFont(static_cast<uint32_t>(fontBase), fontCount);
    ExportSymbolsToLinkEvaluator();
    if (ps.bOutputPass && bCompressRequested) {
      // The interrupt state is saved now because the compression passes reset the registers.
      const bool iff1 = registers && registers->IFF1;
      const bool iff2 = registers && registers->IFF2;
      compressBlock(false);
      ps.bFinalOutputPass = true;
      // The code after the statement moves to where the packed block ends,
      // so its labels change in the compression pass; one more round (pack,
      // pass) settles them, unless the packed size itself keeps moving.
      for (int round = 1;; ++round) {
        // Each round places the code behind the packed block whose end the last packing noted.
        // Another round follows only if redefinitions are all that remains; errors, undefined
        // labels or an abort end it at once, and kCompressionRounds bounds it.
        Pass(SourceIndex);
        const bool clean = ps.nErrors == 0 && ps.nRedef == 0 && ps.nUndef == 0;
        ++ps.PassNumber;
        if (clean || ps.nErrors != 0 || ps.nUndef != 0 || ps.bAbort ||
            round >= kCompressionRounds) {
          ps.bOutputPass = clean;
          break;
        }
        compressBlock(false);
      }
      // The closing packing works on the memory of the last pass, which planted the block unpacked
      // again.
      compressBlock(true);
      // Each compression pass powered the machine on again, which reset the
      // register file; the presets and the interrupt state still hold, and
      // the packed block's start stays the PC.
      if (registers && emulator) {
        const uint16_t pc = registers->PC;
        ApplyRegisterPresets(*registers);
        registers->PC = pc;
        registers->IFF1 = iff1;
        registers->IFF2 = iff2;
      }
    }
    reportCounts();
    a.report.ShowAssemblyCounts(std::to_string(ps.nErrors), std::to_string(ps.nUndef),
                                std::to_string(ps.nRedef));
    if (st.bPasmoSource && *a.options.qoLogicOperatorsHighPri == kLogicHighPriFromWindow) {
      a.report.ReportLine(
          "Be careful... you seem to be assembling a pasmo source with logical operators set "
          "to high priority... Look at the assembler options on the config tab.");
      a.report.ReportLine(
          "You can avoid this warning by adding \"qoLogicOperatorsHighPri = false\" at the top "
          "of your sourcefile. Or = true if you really want high priority logical operators.");
    }
    // Labels are listed only if there are no errors, so the list shows what alone kept the
    // assembly from succeeding.
    if (ps.nErrors == 0 && ps.nUndef > 0) ListUndefinedLabels();
  }

  // 16.
  machineStartFlags(a.placement, registers, emulator);
  // The clean-up from here on also runs after an abort, which can leave blocks, include files and
  // function frames open.
  a.lexer.ProcPrefix.clear();
  st.ClearBlockStacks();
  a.lexer.EndSourceReading();
  a.funcs.FreeAllFrames();
  // The slot mapping of ZXNEXTMAP is for assembling only; the Next's own
  // mapping holds from here on.
  a.placement.ClearNextMap();

  // 17.
  result = !ps.bAbort && ps.nErrors == 0 && ps.nRedef == 0 && ps.nUndef == 0 && ps.bOutputPass;

  // 18., 19.
  if (result) {
    // Options are freed only after success and before the symbols are exported, so unreferenced
    // ones do not reach the listing.
    a.optionsMgr.FreeUnreferencedOptions();
    symbolsAfterSuccess();
  }
  if (!result && ps.nRedef > 0) a.symbols.ListRedefinedSymbols();

  // 20., 21.
  exportSymbolsToMemo();
  a.window.UpdateExtraFormsList();
  // The table still holds the definitions of the last pass, and the pass counters are final by
  // now; both are needed to decide whether the addresses are set.
  a.debugDirectives.ApplyDataBreakpoints();

  // 22.
  bAssembling = false;
  timing.OutputStopTiming();
  // The shared lines are given up only now, since each pass read from them.
  mainLines_.reset();
  return result;
}

void AssemblerDriver::Pass(int32_t SourceIndex) {
  // Runs the source once from its first line to the end. Everything that a pass may change is put
  // back first, so that passes differ only by what they learned, such as symbol values and
  // alignment.
  Assembly& a = asm_;
  PassState& ps = a.pass;
  Lexer& lx = a.lexer;
  StatementDispatcher& st = a.statements;

  // 1.
  a.placement.StartPass();
  // Cleared for each pass, so that AssembleSource sees only changes made by the latest one. The
  // same holds for the compression request below.
  a.placement.bMAlignChanged = false;
  bCompressRequested = false;
  a.debugDirectives.StartPass();

  // 2.
  const std::string passText = "Pass = " + std::to_string(ps.PassNumber);
  a.report.ShowAssemblyStatus(passText);
  a.report.ReportDetail(passText);
  a.window.ProcessMessages();

  // 3.
  machineStartFlags(a.placement, registers, emulator);
  // A big source plants enough cells to be worth large pages; a small one
  // would pay more for clearing one than for the few pages it touches.
  if (ps.bOutputPass && lx.HoldsLargeSources()) a.memory.AdviseLargePages();
  // The cells are reset before the first statement, so an output pass does not mix with bytes
  // planted by the one before.
  a.memory.ResetMemoryCells(ps.bOutputPass, emulator);

  // 4.
  lx.StartSourceReading(SourceIndex);
  const TSource& main = a.window.sources().SourceFiles[static_cast<std::size_t>(SourceIndex)];
  // The text comes from mainLines_ and not from the source record, so every pass reads the same
  // lines even if the editor has changed them.
  lx.AttachSource(SourceIndex, mainLines_, main.ShortName, main.bHasEditor);
  lx.bDefiningAlias = false;
  lx.ParenDepth = 0;
  lx.ResetLexer();
  lx.IncludeDepth = 0;
  // Level 0 of the include stack is the main source. Its position is saved after the lexer reset,
  // so it refers to the start of the text.
  lx.IncludeStack[0].RefListIndex = SourceIndex;
  lx.SaveLexPos(lx.IncludeStack[0].ReturnLexPos);

  // 5.
  a.ProcDepth = 0;
  // An entry still as fresh is not written again; one never built is fresh.
  for (std::size_t i = 0; i < a.AnonProcStack.builtCount(); ++i) {
    // Only entries already built are visited, so clearing does not cause the rest of the array to
    // be built.
    TAnonProcEntry& e = a.AnonProcStack.built(i);
    if (e.IndexNumber != 0 || !e.PreviousPrefix.empty()) e = TAnonProcEntry{};
  }
  a.macros.StartPass();

  // 6.
  ps.startPass(ps.PassNumber);

  // 7.
  for (auto& s : a.Segments) s = TSegment{};
  // Segment 0 starts out covering the whole image, so a source that declares no segments can plant
  // anywhere in it.
  TSegment& seg0 = a.Segments[0];
  seg0.Base = 0;
  seg0.Size = kMemCellCount;
  lx.pCurrSegment = 0;

  // 8.
  lx.ProcPrefix.clear();
  lx.sLastMainLabel = lx.sLastRawLabel = "_global";

  // 9.
  st.StartPass();
  lx.ConstRadix = 8;
  lx.bRadixSet = false;

  // 10.
  a.outputs.ClearOutputFiles();
  // Open blocks, output files and memory windows of the previous pass are dropped, otherwise each
  // pass would add its own again. What remains at the end comes from the last pass.
  st.ClearBlockStacks();
  a.model.ExtraForms.ClearExtraFormsList();

  // 11.
  DefinePredefinedSymbols();
  // Defining goes through the pending label; none may reach the first line.
  a.symbols.PendingLabel = nullptr;

  // 12., 13.
  a.eval.Random.MT_Seed(AssemblySeed);
  a.emit.StartPass();

  // 14.
  timing.PassStartTiming();
  st.RunStatementLoop();

  // 15.
  if (!ps.bAbort && !st.bPassCut) st.ReportOpenBlocks();
  // Reading is rewound while the pass is still being timed; open blocks are reported before that,
  // and not after an abort or a cut pass, which would leave blocks open anyway.
  lx.RestartSourceReading();
  timing.PassStopTiming();
}

void AssemblerDriver::reportCounts() {
  const PassState& ps = asm_.pass;
  asm_.report.ReportLine("nErrors = " + std::to_string(ps.nErrors) + " nRedef = " +
                         std::to_string(ps.nRedef) + " nUndef = " + std::to_string(ps.nUndef));
}

// ---------------------------------------------------------------------------
// Predefined symbols

void AssemblerDriver::DefinePredefinedSymbols() {
  asm_.optionsMgr.DefinePredefinedSymbols();
}

// ---------------------------------------------------------------------------
// After the final pass

bool AssemblerDriver::symbolString(const char* Name, std::string& Out) {
  // Accepts only a fixed or variable symbol that holds a string. In all other cases the result is
  // false and Out is left alone.
  const TRec* rec = asm_.symbols.FindSymbol(Name, false);
  if (!rec || (rec->Mode != T_FixedVal && rec->Mode != T_VarVal) || rec->Val.Sort() != erString)
    return false;
  Out = rec->Val.Str();
  return true;
}

void AssemblerDriver::specialSymbolsAfterFinalPass() {
  Assembly& a = asm_;
  WindowModel& model = a.model;
  SymbolTable& sym = a.symbols;

  const TRec* cycle = sym.FindSymbol("Tarn_Cycle", false);
  TarnCycle = cycle ? cycle->Val.Int() : 32;

  // Erasing comes before loading, because the load below only fills an empty list. With both
  // symbols set the file replaces the old data; with the load alone, existing data stays.
  if (SymbolIsTrue("Tarn_StimDataErase")) model.mStimulation.clear();

  std::string name;
  if (symbolString("Tarn_StimDataLoad", name)) {
    const std::string path = ResolveSourcePath(a.window.sources(), name);
    std::vector<std::string> lines;
    std::error_code ec;
    if (model.mStimulation.lines().empty() && std::filesystem::is_regular_file(path, ec) &&
        LocalWindow::readLines(path, lines)) {
      for (const auto& l : lines) model.mStimulation.add(l);
    }
  }

  if (symbolString("Tarn_TapeFileLoad", name)) {
    // The recording name is the tape name with its extension replaced: "game.tap" gives
    // "game.wav". It is set even if there is no tape service.
    std::filesystem::path wav(name);
    wav.replace_extension(".wav");
    WavFileName = wav.string();
    if (tape) {
      tape->state().FileName = name;
      tape->Tape_Load();
    }
  }

  model.cbThenEmulateNotTorvex = *a.options.qoTorvexNotEmulate != 0;
  a.window.SetEditorFormattedStrings(*a.options.qoSupportStringEscapes != 0);
}

void AssemblerDriver::registerPresetsAfterFinalPass() {
  for (int i = 0; i < kRegisterPresetCount; ++i)
    PresetRegisterFromSymbol(static_cast<uint8_t>(i), kPresetNames[i]);
  // Missing port presets become -1, which a real preset such as 0 can be told apart from.
  auto port = [&](int i) {
    return RegisterPresets[i].set ? static_cast<int32_t>(RegisterPresets[i].value) : -1;
  };
  P1FFD = port(kP1FFD);
  P7FFD = port(kP7FFD);
  PDFFD = port(kPDFFD);
  if (registers) ApplyRegisterPresets(*registers);
}

void AssemblerDriver::ApplyRegisterPresets(Z80Registers& R) const {
  // Calls apply only for an entry that is set, so registers without a preset keep their value.
  auto with = [&](int i, auto&& apply) {
    if (RegisterPresets[static_cast<std::size_t>(i)].set)
      apply(RegisterPresets[static_cast<std::size_t>(i)].value);
  };
  with(kPC, [&](uint32_t v) { R.PC = static_cast<uint16_t>(v); });
  with(kSP, [&](uint32_t v) { R.SP = static_cast<uint16_t>(v); });
  with(kAF, [&](uint32_t v) { R.setAF(static_cast<uint16_t>(v)); });
  with(kBC, [&](uint32_t v) { R.setBC(static_cast<uint16_t>(v)); });
  with(kDE, [&](uint32_t v) { R.DE = static_cast<uint16_t>(v); });
  with(kHL, [&](uint32_t v) { R.HL = static_cast<uint16_t>(v); });
  with(kIX, [&](uint32_t v) { R.IX = static_cast<uint16_t>(v); });
  with(kIY, [&](uint32_t v) { R.IY = static_cast<uint16_t>(v); });
  with(kAltAF, [&](uint32_t v) { R.AFPrime = static_cast<uint16_t>(v); });
  with(kAltBC, [&](uint32_t v) { R.BCPrime = static_cast<uint16_t>(v); });
  with(kAltDE, [&](uint32_t v) { R.DEPrime = static_cast<uint16_t>(v); });
  with(kAltHL, [&](uint32_t v) { R.HLPrime = static_cast<uint16_t>(v); });
  // Single registers follow the pairs so that they win: HL = 0x1234 together with H = 0xAB gives
  // 0xAB34. In the reverse order the pair would wipe out the single value.
  with(kF, [&](uint32_t v) { R.F = lo(v); });
  with(kI, [&](uint32_t v) { R.I = lo(v); });
  with(kR, [&](uint32_t v) { R.R = lo(v); });
  with(kA, [&](uint32_t v) { R.A = lo(v); });
  with(kB, [&](uint32_t v) { R.B = lo(v); });
  with(kC, [&](uint32_t v) { R.C = lo(v); });
  // D, E, H, L and the alternate registers exist only inside 16-bit fields here, so one half is
  // replaced and the other kept.
  with(kD, [&](uint32_t v) { setHi(R.DE, v); });
  with(kE, [&](uint32_t v) { setLo(R.DE, v); });
  with(kH, [&](uint32_t v) { setHi(R.HL, v); });
  with(kL, [&](uint32_t v) { setLo(R.HL, v); });
  with(kAltF, [&](uint32_t v) { setLo(R.AFPrime, v); });
  with(kAltA, [&](uint32_t v) { setHi(R.AFPrime, v); });
  with(kAltB, [&](uint32_t v) { setHi(R.BCPrime, v); });
  with(kAltC, [&](uint32_t v) { setLo(R.BCPrime, v); });
  with(kAltD, [&](uint32_t v) { setHi(R.DEPrime, v); });
  with(kAltE, [&](uint32_t v) { setLo(R.DEPrime, v); });
  with(kAltH, [&](uint32_t v) { setHi(R.HLPrime, v); });
  with(kAltL, [&](uint32_t v) { setLo(R.HLPrime, v); });
  with(kMEMPTR, [&](uint32_t v) { R.MEMPTR = static_cast<uint16_t>(v); });
  with(kIM, [&](uint32_t v) { R.IM = lo(v); });
}

// The symbol tab shows the listing that the last EXPORT_SYM asked for, or
// nothing when there was none.
void AssemblerDriver::exportSymbolsToMemo() {
  // The export runs after failed assemblies too.
  if (output)
    output->ExportSymbols(asm_, asm_.model.mSymbols, asm_.outputDirectives.SymbolExportOptions);
}

void AssemblerDriver::compressBlock(bool bAgain) {
  // Packs the requested range to its destination. The calls with bAgain false fix where the code
  // behind the block goes; the closing call with bAgain true packs the final bytes and must stay
  // below that address. If the last packing ended at 0x9000, the closing one gets 0x9000 as its
  // limit.
  OutputDirectives& od = asm_.outputDirectives;
  const TCompressRequest& r = od.Compress;
  // The compression pass placed the code after the statement behind the
  // first planting; a form that grew since must not overwrite it.
  const uint32_t protectFrom = bAgain ? od.CompressOutputAddress : 0xFFFFFFFFu;
  // Starts as an empty block at the destination, so it has a value even if nothing gets packed.
  uint32_t endOut = r.Destination;
  std::string error;
  if (!output) {
    error = "TARNCOMPRESS is not available here";
  } else if (output->CompressBlock(asm_.memory, r.Start, r.End, r.Execute, r.Destination,
                                   static_cast<uint8_t>(r.Flags), endOut, error, protectFrom)) {
    // Execution begins at the packed block, so this replaces a PC that a preset may have set.
    SetPCRegister(r.Destination);
  } else if (bAgain) {
    // A failure counts only in the closing call, so the rounds before it do not report it again.
    // The raised error count makes the whole assembly fail.
    asm_.report.ReportLine(error);
    ++asm_.pass.nErrors;
  }
  // The end is kept for the next pass, which places the code behind the block there, and as the
  // limit of the closing call.
  od.CompressOutputAddress = endOut;
}

void AssemblerDriver::SetPCRegister(uint32_t Value) {
  bEndPCSet = true;
  // Only 16 bits are kept: 0x18000 becomes 0x8000. EndPC is recorded even if there is no register
  // file to write to.
  EndPC = Value & 0xFFFF;
  if (registers) registers->PC = static_cast<uint16_t>(EndPC);
}

void AssemblerDriver::symbolsAfterSuccess() {
  Assembly& a = asm_;
  WindowModel& model = a.model;
  SymbolTable& sym = a.symbols;

  std::string drives;
  if (symbolString("Tarn_cpm_drives", drives)) {
    const std::string path = ResolveSourcePath(a.window.sources(), drives);
    std::error_code ec;
    // The path is taken over only if it exists; otherwise the window keeps the one it has.
    if (std::filesystem::exists(path, ec)) model.eCPM_Path = path;
  }
  // The symbol is looked up first because its absence must leave the user's check box alone, which
  // a default value of 0 would clear.
  if (sym.FindSymbol("Tarn_data_breakpoints", false))
    model.cbEnableDataBreakpoints = GetSymbolValue(sym, "Tarn_data_breakpoints", 0) != 0;
  if (sym.FindSymbol("Tarn_follow_execution", false))
    model.cbFollowExecution = GetSymbolValue(sym, "Tarn_follow_execution", 0) != 0;
  // Unlike the check boxes above, the disk geometry is written after every successful assembly, so
  // values from an earlier source do not linger.
  CpmGeometry.SecPerTrack = GetSymbolValue(sym, "Tarn_cpm_sec_per_track", 128);
  CpmGeometry.SecPerBlock = GetSymbolValue(sym, "Tarn_cpm_sec_per_block", 32);
  CpmGeometry.BlocksPerDisk = GetSymbolValue(sym, "Tarn_cpm_blocks_per_disk", 2048);
  CpmGeometry.DirCount = GetSymbolValue(sym, "Tarn_cpm_dir_cnt", 512);
  CpmGeometry.ResTracks0 = GetSymbolValue(sym, "Tarn_cpm_res_tracks_0", 1);
  CpmGeometry.ResTracksX = GetSymbolValue(sym, "Tarn_cpm_res_tracks_x", 0);
  CpmGeometry.DiskCount = GetSymbolValue(sym, "Tarn_cpm_disk_cnt", 8);
}

// ---------------------------------------------------------------------------
// Symbol services

void AssemblerDriver::ListUndefinedLabels() {
  Lexer& lx = asm_.lexer;
  for (TRec* r : asm_.symbols.records()) {
    if (r->Mode != T_Undef) continue;
    // The position of the file that declared it, not of the one being read.
    asm_.report.ReportLine(Reporter::formatPosition(lx.ShortNameOf(r->SourceID), r->Line) +
                           " : Label " + r->Name + " is undefined");
  }
}

bool AssemblerDriver::SymbolIsTrue(const std::string& Name) {
  // A missing or undefined symbol is false, and so is a value of another sort. Numbers are true if
  // not 0 and strings if not empty, so the string "0" is true.
  const TRec* rec = asm_.symbols.FindSymbol(Name, true);
  if (!rec) return false;
  if (rec->Mode != T_Addr && rec->Mode != T_VarVal && rec->Mode != T_FixedVal) return false;
  switch (rec->Val.Sort()) {
    case erInteger:
      return rec->Val.Int() != 0;
    case erFloat:
      return rec->Val.Float() != 0;
    case erString:
      return !rec->Val.Str().empty();
    default:
      return false;
  }
}

void AssemblerDriver::PresetRegisterFromSymbol(uint8_t Index, const std::string& RegName) {
  // The index comes in as a plain byte, so it is checked before it selects an entry of
  // RegisterPresets.
  if (Index >= kRegisterPresetCount) return;
  // The spellings in the order they are tried. Every assembly asks for all
  // the registers, eight names each, so the names are not built as strings:
  // the register's name is written once as it is and once in lower case
  // (the names are ASCII), each after room for the longest prefix, and each
  // spelling writes its prefix into that room and looks the name up there.
  static constexpr struct {
    // The first spelling found wins: if both Tarn_SP and tarnsp are defined, Tarn_SP sets the
    // register. A longer prefix added here needs a larger kRoom.
    std::string_view prefix;
    bool lower;  // the whole name in lower case
  } kSpellings[] = {{"Tarn_", false},        {"Tarn", false},       {"TARN_", false},
                    {"TARN", false},         {"tarn", true},        {"tarn_", true},
                    {"TarnEmulate_", false}, {"TarnEmulate", false}};
  // "TarnEmulate_" has 12 characters. With a smaller value its start would be written in front of
  // the buffer.
  constexpr std::size_t kRoom = 12;  // the longest prefix
  const std::size_t n = RegName.size();
  // Holds both copies of a name of up to 20 characters, 2 * (12 + 20) = 64 bytes; longer names use
  // the heap buffer below.
  char local[2 * (kRoom + 20)];
  std::unique_ptr<char[]> large;
  char* asIs = local;
  if (2 * (kRoom + n) > sizeof local) {
    large = std::make_unique<char[]>(2 * (kRoom + n));
    asIs = large.get();
  }
  // The lower-case copy has its own room in front. For "SP" the first copy takes bytes 0 to 13,
  // with the name at 12, and the second takes 14 to 27, with the name at 26.
  char* lower = asIs + kRoom + n;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = RegName[i];
    asIs[kRoom + i] = c;
    lower[kRoom + i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const auto& spelling : kSpellings) {
    const std::size_t p = spelling.prefix.size();
    // The prefix is set flush against the name: "TARN_" is 5 long, so it begins at byte 7 and the
    // view reads "TARN_SP". A later, shorter prefix overwrites the end of a longer one, and the
    // view leaves out the rest.
    char* name = (spelling.lower ? lower : asIs) + kRoom - p;
    for (std::size_t i = 0; i < p; ++i) name[i] = spelling.prefix[i];
    const TRec* rec = asm_.symbols.FindSymbol(std::string_view(name, p + n), false);
    if (!rec) continue;
    // The entry is replaced as a whole, so a default such as the SP of the machine gives way. If
    // no spelling is found, the default stays.
    RegisterPresets[Index] = {true, static_cast<uint32_t>(rec->Val.Int())};
    return;
  }
}

void AssemblerDriver::ExportSymbolsToLinkEvaluator() {
  if (!link) return;
  // The old symbols are dropped first, so names that the source no longer defines do not stay
  // known to the evaluator.
  link->Torvex_ClearSymbols();
  for (TRec* r : asm_.symbols.records())
    link->Torvex_AddSymbol(r->Name, static_cast<int64_t>(r->Val.Int()));
}

}  // namespace tarn
