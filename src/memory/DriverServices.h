#pragma once
// The emulator driver as its callers see it: the one place through which the
// window and the assembler reach the selected machine without knowing which
// model it is. The driver implements it; tests supply a recording stand-in.
#include <cstdint>
#include <string>

namespace tarn {

class EmulatorDriver {
 public:
  virtual ~EmulatorDriver() = default;
  // Power-on of the selected machine.
  virtual void Emulator_ColdReset() = 0;
  virtual void Emulator_Reset(bool Cold) = 0;
  // One run slice of at most Budget T-states; Skip breakpoints are passed over.
  virtual void Emulator_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Emulator_AfterAssembly() = 0;
  virtual void Emulator_KeyPress(char Ch) = 0;
  virtual void Emulator_BeforeRun() = 0;
  virtual void Emulator_SelectMachine(const std::string& Keyword) = 0;
  // The emulate directive's "NOROM": machine selection then marks the ROM
  // pages as ROM but leaves their bytes as the source planted them.
  virtual void setNoROM(bool bNoROM) { (void)bNoROM; }
};

}  // namespace tarn
