/*
 * Collects memory window requests, updating a named entry in place and numbering the unnamed ones.
 */
#include "window/MemoryForms.h"

namespace tarn {

void MemoryFormList::AddMemoryFormToList(uint32_t Address, int Width, bool bHideOnEdit,
                                         bool bShowText, bool bShowAddress,
                                         const std::string& Name) {
  MemoryFormEntry e{Address, Width, bHideOnEdit, bShowText, bShowAddress, Name};
  if (!Name.empty()) {
    for (auto& existing : entries_) {
      if (existing.Name == Name) {
        existing = e;
        return;
      }
    }
  }
  // Comes after the name search, so a full list still accepts updates to its entries.
  if (entries_.size() >= kMaxForms) return;
  // With two entries present, an unnamed request becomes "Anon:3".
  if (e.Name.empty()) e.Name = "Anon:" + std::to_string(entries_.size() + 1);
  entries_.push_back(e);
}

}  // namespace tarn
