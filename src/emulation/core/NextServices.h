#pragma once
// What the rest of the system uses of the ZX Spectrum Next machine.
#include <cstdint>

namespace tarn {

class NextMachine {
 public:
  virtual ~NextMachine() = default;
  virtual void Next_ColdReset() = 0;
  // Resets the memory map and clears the Spectrum paging-port values.
  virtual void Next_Reset() = 0;
  virtual void Next_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Next_AfterAssembly() = 0;
};

}  // namespace tarn
