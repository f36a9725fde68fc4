#pragma once
// The values that the emulate-option directive leaves for the machines and
// the main window to read. They persist from one clear to the next.
#include <array>
#include <cstdint>

#include "assembler/ExpRes.h"

namespace tarn {

class ValueSlots {
 public:
  static constexpr int kValueSlotCount = 16;

  void ClearValueSlots();
  // Slot n's integer when n is a slot and holds an integer, else def.
  int32_t GetValueSlotInt(int n, int32_t def) const;
  // False (and nothing stored) when n is not a slot.
  bool setValueSlot(int n, const TExpRes& value);

 private:
  std::array<TExpRes, kValueSlotCount> slots_{};
};

}  // namespace tarn
