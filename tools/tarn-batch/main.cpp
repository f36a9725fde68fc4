// tarn-batch: assembles one source as the window's Assemble button does,
// without a window, and writes the files the source queued. The output log
// goes to standard output (buffered: flushed at every pass start, every
// 100,000 statements and before anything goes to standard error); the exit
// status is 0 when the assembly succeeded and every queued file was written,
// and 1 otherwise.
//
//   tarn-batch [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]...
//              [--run T-STATES | --run-until-stop [--max-tstates N]] [--regs]
//              [--timers] [--stimulus FILE] [--screen OUT.png|OUT.scr]
//              [--max-seconds N] SOURCE
//   tarn-batch --tape FILE [--wav OUT.wav [--dirty]] [SOURCE]
//   tarn-batch [--set CONTROL=VALUE]... --kavra DEFINITION [SOURCE]
//
// With --run or --run-until-stop the selected machine then starts as
// Assemble-then-Emulate starts it, and runs in slices of its clock / 30:
// the CP/M console and the Membership Card's serial console write to
// standard output and read standard input (the Morvo: its keyboard port
// reads standard input and its SIO channel A data port writes standard
// output),
// emulator messages go to standard error. --run-until-stop ends when the
// machine stops (a HALT that nothing can end, a breakpoint, a trap) or the
// program returns to the system (on the Spectrum models, to BASIC from the
// start state's USR call); running into the cap gives exit status 2.
// --regs prints the register file on one line at the end, --timers the two
// stopwatches. --screen writes the machine's screen at the end of the run
// as a picture (the Nubrin's 800 x 600). The Ostrel's terminal (port 1)
// writes to standard output too. The source's data breakpoints and condition programs act as
// in the window; the programs' messages go to standard error too.
// --stimulus fills the stimulation memo with the lines of FILE before the
// assembly (key events that a Spectrum replays after its reset); a line the
// replay would stop at is named on standard error.
//
// A condition program that does not compile is named on standard error with
// its error lines.
//
// SIGINT or SIGTERM during the assembly aborts it as the window's Abort
// button does ("ABORTED!", exit status 1), and so does --max-seconds N once
// the assembly has taken N seconds: an assembly-time loop that never ends
// can be stopped.
//
// --tape inserts a tape into the player for the machine run (a Spectrum
// plays it into its EAR input, started by the ROM loader or the stimulus)
// and reports what it loaded (the tape's own messages go to standard
// error); a source's Tarn_TapeFileLoad replaces it as in the window. With --wav the tape is
// written as a WAV file (--dirty: with the speed error, wow and noise)
// instead of running anything. Either works without a source.
//
// --kavra runs a Kavra definition file as the Disassemble button does and
// prints its output lines: over the image SOURCE assembled into, or, without
// a source, over an empty image into which the definition's f command loads
// a binary. The tab's options are --set controls too (cbDefaultToHex,
// cbCommentAddr, cbPlantOffsets, cbKavraUseCommaInConditionals,
// cbDissForAncientTarn). The exit status is 1 when the run stopped on an
// error in the definition.
// --screen writes the Spectrum's screen at the end: OUT.png the last frame
// with its border as the window shows it (640 x 512, each Spectrum pixel a
// 2 x 2 block; on the Next with its sprites over it), OUT.scr the 6,912
// screen bytes.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "disasm/Kavra.h"
#include "emulation/battle/BattleMachine.h"
#include "emulation/core/BreakpointWindowBridge.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/homebrew/MorvoMachine.h"
#include "emulation/homebrew/Nubrin.h"
#include "emulation/homebrew/Ostrel.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/membership/MembershipCard.h"
#include "emulation/next/NextComputer.h"
#include "emulation/next/NextScreen.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "emulation/spectrum/SpectrumScreen.h"
#include "emulation/spectrum/Stimulation.h"
#include "emulation/spectrum/TapeFile.h"
#include "emulation/spectrum/TapeSupport.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "output/OutputImporters.h"
#include "output/Writers.h"
#include "platform/NumberText.h"
#include "platform/Picture.h"
#include "window/HeadlessWindow.h"
#include "window/ModelControls.h"

