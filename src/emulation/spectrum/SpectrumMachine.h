#pragma once
// The four Spectrum models as the emulator driver runs them: power-on,
// reset into a machine that has just started BASIC (or a raw start from ROM
// page 0), the after-assembly start and the run calls of the Spectrum copy
// of the core. The driver reaches it through SpectrumMachine.
#include <cstdint>
#include <functional>

#include "assembler/SpectrumServices.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/spectrum/SpectrumCore.h"
#include "emulation/spectrum/SpectrumModel.h"
#include "emulation/spectrum/TapeSupport.h"

namespace tarn {

class SpectrumComputer : public SpectrumMachine {
 public:
  SpectrumComputer(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                   EmulatorCounters& counters, DataBPEngine& breakpoints);
  SpectrumComputer(const SpectrumComputer&) = delete;
  SpectrumComputer& operator=(const SpectrumComputer&) = delete;

  void Spectrum_ColdReset() override;
  void Spectrum_Reset() override;
  void Spectrum_Execute(uint32_t Budget, uint32_t Skip, bool Trap) override {
    Core.Spectrum_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
  }
  void Spectrum_AfterAssembly() override;
  SpectrumSharedState& shared() override { return Model.Shared; }

  // The tape the machine plays (none: EAR stays low); it is told the
  // model's clock at every reset.
  void setTape(TapeSupport* tape);
  // The sound output the machine feeds and is paced by (none: unpaced). The
  // owner opens it, sets its SoundPacing while the run timer runs at normal
  // speed, and polls its device before every run call; a run call then ends
  // once the output holds its target of queued buffers. Its SoundPacing is
  // also the beeper port's at every run call. The tape's EAR level is heard
  // too.
  void setSound(SoundOutput* sound);
  // The assembler's stored Tarn_Cycle for the after-assembly start; none
  // means 32.
  void setStartCycle(const int32_t* TarnCycle) { startCycle_ = TarnCycle; }

  // The window's hardware selection (ROM images, contention marks); the
  // driver connects it.
  std::function<void()> SelectHardware;

  SpectrumModel Model;
  SpectrumCore Core;

 private:
  void applyStartState();

  MemoryImage& memory_;
  Z80Registers& regs_;
  WindowServices& window_;
  EmulatorCounters& counters_;
  TapeSupport* tape_ = nullptr;
  const int32_t* startCycle_ = nullptr;
};

}  // namespace tarn
