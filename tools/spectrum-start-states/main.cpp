// spectrum-start-states: rebuilds the start states of the four Spectrum
// models by booting each model's own ROM in our emulator.
//
//   spectrum-start-states ROM-FOLDER OUT.cpp
//
// Each model starts raw from ROM page 0 and runs until BASIC waits for a
// command (on the 128K family the menu's second item, the model's own BASIC,
// is chosen first). Then RANDOMIZE USR 32768 is typed; an execution
// breakpoint at 0x8000 stops the machine as BASIC calls the code there, and
// the cells of the regions each start state covers are written out as lines
// of hexadecimal text (OUT.cpp replaces
// src/emulation/spectrum/SpectrumStartStatesData.cpp). The registers found
// at the call are compared with the built-in table and any difference is
// reported.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "emulation/core/EmulatorDriver.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "emulation/spectrum/SpectrumStartStates.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

constexpr const char* kTool = "spectrum-start-states";
// The budget of one Emulator_Execute call, in T-states: frames(200) asks for about 14,000,000 of
// them.
constexpr uint32_t kFrame = 70000;

// First is an index into MemCells, not an address that still goes through the paging. Bytes must
// be a multiple of 16, because the cells are written in whole lines of 16.
struct Region {
  uint32_t First;
  uint32_t Bytes;
};

struct ModelPlan {
  // Becomes part of C++ identifiers in the output (k48K, SpectrumStartLines48K), so only letters,
  // digits and underscores will do.
  const char* Name;
  // The index in the machine list, from which the machine kind is derived.
  int Item;
  StartModel Model;
  std::vector<Region> Regions;
  // Bank 7 cells whose non-blank lines are kept.
  Region Bank7;
  bool Menu;
};

// Regions of equal size at equal distances: strided(0x4100, 6, 0x100, 16) gives 16 cells at
// 0x4100, 0x4200 and so on up to 0x4600. In the Spectrum's display file a step of 0x100 is the
// next pixel line of the same character row.
std::vector<Region> strided(uint32_t first, uint32_t count, uint32_t step, uint32_t bytes) {
  std::vector<Region> out;
  for (uint32_t n = 0; n < count; ++n) out.push_back({first + n * step, bytes});
  return out;
}

// The order of the plans, and of the regions within each, is the order of the arrays and lines in
// the output.
std::vector<ModelPlan> plans() {
  std::vector<ModelPlan> p;
  p.push_back({"48K",
               0,
               StartModel::Spectrum48K,
               {{0x5C00, 0x20}, {0x5C30, 0x60}, {0x5CB0, 0x40}, {0xFF10, 0xF0}},
               {0, 0},
               false});
  {
    std::vector<Region> r = strided(0x4100, 6, 0x100, 16);
    r.push_back({0x50B0, 16});
    for (Region x : strided(0x51A0, 6, 0x100, 32)) r.push_back(x);
    r.push_back({0x57B0, 16});
    for (Region x : std::vector<Region>{
             {0x5AA0, 0xD0}, {0x5B80, 0xA0}, {0x5C30, 0x60}, {0x5CB0, 0x40}, {0xFF20, 0xE0}})
      r.push_back(x);
    p.push_back({"128K", 2, StartModel::Spectrum128K, r, {0x16BF0, 0x17D90 - 0x16BF0}, true});
  }
  {
    std::vector<Region> r = strided(0x4100, 6, 0x100, 32);
    for (Region x : std::vector<Region>{
             {0x5B00, 0x70}, {0x5B80, 0xA0}, {0x5C30, 0x60}, {0x5CB0, 0x40}, {0xFF10, 0xF0}})
      r.push_back(x);
    p.push_back({"Plus2", 4, StartModel::Plus2, r, {0x15B20, 0x17DC0 - 0x15B20}, true});
  }
  {
    std::vector<Region> r = strided(0x4100, 6, 0x100, 32);
    for (Region x : std::vector<Region>{{0x5B00, 0x90},
                                        {0x5BC0, 0x60},
                                        {0x5C30, 0x60},
                                        {0x5CB0, 0x40},
                                        {0x5FF0, 0x10},
                                        {0x9CB0, 0x10},
                                        {0xDCB0, 0x10},
                                        {0xFF20, 0xE0}})
      r.push_back(x);
    p.push_back({"Plus3", 16, StartModel::Plus3, r, {0x15B20, 0x17DC0 - 0x15B20}, true});
  }
  return p;
}