namespace tarn {
namespace {

constexpr const char* kTool = "tarn-batch";
constexpr const char* kUsage =
    "usage: tarn-batch [--set CONTROL=VALUE]... [--dump ADDRESS,LENGTH,FILE]...\n"
    "                  [--run T-STATES | --run-until-stop [--max-tstates N]] [--regs]\n"
    "                  [--timers] [--stimulus FILE] [--screen OUT.png|OUT.scr]\n"
    "                  [--max-seconds N] SOURCE\n"
    "       tarn-batch --tape FILE [--wav OUT.wav [--dirty]] [SOURCE]\n"
    "       tarn-batch [--set CONTROL=VALUE]... --kavra DEFINITION [SOURCE]\n";

enum class RunMode { None, TStates, UntilStop };

struct RunRequest {
  RunMode mode = RunMode::None;
  uint64_t tstates = 0;
  // A program that never stops is cut off here; zexdoc needs some 46 billion.
  uint64_t maxTStates = 100'000'000'000ull;
  bool regs = false;
  bool timers = false;
};

struct TapeRequest {
  std::string file;  // empty: no tape asked for
  std::string wav;   // empty: no export
  bool dirty = false;
};

void usage() {
  std::fputs(kUsage, stderr);
}

// The absolute name of a file name as the filesystem library's absolute()
// makes it (an absolute name as it is, else the working folder, a slash and
// the name, nothing normalized), without parsing both into components;
// empty when the working folder cannot be told.
std::string absoluteName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return {};
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder + name;
}

// The stimulation memo from a file of key-event lines.
bool loadStimulus(const std::string& path, WindowModel& model) {
  std::error_code ec;
  std::vector<std::string> lines;
  if (!std::filesystem::is_regular_file(path, ec) || !LocalWindow::readLines(path, lines)) {
    std::fprintf(stderr, "%s: cannot read the stimulus file \"%s\"\n", kTool, path.c_str());
    return false;
  }
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (Stimulation::EndsReplay(lines[n]))
      std::fprintf(stderr, "%s: the replay stops at line %zu of \"%s\": \"%s\"\n", kTool, n + 1,
                   path.c_str(), lines[n].c_str());
  model.mStimulation.setLines(std::move(lines));
  return true;
}

// The headless window of a run: the CP/M console on standard output, and the
// stop of the return-to-system watch kept out of the emulator messages.
class BatchWindow : public HeadlessWindow {
 public:
  void CPM_OutputByte(uint8_t B) override {
    std::fputc(B, stdout);
    bConsoleWritten = true;
    bMidLine = B != '\n';
  }
  void qelCMembership_WriteChar(uint8_t Ch) override { CPM_OutputByte(Ch); }
  void EmulationMsg(const std::string& Text) override {
    if (bSwallowBreakpoint && Text.size() >= kBreakpointText.size() &&
        Text.compare(Text.size() - kBreakpointText.size(), std::string::npos, kBreakpointText) ==
            0) {
      bSwallowBreakpoint = false;
      return;
    }
    std::fflush(stdout);
    HeadlessWindow::EmulationMsg(Text);
  }

  // The breakpoint services of the window, once the memory image exists.
  void setBreakpoints(BreakpointWindowBridge* bridge) { breakpoints_ = bridge; }
  void AddADataBreakpoint(int ID, uint32_t Address) override {
    if (breakpoints_) breakpoints_->AddADataBreakpoint(ID, Address);
  }
  void DataBP_CompileAll() override {
    if (!breakpoints_) return;
    breakpoints_->DataBP_CompileAll();
    flushLog();
    // The window shows the failed compile in its report; here it would
    // otherwise go unseen while the breakpoint never fires.
    for (const std::string& line : breakpoints_->compileErrorLines())
      std::fprintf(stderr, "%s: %s\n", kTool, line.c_str());
  }
  void EmulatorStop() override {
    HeadlessWindow::EmulatorStop();
    if (breakpoints_) breakpoints_->EmulatorStop();
  }

  // The assembler's message pump: a signal or the time limit presses Abort.
  // It runs at every pass start and every 100,000 statements, which keeps
  // the buffered log timely.
  void ProcessMessages() override {
    flushLog();
    if (sInterrupted != 0) {
      model().bAbortRequest = true;
      bInterrupted = true;
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      model().bAbortRequest = true;
      bTimedOut = true;
    }
  }

  // Set by the SIGINT and SIGTERM handler, which may touch nothing else; the
  // pump hands it on to the model.
  static inline volatile std::sig_atomic_t sInterrupted = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool bInterrupted = false;
  bool bTimedOut = false;

  bool bConsoleWritten = false;
  bool bMidLine = false;  // the console's last byte did not end a line
  bool bSwallowBreakpoint = false;

