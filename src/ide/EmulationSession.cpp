/*
 * Builds the emulator's objects in dependency order and joins them with plain pointers while the
 * session owns them all. Memory, registers, tokens and value slots come first, then the assembly
 * that uses them, then the tape, importers and bridge, and last the machines. powerOn is a
 * separate step after construction, and the audio device is opened only when sound pacing is first
 * asked for. Most other methods forward to one of these objects.
 */
#include "ide/EmulationSession.h"

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "emulation/core/BreakpointWindowBridge.h"
#include "emulation/core/EmulatorDriver.h"
#include "emulation/core/Sound.h"
#include "emulation/machines/MachineSet.h"
#include "emulation/next/NextComputer.h"
#include "emulation/spectrum/SpectrumMachine.h"
#include "emulation/spectrum/TapeSupport.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "output/OutputImporters.h"
#include "platform/Audio.h"
#include "window/WindowServices.h"

namespace tarn {

EmulationSession::EmulationSession(WindowServices& Window)
    : window_(Window),
      memory_(std::make_unique<MemoryImage>()),
      regs_(std::make_unique<Z80Registers>()),
      tokens_(std::make_unique<TokenTable>()),
      slots_(std::make_unique<ValueSlots>()) {
  WindowModel& model = window_.model();
  // A negative list index means no machine is selected, and the memory image then keeps its
  // initial kind.
  if (model.combMachineType >= 0)
    memory_->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(model.combMachineType));
  memory_->ResetMemoryMap(model, &window_);
  tokens_->InitTokens();
  assembly_ = std::make_unique<Assembly>(window_, *memory_, *tokens_, *slots_);
  assembly_->symbols.InitSymbolTable();
  assembly_->driver.registers = regs_.get();
  tape_ = std::make_unique<TapeSupport>(*regs_, window_);
  assembly_->driver.tape = tape_.get();
  importers_ = std::make_unique<OutputImporters>();
  assembly_->driver.output = importers_.get();
  bridge_ = std::make_unique<BreakpointWindowBridge>(*memory_);
  bridge_->attachAssembler(&assembly_->symbols, &assembly_->options);
  machines_ =
      std::make_unique<MachineSet>(*memory_, *regs_, window_, assembly_->driver, *slots_, *tape_);
  // Has to wait until the machines exist, since the breakpoint engine lives inside their emulator.
  bridge_->attachEngine(&machines_->emu->Breakpoints);
}

// Members are destroyed in reverse order of declaration, so sound_ goes before machines_, and
// machines_ before bridge_. The Spectrum must therefore let go of the output here, and the bridge
// is closed while the engine it was attached to still exists.
EmulationSession::~EmulationSession() {
  if (machines_->spectrum) machines_->spectrum->setSound(nullptr);
  bridge_->close();
}

Emulator& EmulationSession::emulator() {
  return *machines_->emu;
}

DataBPEngine& EmulationSession::breakpointEngine() {
  return machines_->emu->Breakpoints;
}

const SymbolTable* EmulationSession::symbols() const {
  return &assembly_->symbols;
}

void EmulationSession::DataBP_CompileAll() {
  bridge_->DataBP_CompileAll();
}

void EmulationSession::DataBP_ResetOutputFiles() {
  bridge_->EmulatorStop();
}

void EmulationSession::setSoundPacing(bool On) {
  if (On && !soundTried_) {
    // Set before the attempt, so a device that fails to open is not tried again on later calls. A
    // call with On false does not use up the attempt.
    soundTried_ = true;
    audio_ = MakeAudioDevice ? MakeAudioDevice() : platform::makeSdlAudioDevice();
    if (audio_) {
      sound_ = std::make_unique<SoundOutput>(*audio_, *regs_, window_);
      if (sound_->SoundOpen()) {
        sound_->SoundReset();
        if (machines_->spectrum) machines_->spectrum->setSound(sound_.get());
        machines_->emu->SoundReset = [this] { sound_->SoundReset(); };
      }
    }
  }
  // After a failed open sound_ still exists, so SoundOpened has to be tested too. The device is
  // polled when pacing is switched off as well as on.
  if (sound_ && sound_->SoundOpened) {
    sound_->SoundPacing = On;
    sound_->pollDevice();
  }
  if (machines_->spectrum) machines_->spectrum->Model.Ports.SoundPacing = On ? 1 : 0;
  if (machines_->next) machines_->next->Model.Ports.SoundPacing = On ? 1 : 0;
}

void EmulationSession::showEmulatorCounters() {
  const EmulatorCounters& c = machines_->emu->State.Counters;
  ShowEmulatorCounters(window_.model(), c.ProfileTotal, c.FrameTStates);
}

// A cleared preset is -1 rather than 0.
void EmulationSession::clearPagingPresets() {
  assembly_->driver.P1FFD = -1;
  assembly_->driver.P7FFD = -1;
  assembly_->driver.PDFFD = -1;
}

// The cold reset and the bridge's start happen even with no machine selected; choosing the
// hardware and resetting it need a valid list index.
void EmulationSession::powerOn() {
  Emulator& emu = *machines_->emu;
  emu.Emulator_ColdReset();
  bridge_->start();
  if (window_.model().combMachineType >= 0) {
    emu.SelectHardware();
    emu.Emulator_Reset(true);
  }
}

void EmulationSession::Next_ResetVideo() {
  // Does nothing when the machine set has no Next.
  if (machines_->next) machines_->next->Next_ResetVideo();
}

void EmulationSession::afterAssembly() {
  machines_->emu->Emulator_AfterAssembly();
}

}  // namespace tarn
