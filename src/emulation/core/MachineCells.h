#pragma once
// What a machine's power-on and reset do to the cells' bookkeeping. The
// values, source positions and breakpoint bytes are never touched, so an
// assembled program and its breakpoints survive both.
#include <cstdint>

#include "memory/MemoryImage.h"

namespace tarn {

inline constexpr uint32_t kPowerOnCells = 0x100000;
inline constexpr uint32_t kResetCells = 0x238000;

// Power-on: every RAM cell readable, writable and executable, none ROM, no
// profile, nobody has read or written it.
inline void PowerOnCells(TMemCell* cells) {
  for (uint32_t i = 0; i < kPowerOnCells; ++i) {
    TMemCell& c = cells[i];
    c.ProfileTStates = 0;
    c.Profile = 0;
    c.Executable = c.Readable = c.Writable = 1;
    c.ROM = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
}

// Reset: the read and write marks and times of every cell start again.
inline void ResetCells(TMemCell* cells) {
  for (uint32_t i = 0; i < kResetCells; ++i) {
    TMemCell& c = cells[i];
    c.WrittenSinceReset = 0;
    c.ReadSinceReset = 0;
    c.LastWriteTime = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
}

}  // namespace tarn
