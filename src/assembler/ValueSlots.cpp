#include "assembler/ValueSlots.h"

namespace tarn {

void ValueSlots::ClearValueSlots() {
  for (TExpRes& slot : slots_) slot.Sort = erError;
}

int32_t ValueSlots::GetValueSlotInt(int n, int32_t def) const {
  if (n < 0 || n >= kValueSlotCount) return def;
  const TExpRes& slot = slots_[static_cast<std::size_t>(n)];
  return slot.Sort == erInteger ? slot.Int : def;
}

bool ValueSlots::setValueSlot(int n, const TExpRes& value) {
  if (n < 0 || n >= kValueSlotCount) return false;
  slots_[static_cast<std::size_t>(n)] = value;
  return true;
}

}  // namespace tarn