// A key by its half-row and bit.
struct Key {
  uint8_t Row;
  uint8_t Mask;
};
constexpr Key kCaps{0, 0x01};
constexpr Key kSymbol{7, 0x02};
constexpr Key kEnter{6, 0x01};
constexpr Key kSpace{7, 0x01};

// Finds the half-row and bit of an unshifted key; the position in the string is the bit number, so
// 'r' in "qwert" gives row 2, mask 0x08. '^' and '#' stand in the places of Caps Shift and Symbol
// Shift. A character not in the table, such as a capital, gives Space.
Key letterKey(char c) {
  static const char* const kRows[8] = {"^zxcv", "asdfg", "qwert",  "12345",
                                       "09876", "poiuy", "\nlkjh", " #mnb"};
  for (uint8_t row = 0; row < 8; ++row)
    for (uint8_t bit = 0; bit < 5; ++bit)
      if (kRows[row][bit] == c) return {row, static_cast<uint8_t>(1u << bit)};
  return kSpace;
}

// One emulated machine, powered on and reset by the constructor and then driven in slices by
// frames() and press(). Both return false once the machine has stopped.
class Booter {
 public:
  Booter(const std::string& romFolder, const ModelPlan& plan)
      : emu(memory, regs, window),
        machine(memory, regs, window, emu.State.Counters, emu.Breakpoints) {
    // Clearing the running flag is what ends the loop in frames() when the machine asks to stop.
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    window.model().combMachineType = plan.Item;
    window.model().eRomFolder = romFolder;
    // The kind, the hardware hook, the machine pointer and the raw start are all in place before
    // the resets below, which act on them.
    memory.MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(plan.Item));
    machine.SelectHardware = [this] { emu.SelectHardware(); };
    emu.Spectrum = &machine;
    regs.RawStart = true;
    emu.Emulator_ColdReset();
    emu.Emulator_Reset(true);
  }

  // Runs n frames; false when the machine stopped.
  bool frames(uint32_t n) {
    // Sets the machine running even if it had stopped, so a caller that wants to keep a stop must
    // not call again after false.
    regs.Z80_SetRunning();
    for (uint32_t i = 0; i < n && regs.Running; ++i) emu.Emulator_Execute(kFrame, 0, false);
    return regs.Running;
  }
  bool press(std::vector<Key> keys) {
    // A pressed key reads as 0, so pressing clears the bit and releasing sets it. The four frames
    // after the release keep this key apart from the next. If the machine stops during the hold,
    // the keys stay down.
    for (Key k : keys) machine.Model.Stim.KeyRows[k.Row] &= static_cast<uint8_t>(~k.Mask);
    if (!frames(4)) return false;
    for (Key k : keys) machine.Model.Stim.KeyRows[k.Row] |= k.Mask;
    return frames(4);
  }

  // The order of these members matters: emu is built from the three above it, and machine also
  // from parts of emu.
  MemoryImage memory;
  Z80Registers regs;
  RecordingWindow window;
  Emulator emu;
  SpectrumComputer machine;
};

std::string hexLine(const MemoryImage& memory, uint32_t cell) {
  // The longest line fits easily: up to 8 digits and a space, then 16 times 3 characters, then the
  // closing zero make 58.
  char buf[80];
  int n = std::snprintf(buf, sizeof buf, "%04X ", cell);
  for (uint32_t i = 0; i < 16; ++i)
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02X",
                       memory.MemCells[cell + i].Value);
  return buf;
}

// A difference is only printed; it does not make the boot fail.
void compareRegisters(const ModelPlan& plan, const Z80Registers& r) {
  const StartRegisters& s = SpectrumStartLayout(plan.Model).Registers;
  const std::pair<const char*, std::pair<unsigned, unsigned>> rows[] = {
      {"SP", {r.SP, s.SP}},
      {"AF", {r.AF(), s.AF}},
      {"BC", {r.BC(), s.BC}},
      {"DE", {r.DE, s.DE}},
      {"HL", {r.HL, s.HL}},
      {"AF'", {r.AFPrime, s.AFPrime}},
      {"HL'", {r.HLPrime, s.HLPrime}},
      {"BC'", {r.BCPrime, s.BCPrime}},
      {"DE'", {r.DEPrime, s.DEPrime}},
      {"IX", {r.IX, s.IX}},
      {"IY", {r.IY, s.IY}},
      {"I", {r.I, s.I}},
      {"IM", {r.IM, s.IM}}};
  for (const auto& [name, v] : rows)
    if (v.first != v.second)
      std::fprintf(stderr, "%s: %s: %s is %04X at the call, %04X in the table\n", kTool, plan.Name,
                   name, v.first, v.second);
}