 private:
  static constexpr std::string_view kBreakpointText = " breakpoint!";
  BreakpointWindowBridge* breakpoints_ = nullptr;
};

// The Kavra tab's check boxes, which --set reaches as it reaches the window's.
bool setKavraOption(KavraOptions& o, const std::string& name, const std::string& value,
                    bool& known) {
  bool* box = name == "cbCommentAddr"                   ? &o.cbCommentAddr
              : name == "cbPlantOffsets"                ? &o.cbPlantOffsets
              : name == "cbDefaultToHex"                ? &o.cbDefaultToHex
              : name == "cbKavraUseCommaInConditionals" ? &o.cbKavraUseCommaInConditionals
              : name == "cbDissForAncientTarn"          ? &o.cbDissForAncientTarn
                                                        : nullptr;
  known = box != nullptr;
  if (!box) return false;
  if (value == "1" || value == "true") {
    *box = true;
  } else if (value == "0" || value == "false") {
    *box = false;
  } else {
    return false;
  }
  return true;
}

// The Disassemble button over the image: the output lines on standard output.
int runKavra(const std::string& definition, const KavraOptions& options, const WindowModel& model,
             MemoryImage& memory) {
  std::vector<std::string> lines;
  if (!readSource(kTool, definition, lines)) return 1;
  auto kavra = std::make_unique<Kavra>(memory);
  kavra->options = options;
  kavra->options.combMachineType = model.combMachineType;
  if (model.jceTTR_Label >= 1 && model.jceTTR_Label < 1024) {
    const int label = static_cast<int>(model.jceTTR_Label + 1e-9);
    kavra->options.TidyCommentColumn += label - kavra->options.TidyLabelWidth;
    kavra->options.TidyLabelWidth = label;
  }
  kavra->mDefn.setLines(std::move(lines));
  kavra->KavraDisassemble();
  for (const std::string& l : kavra->mOutput.lines()) std::printf("%s\n", l.c_str());
  std::fflush(stdout);
  return kavra->KavraError ? 1 : 0;
}

// T-states of one run-timer tick at the Normal speed: the machine's clock
// (held in units of 100 Hz) x 100 / 30.
uint32_t sliceBudget(uint8_t kind) {
  uint32_t clock = 35000;
  switch (kind) {
    case kMachineCPM:
    case kMachineNascom2:
    case kMachineMembership:
    case kMachineBattle:
      clock = 40000;
      break;
    case kMachineOstrel:
      clock = 25000;
      break;
    case kMachineNubrin:
      clock = 400000;
      break;
    case kMachineMorvo:
      clock = 60000;
      break;
    default:
      break;
  }
  return clock * 100 / 30;
}

// STACK-BC in the 48K BASIC ROM: where USR returns to BASIC.
constexpr uint16_t kSpectrumBasicReturn = 0x2D2B;

// The CP/M board, the NASCOM 2, the Battle machine, the Ostrel and the
// Nubrin have no interrupt source, so nothing ever ends a HALT there,
// whatever the interrupt flip-flops say.
bool hasInterruptSource(uint8_t kind) {
  return kind != kMachineCPM && kind != kMachineNascom2 && kind != kMachineNascom2Chess &&
         kind != kMachineBattle && kind != kMachineOstrel && kind != kMachineNubrin;
}

// The Nubrin's screen for --screen: its 800 x 600 picture.
bool writeNubrinScreen(const std::string& path, const Nubrin* nubrin) {
  if (!nubrin || !nubrin->Video.NubrinScreen) {
    std::fprintf(stderr, "%s: --screen: the Nubrin has no screen to write yet\n", kTool);
    return false;
  }
  const PixelBuffer& p = *nubrin->Video.NubrinScreen;
  std::string error;
  if (platform::savePicture(path, p.width, p.height, p.pixels, error)) return true;
  std::fprintf(stderr, "%s: cannot write the screen to \"%s\": %s\n", kTool, path.c_str(),
               error.c_str());
  return false;
}

// Whether the driver has a machine for the list item; the ones of other
// folders are connected only once they exist.
bool machinePresent(const Emulator& emu, int i) {
  if (IsModelCPM(i) || IsModelNascom(i)) return true;
  if (IsModel48K(i) || IsModel128K(i) || IsModelPlus2(i) || IsModelPlus3(i))
    return emu.Spectrum != nullptr;
  if (IsModelOstrel(i)) return emu.Ostrel != nullptr;
  if (IsModelMembership(i)) return emu.Membership != nullptr;
  if (IsModelBattle(i)) return emu.Battle != nullptr;
  if (IsModelNubrin(i)) return emu.Nubrin != nullptr;
  if (IsModelNext(i)) return emu.Next != nullptr;
  if (IsModelMorvo(i)) return emu.Morvo != nullptr;
  return false;  // the CPC items run nothing
}

// Standard input for the machine's console ring, taken only as far as the ring
// has room, so nothing typed ahead is refused.
class InputFeed {
 public:
  void feed(Emulator& emu, int listIndex) {
    if (closed_) return;
    InputRing& ring = emu.State.SerialInputRing;
    // The Membership Card's bit-banged line reads the same ring.
    const bool serial = IsModelCPM(listIndex) || IsModelNascom(listIndex) ||
                        IsModelMorvo(listIndex) || IsModelMembership(listIndex);
    uint32_t room = serial ? ring.room() : 1;
    while (room > 0) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
      if (p.revents & POLLNVAL) {
        closed_ = true;
        return;
      }
      char buf[4096];
      const std::size_t want = room < sizeof buf ? room : sizeof buf;
      const ssize_t n = ::read(STDIN_FILENO, buf, want);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        closed_ = true;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        if (serial)
          emu.Cpm.CPM_PutInput(static_cast<uint8_t>(buf[i]));
        else
          emu.Emulator_KeyPress(buf[i]);
      }
      room = serial ? ring.room() : 0;
    }
  }

 private:
  bool closed_ = false;
};

