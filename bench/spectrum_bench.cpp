// Emulated 48K frames per second, contention and screen and border capture
// on, next to Fuse on the same program in the same run.
//
//   spectrum_bench ROM-FOLDER [frames, default 3000] [rounds, default 3]
//
// The program: every frame, after the interrupt, a 1 KB LDIR within the
// screen (contended reads and writes the ULA's capture must follow), a
// border change and a counter; after the given number of frames it halts
// with interrupts off. Our machine runs it from its
// start state (assembled as Assemble-then-Emulate plants it); Fuse runs the
// 48K snapshot our SNA writer makes of the same program, flat out, headless
// (SDL's dummy drivers), until a breakpoint of its debugger at the end exits
// it. Two lengths are run and subtracted, so
// that start-up costs cancel. The same is done with the HALT replaced by a
// NOP (a busy program: every T-state an instruction's). Without Fuse only
// our figure is given.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "memory/Machine.h"
#include "output/OutputImporters.h"
#include "output/Writers.h"
#include "window/HeadlessWindow.h"

using namespace tarn;

namespace {

using Clock = std::chrono::steady_clock;

// busy: no HALT, so every T-state is an instruction's; the count is then of
// loop rounds.
std::vector<std::string> programSource(uint32_t frames, const std::string& sna, bool busy) {
  return {" org 32768",
          "start: ei",
          busy ? "frame: nop" : "frame: halt",
          " ld hl,4000h",
          " ld de,4800h",
          " ld bc,400h",
          " ldir",
          " ld a,(colour)",
          " inc a",
          " and 7",
          " ld (colour),a",
          " out (254),a",
          " ld hl,(left)",
          " dec hl",
          " ld (left),hl",
          " ld a,h",
          " or l",
          " jr nz,frame",
          "done: di",
          " halt",
          "left: dw " + std::to_string(frames),
          "colour: db 0",
          " output_sna \"" + sna + "\"",
          " end start"};
}

struct OurRun {
  uint16_t done = 0;  // the address of the program's end
  double seconds = 0;
  uint32_t frames = 0;
  bool ok = false;
};

// Assembles the program (writing its snapshot) and runs it on our 48K to
// its end in the window's flat-out slices.
OurRun runOurs(const std::string& romFolder, uint32_t frames, const std::string& sna, bool busy) {
  HeadlessWindow window;
  WindowModel& model = window.model();
  model.combMachineType = 0;
  model.eRomFolder = romFolder;
  auto memory = std::make_unique<MemoryImage>();
  memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(0));
  memory->ResetMemoryMap(model, &window);
  TokenTable tokens;
  tokens.InitTokens();
  ValueSlots slots;
  auto assembly = std::make_unique<Assembly>(window, *memory, tokens, slots);
  assembly->symbols.InitSymbolTable();
  OutputImporters importers;
  assembly->driver.output = &importers;
  Z80Registers regs;
  Emulator emu(*memory, regs, window);
  SpectrumComputer machine(*memory, regs, window, emu.State.Counters, emu.Breakpoints);
  machine.SelectHardware = [&emu] { emu.SelectHardware(); };
  machine.setStartCycle(&assembly->driver.TarnCycle);
  emu.Spectrum = &machine;
  assembly->driver.registers = &regs;
  assembly->driver.emulator = &emu;
  window.setStopHandler([&regs] { regs.Z80_ClearRunning(); });
  emu.Emulator_ColdReset();
  emu.Emulator_Reset(true);
  window.setMainSource("bench.asm", programSource(frames, sna, busy));
  OurRun result;
  if (!assembly->driver.AssembleSource(0)) return result;
  OutputContext out(*assembly);
  if (!WriteAllOutputFiles(out)) return result;
  emu.Emulator_AfterAssembly();
  const uint16_t done = static_cast<uint16_t>(assembly->symbols.FindSymbol("done", false)->Val.Int());
  const uint32_t firstFrame = emu.State.Counters.FrameCount;
  regs.Z80_SetRunning();
  const auto start = Clock::now();
  // The run timer's flat-out slice: many frames per tick.
  while (regs.Running && !(regs.PC == done + 2 && regs.InterruptState == 2))
    emu.Emulator_Execute(3'500'000, 0, false);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.frames = emu.State.Counters.FrameCount - firstFrame;
  result.ok = regs.PC == done + 2;
  result.done = done;
  return result;
}