bool bootModel(const std::string& romFolder, const ModelPlan& plan,
               std::vector<std::string>& lines) {
  Booter b(romFolder, plan);
  // The 48K clears and tests its RAM; the others show their menu.
  if (!b.frames(200)) return false;
  if (plan.Menu) {
    // Caps Shift with 6 is cursor down, which moves to the menu's second item; the 100 frames give
    // that BASIC time to start.
    if (!b.press({kCaps, letterKey('6')}) || !b.press({kEnter}) || !b.frames(100)) return false;
  }
  // The address is mapped through the paging in force now, so this comes after the menu choice.
  b.memory.MemCells[b.machine.Model.Paging.Core_MapAddress(0x8000)].BreakpointByte = 0x0F;
  if (plan.Menu) {
    // These models' editor takes the command letter by letter, where 48K BASIC enters a keyword
    // with one key.
    for (char c : std::string("randomize usr 32768"))
      if (!b.press({letterKey(c)})) break;
  } else {
    // K mode: T is RANDOMIZE; E mode, then L is USR.
    b.press({letterKey('t')}) && b.press({kCaps, kSymbol}) && b.press({letterKey('l')});
    for (char c : std::string("32768"))
      if (!b.press({letterKey(c)})) break;
  }
  if (b.regs.Running) {
    b.press({kEnter});
    b.frames(100);
  }
  // This test decides success: a timeout or a stop elsewhere leaves another PC.
  if (b.regs.PC != 0x8000) {
    std::fprintf(stderr, "%s: %s: BASIC did not call 0x8000 (PC %04X)\n", kTool, plan.Name,
                 b.regs.PC);
    return false;
  }
  compareRegisters(plan, b.regs);
  // These regions are written even where blank. For the 48K they make 2 + 6 + 4 + 15 = 27 lines.
  for (const Region& r : plan.Regions)
    for (uint32_t c = r.First; c < r.First + r.Bytes; c += 16)
      lines.push_back(hexLine(b.memory, c));
  // Blank lines can be dropped because each line carries its own cell number. The 48K's region of
  // 0 bytes skips the loop.
  for (uint32_t c = plan.Bank7.First; c < plan.Bank7.First + plan.Bank7.Bytes; c += 16) {
    bool blank = true;
    for (uint32_t i = 0; i < 16; ++i) blank = blank && b.memory.MemCells[c + i].Value == 0;
    if (!blank) lines.push_back(hexLine(b.memory, c));
  }
  std::fprintf(stderr, "%s: %s: %zu lines\n", kTool, plan.Name, lines.size());
  return true;
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ROM-FOLDER OUT.cpp\n", kTool);
    return 1;
  }
  std::string text =
      "// Generated by tools/spectrum-start-states from each model's own ROM; do not\n"
      "// edit.\n#include <span>\n#include <string_view>\n\nnamespace tarn {\n\nnamespace {\n";
  // Collected apart from the arrays, because the functions must stand outside the unnamed
  // namespace to be callable from other sources.
  std::string functions;
  for (const ModelPlan& plan : plans()) {
    std::vector<std::string> lines;
    // The output file is opened only after every model has booted, so a failed boot leaves an
    // existing one as it was.
    if (!bootModel(argv[1], plan, lines)) return 1;
    text += std::string("constexpr std::string_view k") + plan.Name + "[] = {\n";
    for (const std::string& l : lines) text += "    \"" + l + "\",\n";
    text += "};\n";
    functions += std::string("std::span<const std::string_view> SpectrumStartLines") + plan.Name +
                 "() { return k" + plan.Name + "; }\n";
  }
  text += "}  // namespace\n\n" + functions + "\n}  // namespace tarn\n";
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "%s: cannot write \"%s\"\n", kTool, argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