void printRegisters(const Z80Registers& r) {
  std::fprintf(stdout,
               "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X AF'=%04X "
               "BC'=%04X DE'=%04X HL'=%04X I=%02X R=%02X IM=%02X IFF1=%d IFF2=%d T=%" PRIu64 "\n",
               r.PC, r.SP, r.AF(), r.BC(), r.DE, r.HL, r.IX, r.IY, r.AFPrime, r.BCPrime, r.DEPrime,
               r.HLPrime, r.I, r.R, r.IM, r.IFF1 ? 1 : 0, r.IFF2 ? 1 : 0, r.TotalTStates);
}

// The stopwatches as the Timers tab holds them; a stopwatch without a
// completed measurement since the reset shows "-" for its periods.
void printTimers(const Z80Registers& r) {
  const auto one = [](int n, const TStateTimer& t) {
    if (t.Period == kNoPeriod) {
      std::fprintf(stdout, "Timer%d: Period=- Min=- Max=- Running=%d\n", n, t.Running ? 1 : 0);
      return;
    }
    std::fprintf(stdout, "Timer%d: Period=%" PRIu64 " Min=%" PRIu64 " Max=%" PRIu64 " Running=%d\n",
                 n, t.Period, t.MinPeriod, t.MaxPeriod, t.Running ? 1 : 0);
  };
  one(1, r.Timer1);
  one(2, r.Timer2);
  std::fprintf(stdout, "Timer1ToTimer2=%" PRIu64 "\n", r.Timer1ToTimer2);
}

