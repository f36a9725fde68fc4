#pragma once
// The memory windows that a source asks for; the window creates or updates
// one memory window per entry after the assembly.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct MemoryFormEntry {
  uint32_t Address = 0;
  int Width = 16;
  bool bHideOnEdit = false;
  bool bShowText = false;
  bool bShowAddress = false;
  std::string Name;
};

class MemoryFormList {
 public:
  static constexpr std::size_t kMaxForms = 32;

  void ClearExtraFormsList() { entries_.clear(); }
  // Further requests past 32 entries are ignored; an entry with the same name
  // is updated in place; an empty name becomes "Anon:" and the entry's number.
  void AddMemoryFormToList(uint32_t Address, int Width, bool bHideOnEdit, bool bShowText,
                           bool bShowAddress, const std::string& Name);
  const std::vector<MemoryFormEntry>& entries() const { return entries_; }

 private:
  std::vector<MemoryFormEntry> entries_;
};

}  // namespace tarn
