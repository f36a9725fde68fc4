#pragma once
// The Battle machine as the emulator driver calls it; it takes no typed keys.
#include <cstdint>

namespace tarn {

class BattleMachine {
 public:
  virtual ~BattleMachine() = default;
  virtual void Battle_ColdReset() = 0;
  virtual void Battle_Reset() = 0;
  virtual void Battle_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Battle_AfterAssembly() = 0;
};

}  // namespace tarn