// The machine after a successful assembly, started as Assemble-then-Emulate
// starts it: the hardware selected again, the running flag set, then one run
// slice of the machine's clock / 30 after another. Gives the exit status.
int runMachine(BatchWindow& window, Emulator& emu, Z80Registers& regs, MemoryImage& memory,
               const RunRequest& req) {
  WindowModel& model = window.model();
  emu.SelectHardware();

  // A CP/M program returns to the system by going to address 0, the warm
  // start; a Spectrum program started as USR 32768 returns to BASIC through
  // the ROM's STACK-BC, whose address its start state left on the stack. An
  // unconditional breakpoint there, on a cell without one of its own,
  // catches that before the system's code runs.
  const bool cpm = IsModelCPM(model.combMachineType);
  const bool basic =
      !regs.RawStart &&
      ((emu.Spectrum &&
        (IsModel48K(model.combMachineType) || IsModel128K(model.combMachineType) ||
         IsModelPlus2(model.combMachineType) || IsModelPlus3(model.combMachineType))) ||
       (emu.Next && IsModelNext(model.combMachineType)));
  const uint16_t returnAddress = basic ? kSpectrumBasicReturn : 0;
  TMemCell& warmStart = memory.MemCells[emu.Cpm.Core_MapAddress(returnAddress)];
  const uint8_t warmStartByte = warmStart.BreakpointByte;
  const bool watchReturn = req.mode == RunMode::UntilStop && (cpm || basic) &&
                           regs.PC != returnAddress && warmStartByte == 0;
  if (watchReturn) warmStart.BreakpointByte = 0x0F;
  bool stopped = false;
  window.setStopHandler([&] {
    regs.Z80_ClearRunning();
    // The watch's own stop says nothing: the program simply ended.
    if (watchReturn && !stopped && regs.PC == returnAddress && regs.PCStart == returnAddress)
      window.bSwallowBreakpoint = true;
    stopped = true;
  });

  const uint32_t slice = sliceBudget(memory.MachineKind);
  const uint64_t limit = req.mode == RunMode::TStates ? req.tstates : req.maxTStates;
  const uint64_t start = regs.TotalTStates;
  const bool haltIsFinal = !hasInterruptSource(memory.MachineKind);
  InputFeed input;
  regs.Z80_SetRunning();
  int status = 0;
  for (;;) {
    input.feed(emu, model.combMachineType);
    const uint64_t done = regs.TotalTStates - start;
    if (done >= limit) {
      if (req.mode == RunMode::UntilStop) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: the machine had not stopped after %" PRIu64 " T-states\n", kTool,
                     done);
        status = 2;
      }
      break;
    }
    const uint64_t left = limit - done;
    emu.Emulator_Execute(left < slice ? static_cast<uint32_t>(left) : slice, 0,
                         model.cbEmulateTrapping);
    // The console's bytes and any log lines of the slice, as they come.
    std::fflush(stdout);
    window.bConsoleWritten = false;
    if (stopped || !regs.Running) break;
    if (req.mode == RunMode::UntilStop && regs.InterruptState == 2 && (!regs.IFF1 || haltIsFinal))
      break;
  }
  regs.Z80_ClearRunning();
  if (watchReturn) warmStart.BreakpointByte = warmStartByte;
  window.setStopHandler([&regs] { regs.Z80_ClearRunning(); });
  if (req.regs) {
    // The register line starts a line of its own after the console's text.
    if (window.bMidLine) std::fputc('\n', stdout);
    printRegisters(regs);
  }
  if (req.timers) printTimers(regs);
  std::fflush(stdout);
  // A machine that is not built here yet said so in the messages.
  return machinePresent(emu, model.combMachineType) ? status : 1;
}

bool isSpectrumItem(int listIndex) {
  return IsModel48K(listIndex) || IsModel128K(listIndex) || IsModelPlus2(listIndex) ||
         IsModelPlus3(listIndex);
}

// The screen of --screen once the assembly (and the run, if any) is over:
// after a Spectrum run the last frame its ULA captured; without a run the
// frame the ULA would show of the memory image as it stands.
bool writeScreen(BatchWindow& window, Assembly& assembly, const Emulator* emu,
                 const SpectrumComputer* spectrum, const NextComputer* next, const Nubrin* nubrin,
                 const std::string& file) {
  const int item = window.model().combMachineType;
  if (IsModelNubrin(item)) return writeNubrinScreen(file, nubrin);
  const bool isNext = IsModelNext(item);
  if (!isSpectrumItem(item) && !isNext) {
    std::fprintf(stderr,
                 "%s: --screen needs a Spectrum, the Next or the Nubrin (this machine has no "
                 "screen to write): choose one with --set combMachineType=N or the source's "
                 "EMULATE_SPECTRUM\n",
                 kTool);
    return false;
  }
  OutputContext out(assembly);
  if (emu && emu->Spectrum) out.spectrum = &emu->Spectrum->shared();
  std::string error;
  const SpectrumModel* model =
      isNext ? (next ? &next->Model : nullptr) : (spectrum ? &spectrum->Model : nullptr);
  bool written = false;
  if (emu && model && isNext && ScreenFileKindOf(file) == ScreenFileKind::Png)
    // The Next's picture carries its sprites.
    written = writeNextPicture(*next, item, emu->State.Counters.FrameCount, file, error);
  else if (emu && model)
    written = writeSpectrumScreen(out, *model, emu->State.Counters.FrameCount, file, error);
  else
    written = writeSpectrumStillScreen(out, file, error);
  if (written) return true;
  std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
  return false;
}

const char* tapeFormatName(TapeFormat f) {
  switch (f) {
    case TapeFormat::Tap:
      return "TAP";
    case TapeFormat::Tzx:
      return "TZX";
    default:
      return "empty";
  }
}

// One line on what the player holds; false when the named file was not there.
bool reportTape(const TapeSupport& tape) {
  if (tape.loadedPath().empty()) {
    std::fprintf(stderr, "%s: no tape file \"%s\"\n", kTool, tape.state().FileName.c_str());
    return false;
  }
  const TapeSummary& s = tape.summary();
  uint64_t tstates = 0;
  TapeWalkPulses(tape.TapePulses(), [&](uint32_t d, bool) { tstates += d; });
  std::fprintf(stdout, "tape \"%s\": %s, %zu bytes, %zu blocks, %zu pulse-list entries, %.3f s%s\n",
               tape.loadedPath().c_str(), tapeFormatName(s.Format), s.FileBytes, s.Blocks,
               tape.TapePulses().size(), static_cast<double>(tstates) / kTapeClock,
               s.bComplete ? "" : " (incomplete)");
  return true;
}