// Fuse on the snapshot, flat out, until the program reaches done, where a
// breakpoint of Fuse's debugger ends the emulator; the wall time, or a
// negative value when it did not end within the limit.
double runFuse(const std::filesystem::path& home, const std::string& sna, uint16_t done,
               double limitSeconds) {
  char command[96];
  std::snprintf(command, sizeof command, "break 0x%04X\ncommands 1\nexit 0\nend", done);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("fuse-sdl", "fuse-sdl", "--machine", "48", "--no-sound", "--speed", "100000",
           "--debugger-command", command, "--snapshot", sna.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
      return std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() > limitSeconds) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: spectrum_bench ROM-FOLDER [frames]\n");
    return 1;
  }
  const std::string roms = argv[1];
  const uint32_t frames = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 3000;
  const uint32_t shortFrames = 100;
  const int kRounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const auto dir =
      std::filesystem::temp_directory_path() / ("tarn-spectrum-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / ".spectrum-roms");
  std::error_code ec;
  std::filesystem::copy_file(std::filesystem::path(roms) / "48.rom",
                             dir / ".spectrum-roms" / "48.rom",
                             std::filesystem::copy_options::overwrite_existing, ec);
  int status = 0;
  for (bool busy : {false, true}) {
    const char* name = busy ? "busy (no HALT)" : "frame loop (HALT)";
    const std::string snaShort = (dir / "short.sna").string();
    const std::string snaLong = (dir / "long.sna").string();
    // Each run is made kRounds times, ours and Fuse's in turn, and the
    // fastest of each kept: the machine is shared, and a slow run says
    // only how busy it was.
    OurRun ourShort;
    OurRun ourLong;
    double fuseShort = -1;
    double fuseLong = -1;
    bool fuseRan = true;
    for (int round = 0; round < kRounds; ++round) {
      const OurRun s = runOurs(roms, shortFrames, snaShort, busy);
      const OurRun l = runOurs(roms, frames, snaLong, busy);
      if (!s.ok || !l.ok) {
        ourShort.ok = false;
        break;
      }
      if (round == 0 || s.seconds < ourShort.seconds) ourShort = s;
      if (round == 0 || l.seconds < ourLong.seconds) ourLong = l;
      if (!fuseRan) continue;
      const double fs = runFuse(dir, snaShort, s.done, 60);
      const double fl = fs < 0 ? -1 : runFuse(dir, snaLong, l.done, 600);
      if (fs < 0 || fl < 0) {
        fuseRan = false;
        continue;
      }
      if (fuseShort < 0 || fs < fuseShort) fuseShort = fs;
      if (fuseLong < 0 || fl < fuseLong) fuseLong = fl;
    }
    if (!ourShort.ok || !ourLong.ok) {
      std::fprintf(stderr, "spectrum_bench: the program did not run to its end (ROM folder %s)\n",
                   roms.c_str());
      status = 1;
      break;
    }
    const double ourFrames = ourLong.frames - ourShort.frames;
    const double ourRate = ourFrames / (ourLong.seconds - ourShort.seconds);
    std::printf("%s\n  tarn: %u frames in %.3f s: %.0f frames/s (%.1f x real time)\n", name,
                ourLong.frames, ourLong.seconds, ourRate, ourRate / 50.08);
    if (!fuseRan) {
      std::printf(
          "  fuse: did not run the program to its end (is fuse-sdl installed?); our figure "
          "alone\n");
      continue;
    }
    // The same program takes as many frames on Fuse.
    const double fuseRate = ourFrames / (fuseLong - fuseShort);
    std::printf("  fuse: %.3f s - %.3f s start-up run: %.0f frames/s (%.1f x real time)\n",
                fuseLong, fuseShort, fuseRate, fuseRate / 50.08);
    std::printf("  ratio tarn / fuse: %.2f\n", ourRate / fuseRate);
  }
  std::filesystem::remove_all(dir, ec);
  return status;
}
