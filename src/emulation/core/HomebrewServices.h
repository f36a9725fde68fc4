#pragma once
// The homebrew machines Ostrel, Nubrin and Morvo as the driver and the CP/M
// disk code call them.
#include <cstdint>

namespace tarn {

class OstrelMachine {
 public:
  virtual ~OstrelMachine() = default;
  virtual void HomeBrew_ColdReset() = 0;
  virtual void HomeBrew_Reset() = 0;
  virtual void HomeBrew_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void HomeBrew_AfterAssembly() = 0;
  virtual void HomeBrew_KeyPress(char Ch) = 0;
  // The current VDU mode, taken from value slot 1 at reset.
  virtual int VDUMode() const = 0;
};

class NubrinMachine {
 public:
  virtual ~NubrinMachine() = default;
  virtual void Nubrin_ColdReset() = 0;
  virtual void Nubrin_Reset() = 0;
  virtual void Nubrin_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Nubrin_AfterAssembly() = 0;
};

class MorvoMachine {
 public:
  virtual ~MorvoMachine() = default;
  virtual void Morvo_ColdReset() = 0;
  virtual void Morvo_Reset(bool Cold) = 0;
  virtual void Morvo_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Morvo_AfterAssembly() = 0;
  // Typed input: appended to the serial input ring.
  virtual void Morvo_PutInput(uint8_t B) = 0;
  // Drops unread input (read index := write index).
  virtual void Morvo_FlushInput() = 0;
};

}  // namespace tarn
