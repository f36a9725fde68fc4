#pragma once
// The core objects behind the window's emulator: memory image, register
// file, the assembly whose symbols and presets the machines read, the tape,
// the output importers, the breakpoint bridge and every machine over one
// driver, built and powered on as the window's creation does. The emulator
// areas work on these; the header names no assembler or machine type, so
// units that include the editor's headers can hold a session.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

class Assembly;
class BreakpointWindowBridge;
class DataBPEngine;
class Emulator;
class MachineSet;
class MemoryImage;
class SoundOutput;
class OutputImporters;
class SymbolTable;
class TapeSupport;
class TokenTable;
class ValueSlots;
class WindowServices;
struct Z80Registers;
namespace platform {
class AudioDevice;
}

class EmulationSession {
 public:
  explicit EmulationSession(WindowServices& Window);
  ~EmulationSession();
  EmulationSession(const EmulationSession&) = delete;
  EmulationSession& operator=(const EmulationSession&) = delete;

  // The window's creation: power-on of every machine, the breakpoint output
  // files and the first compile, then a reset of the selected machine.
  void powerOn();
  // The selected machine's after-assembly state (the window's own assembly
  // driver calls it after each successful round).
  void afterAssembly();
  // The Next's video back to its reset state (each assembly, machine change).
  void Next_ResetVideo();

  MemoryImage& memory() { return *memory_; }
  Z80Registers& registers() { return *regs_; }
  Assembly& assembly() { return *assembly_; }
  MachineSet& machines() { return *machines_; }
  TapeSupport& tape() { return *tape_; }
  Emulator& emulator();
  DataBPEngine& breakpointEngine();
  BreakpointWindowBridge& bridge() { return *bridge_; }
  // Every condition program compiled against the last assembly's symbols.
  void DataBP_CompileAll();
  // Every stop and step: the programs' output files closed.
  void DataBP_ResetOutputFiles();
  const SymbolTable* symbols() const;
  // The Spectrum and Next feed sound and end slices by it while set. The
  // first call that asks for it opens the sound output (once: a device that
  // cannot be opened leaves sound off, with an emulator message); every call
  // hands the buffers the device has finished back to the ring.
  void setSoundPacing(bool On);
  // The sound device; unset, the system's. Tests give their own.
  std::function<std::unique_ptr<platform::AudioDevice>()> MakeAudioDevice;
  SoundOutput* sound() { return sound_.get(); }
  // The counters of the window (ShowEmulatorCounters).
  void showEmulatorCounters();
  // The P1FFD, P7FFD and PDFFD presets of the last assembly cleared.
  void clearPagingPresets();

 private:
  WindowServices& window_;
  std::unique_ptr<MemoryImage> memory_;
  std::unique_ptr<Z80Registers> regs_;
  std::unique_ptr<TokenTable> tokens_;
  std::unique_ptr<ValueSlots> slots_;
  std::unique_ptr<Assembly> assembly_;
  std::unique_ptr<TapeSupport> tape_;
  std::unique_ptr<OutputImporters> importers_;
  std::unique_ptr<BreakpointWindowBridge> bridge_;
  std::unique_ptr<MachineSet> machines_;
  // The Spectrum holds the output; the destructor takes it back first.
  std::unique_ptr<platform::AudioDevice> audio_;
  std::unique_ptr<SoundOutput> sound_;
  bool soundTried_ = false;
};

}  // namespace tarn
