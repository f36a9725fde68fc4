/*
 * Converts between machine kinds and list indexes through kMachineList, indexing it directly by
 * kind but searching it by list index, because its rows are not in list order.
 */
#include "memory/Machine.h"

namespace tarn {

namespace {
// ListIndexFromMachineKind indexes the list by kind.
constexpr bool listIsInKindOrder() {
  // A row left out zero-fills the end of the array, so the last kind reads 0 and the build stops.
  for (std::size_t i = 0; i < kMachineList.size(); ++i)
    if (kMachineList[i].kind != i) return false;
  return true;
}
static_assert(listIsInKindOrder());
}  // namespace

int MachineKindFromListIndex(int listIndex) {
  for (const auto& m : kMachineList)
    if (m.listIndex == listIndex) return m.kind;
  return -1;
}

int ListIndexFromMachineKind(int kind) {
  if (kind < 0 || kind >= kMachineCount) return -1;
  return kMachineList[static_cast<std::size_t>(kind)].listIndex;
}

std::string_view MachineListCaption(int listIndex) {
  const int kind = MachineKindFromListIndex(listIndex);
  return kind < 0 ? std::string_view{} : kMachineList[static_cast<std::size_t>(kind)].caption;
}

}  // namespace tarn
