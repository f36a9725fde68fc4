#pragma once
// The Membership Card machine as the emulator driver calls it.
#include <cstdint>

namespace tarn {

class MembershipMachine {
 public:
  virtual ~MembershipMachine() = default;
  virtual void Membership_ColdReset() = 0;
  virtual void Membership_Reset() = 0;
  virtual void Membership_Execute(uint32_t Budget, uint32_t Skip, bool Trap) = 0;
  virtual void Membership_AfterAssembly() = 0;
};

}  // namespace tarn