// Loads, reports and exports the tape of --tape when no machine is to run;
// gives the exit status.
int tapeOnly(TapeSupport& tape, const TapeRequest& req, bool bLoad) {
  if (bLoad) {
    tape.state().FileName = req.file;
    tape.Tape_Load();
  }
  if (!reportTape(tape)) return 1;
  if (!req.wav.empty()) {
    if (!tape.Tape_ExportWav(req.wav, req.dirty)) return 1;
    std::fprintf(stdout, "wav \"%s\": %s\n", req.wav.c_str(), req.dirty ? "dirty" : "clean");
  }
  std::fflush(stdout);
  return 0;
}

// SIGINT and SIGTERM abort the assembly while it lives; before and after,
// they end the program as usual.
class InterruptAbortsAssembly {
 public:
  InterruptAbortsAssembly() {
    struct sigaction sa {};
    sa.sa_handler = [](int) { BatchWindow::sInterrupted = 1; };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~InterruptAbortsAssembly() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptAbortsAssembly(const InterruptAbortsAssembly&) = delete;
  InterruptAbortsAssembly& operator=(const InterruptAbortsAssembly&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// A batch process that ends normally leaves its big structures (the log,
// the marks, the source lines, the symbol table, the memory image) to the
// system, which takes their pages back at once instead of having them freed
// one allocation at a time; the files are flushed and closed first. A
// sanitizer build frees everything, so that its leak check keeps its meaning.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreeAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreeAtExit = true;
#else
constexpr bool kFreeAtExit = false;
#endif
#else
constexpr bool kFreeAtExit = false;
#endif

struct LeftToTheSystem {
  std::unique_ptr<BatchWindow>& window;
  std::unique_ptr<MemoryImage>& memory;
  std::unique_ptr<Assembly>& assembly;
  ~LeftToTheSystem() {
    window->flushLog();
    if (kFreeAtExit) return;
    (void)assembly.release();
    (void)memory.release();
    (void)window.release();
  }
};

int run(int argc, char** argv) {
  // Built by its constructors alone, as tarn-asm's window on the stack is:
  // the window classes give every member its initial value, and the zero
  // fill of value-initialization would write the window's forty kilobytes
  // once more before they run.
  auto batchWindow = std::make_unique_for_overwrite<BatchWindow>();
  BatchWindow& window = *batchWindow;
  // Nothing here reads the log back: standard output has it.
  window.setLogKept(false);
  RunRequest req;
  WindowModel& model = window.model();
  std::vector<Dump> dumps;
  std::string source;
  TapeRequest tapeReq;
  std::string kavraDefinition;
  KavraOptions kavraOptions;
  std::string screenFile;   // empty: no screen asked for
  uint64_t maxSeconds = 0;  // 0: no limit

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--run-until-stop") {
      req.mode = RunMode::UntilStop;
      continue;
    }
    if (arg == "--regs") {
      req.regs = true;
      continue;
    }
    if (arg == "--timers") {
      req.timers = true;
      continue;
    }
    if (arg == "--dirty") {
      tapeReq.dirty = true;
      continue;
    }
    if (arg == "--tape" || arg == "--wav") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a file name\n", kTool, arg.c_str());
        usage();
        return 1;
      }
      (arg == "--tape" ? tapeReq.file : tapeReq.wav) = argv[++i];
      continue;
    }
    if (arg == "--run" || arg == "--max-tstates") {
      uint64_t n = 0;
      if (i + 1 >= argc || !platform::parseWholeUnsigned(argv[i + 1], UINT64_MAX, n) || n == 0) {
        std::fprintf(stderr, "%s: %s needs a number of T-states\n", kTool, arg.c_str());
        usage();
        return 1;
      }
      ++i;
      if (arg == "--run") {
        req.mode = RunMode::TStates;
        req.tstates = n;
      } else {
        req.maxTStates = n;
      }
      continue;
    }
    if (arg == "--screen") {
      if (i + 1 >= argc || ScreenFileKindOf(argv[i + 1]) == ScreenFileKind::None) {
        std::fprintf(stderr, "%s: --screen needs a file name ending in .png or .scr\n", kTool);
        usage();
        return 1;
      }
      screenFile = argv[++i];
      continue;
    }
    if (arg == "--max-seconds") {
      // A day of seconds at most keeps the deadline far inside the clock.
      if (i + 1 >= argc || !platform::parseWholeUnsigned(argv[i + 1], 86400, maxSeconds) ||
          maxSeconds == 0) {
        std::fprintf(stderr, "%s: --max-seconds needs a number of seconds from 1 to 86400\n",
                     kTool);
        usage();
        return 1;
      }
      ++i;
      continue;
    }
    if (arg == "--stimulus") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: --stimulus needs a file\n", kTool);
        usage();
        return 1;
      }
      if (!loadStimulus(argv[++i], model)) return 1;
      continue;
    }
    if (arg == "--kavra") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: --kavra needs a definition file\n", kTool);
        usage();
        return 1;
      }
      kavraDefinition = argv[++i];
      continue;
    }
    if (arg == "--set" || arg == "--dump") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", kTool, arg.c_str());
        usage();
        return 1;
      }
      const std::string value = argv[++i];
      if (arg == "--set") {
        const auto eq = value.find('=');
        std::string error;
        if (eq == std::string::npos) {
          std::fprintf(stderr, "%s: --set needs CONTROL=VALUE, not \"%s\"\n", kTool, value.c_str());
          return 1;
        }
        bool kavraBox = false;
        if (setKavraOption(kavraOptions, value.substr(0, eq), value.substr(eq + 1), kavraBox))
          continue;
        if (kavraBox) {
          std::fprintf(stderr, "%s: %s takes 0 or 1\n", kTool, value.substr(0, eq).c_str());
          return 1;
        }
        if (!SetModelControl(model, value.substr(0, eq), value.substr(eq + 1), error)) {
          std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
          return 1;
        }
      } else {
        Dump d;
        if (!parseDump(value, d)) {
          std::fprintf(stderr, "%s: --dump needs ADDRESS,LENGTH,FILE, not \"%s\"\n", kTool,
                       value.c_str());
          return 1;
        }
        dumps.push_back(d);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option \"%s\"\n", kTool, arg.c_str());
      usage();
      return 1;
    } else if (source.empty()) {
      source = arg;
    } else {
      std::fprintf(stderr, "%s: only one source file, please\n", kTool);
      usage();
      return 1;
    }
  }
  if ((!tapeReq.wav.empty() || tapeReq.dirty) && tapeReq.file.empty()) {
    std::fprintf(stderr, "%s: --wav and --dirty need a tape (--tape FILE)\n", kTool);
    return 1;
  }
  if (tapeReq.dirty && tapeReq.wav.empty()) {
    std::fprintf(stderr, "%s: --dirty goes with --wav OUT.wav\n", kTool);
    return 1;
  }
  if (!tapeReq.wav.empty() && req.mode != RunMode::None) {
    std::fprintf(stderr, "%s: --wav exports the tape without running; leave out --run\n", kTool);
    return 1;
  }
  if (source.empty() && !tapeReq.file.empty()) {
    if (req.mode != RunMode::None || !screenFile.empty()) {
      std::fprintf(stderr, "%s: a run or a screen needs a SOURCE\n", kTool);
      return 1;
    }
    Z80Registers regs;
    TapeSupport tape(regs, window);
    return tapeOnly(tape, tapeReq, true);
  }
  if (source.empty() && kavraDefinition.empty()) {
    usage();
    return 1;
  }
  if (source.empty()) {
    // Kavra over an image of its own: the definition loads what it reads.
    auto memory = std::make_unique<MemoryImage>();
    if (model.combMachineType >= 0)
      memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(model.combMachineType));
    memory->ResetMemoryMap(model, &window);
    return runKavra(kavraDefinition, kavraOptions, model, *memory);
  }

  std::vector<std::string> lines;
  if (!readSource(kTool, source, lines)) return 1;
  const std::string fullPath = absoluteName(source);
  window.setMainSource(fullPath.empty() ? source : fullPath, std::move(lines));

  auto memory = std::make_unique<MemoryImage>();
  if (model.combMachineType >= 0)
    memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(model.combMachineType));
  memory->ResetMemoryMap(model, &window);
  TokenTable tokens;
  tokens.InitTokens();
  ValueSlots slots;
  // A fresh symbol table is an empty one, and every assembly clears it
  // first: it is not cleared here once more.
  auto assembly = std::make_unique<Assembly>(window, *memory, tokens, slots);

  // The machine only when one is to run: a plain assembly stays free of the
  // machines' power-on and their messages.
  auto regs = std::make_unique<Z80Registers>();
  // Every machine; the Spectrum's capture buffers and model stay readable
  // after the run.
  std::unique_ptr<MachineSet> machines;
  // Declared after the machines, which still go down as usual (a machine
  // may have files to write); the files below close before it.
  const LeftToTheSystem leave{batchWindow, memory, assembly};
  Emulator* emu = nullptr;
  assembly->driver.registers = regs.get();
  // The tape goes in before the assembly, so that a source's own tape
  // replaces it as in the window.
  TapeSupport tape(*regs, window);
  assembly->driver.tape = &tape;
  if (!tapeReq.file.empty()) {
    tape.state().FileName = tapeReq.file;
    tape.Tape_Load();
  }
  OutputImporters importers;
  assembly->driver.output = &importers;
  BreakpointWindowBridge breakpoints(*memory);
  breakpoints.attachAssembler(&assembly->symbols, &assembly->options);
  window.setBreakpoints(&breakpoints);
  // The output files close with the window, whichever way the run ends.
  struct CloseAtEnd {
    BatchWindow& window;
    BreakpointWindowBridge& breakpoints;
    ~CloseAtEnd() {
      breakpoints.close();
      window.setBreakpoints(nullptr);
    }
  } closeAtEnd{window, breakpoints};
  if (req.mode != RunMode::None) {
    machines = std::make_unique<MachineSet>(*memory, *regs, window, assembly->driver, slots, tape);
    emu = machines->emu.get();
    window.setStopHandler([&] { regs->Z80_ClearRunning(); });
    breakpoints.attachEngine(&emu->Breakpoints);
    // The window's creation: power-on, the output files and the start-up
    // compilation; then the reset of Assemble-then-Emulate.
    emu->Emulator_ColdReset();
    breakpoints.start();
    if (model.combMachineType >= 0) {
      emu->SelectHardware();
      emu->Emulator_Reset(true);
    }
  }

  // MULTIPASS repeats the whole assembly while each round succeeds.
  bool ok = false;
  model.MultipassEnd = 0;
  model.MultipassCnt = 0;
  // Each successful round writes what it queued, as the Assemble button
  // does; a file that cannot be written fails the run.
  bool written = true;
  {
    const InterruptAbortsAssembly interrupts;
    if (maxSeconds > 0)
      window.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    do {
      ok = assembly->driver.AssembleSource(0);
      if (ok) {
        OutputContext out(*assembly);
        if (!WriteAllOutputFiles(out)) written = false;
        if (emu) emu->Emulator_AfterAssembly();
      }
      assembly->outputs.ClearOutputFiles();
      ++model.MultipassCnt;
    } while (ok && model.MultipassCnt < model.MultipassEnd);
    window.deadline.reset();
  }
  std::fflush(stdout);
  if (window.bInterrupted || BatchWindow::sInterrupted != 0) {
    std::fprintf(stderr, "%s: interrupted\n", kTool);
    return 1;
  }
  if (window.bTimedOut) {
    std::fprintf(stderr, "%s: the assembly took longer than --max-seconds %" PRIu64 "\n", kTool,
                 maxSeconds);
    return 1;
  }
  if (ok && !written) return 1;

  if (!ok) return 1;
  for (const Dump& d : dumps)
    if (!writeDump(kTool, *memory, d)) return 1;
  // The screen is written whatever became of the tape or the run.
  const auto withScreen = [&](int status) {
    if (screenFile.empty() ||
        writeScreen(window, *assembly, emu, machines ? machines->spectrum.get() : nullptr,
                    machines ? machines->next.get() : nullptr,
                    machines ? machines->nubrin.get() : nullptr, screenFile))
      return status;
    return 1;
  };
  // The tape is reported (and exported) as loaded, before any machine plays
  // it.
  if (!tapeReq.file.empty()) {
    const int status = tapeOnly(tape, tapeReq, false);
    if (status != 0 || !tapeReq.wav.empty()) return withScreen(status);
  }

  if (!kavraDefinition.empty()) return runKavra(kavraDefinition, kavraOptions, model, *memory);

  if (emu) {
    if (model.combMachineType < 0) {
      std::fprintf(stderr,
                   "%s: no machine to run: choose one with --set combMachineType=N or the "
                   "source's EMULATE_SPECTRUM\n",
                   kTool);
      return 1;
    }
    return withScreen(runMachine(window, *emu, *regs, *memory, req));
  }
  if (req.regs) printRegisters(*regs);
  return withScreen(0);
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
