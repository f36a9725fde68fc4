#pragma once
// One memory image for the disassembler tests, laid out as the CP/M machine's
// flat 64 KB (the image is large, so it is made once).
#include <cstdint>
#include <vector>

#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/RecordingWindow.h"

namespace tarn {

inline MemoryImage& disasmImage() {
  static MemoryImage m;
  static const bool laidOut = [] {
    RecordingWindow w;
    w.model().combMachineType = 5;
    m.MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(5));
    m.ResetMemoryMap(w.model(), &w);
    return true;
  }();
  (void)laidOut;
  return m;
}

// Bytes at assembler addresses, with the cells otherwise blank.
inline void plantBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
  MemoryImage& m = disasmImage();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    TMemCell& cell = m.MemCells[m.MapAddressToCell(address + static_cast<uint32_t>(i))];
    cell = TMemCell{};
    cell.Value = bytes[i];
  }
}

}  // namespace tarn
