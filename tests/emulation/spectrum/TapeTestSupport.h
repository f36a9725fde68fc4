#pragma once
// What the tape tests share: tape files built byte by byte, a temporary
// folder, a player over a recording window, and the pulse sequences that
// independent tools print.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "emulation/spectrum/TapeSupport.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put24(Bytes& b, uint32_t v) {
  put16(b, v);
  b.push_back(static_cast<uint8_t>(v >> 16));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v);
  put16(b, v >> 16);
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A flag byte, the data and the XOR checksum.
inline Bytes tapeBlock(uint8_t flag, const Bytes& data) {
  Bytes b;
  b.reserve(data.size() + 2);
  b.push_back(flag);
  uint8_t x = flag;
  for (uint8_t v : data) {
    b.push_back(v);
    x ^= v;
  }
  b.push_back(x);
  return b;
}
inline Bytes tapEntry(const Bytes& block) {
  Bytes b;
  put16(b, static_cast<uint32_t>(block.size()));
  return cat({b, block});
}
inline Bytes tzxHeader() {
  return {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
}
inline Bytes tzxStandard(const Bytes& block, uint16_t pauseMs) {
  Bytes b{0x10};
  put16(b, pauseMs);
  put16(b, static_cast<uint32_t>(block.size()));
  return cat({b, block});
}

// The pulses of a block at the standard timings, without a pause.
inline std::vector<uint16_t> standardPulses(const Bytes& block) {
  std::vector<uint16_t> p(block[0] < 0x80 ? 8063 : 3223, 2168);
  p.push_back(667);
  p.push_back(735);
  for (uint8_t v : block)
    for (int bit = 7; bit >= 0; --bit) {
      const uint16_t len = (v >> bit) & 1 ? 1710 : 855;
      p.push_back(len);
      p.push_back(len);
    }
  return p;
}
inline std::vector<uint16_t> withEnd(std::vector<uint16_t> p) {
  p.push_back(0);
  p.push_back(0);
  return p;
}

class TapeFixture : public ::testing::Test, public TempFolder {
 protected:
  TapeFixture() : TempFolder("tarn-tape") {}

  std::string write(const std::string& name, const Bytes& b) {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path(name);
  }
  void load(const std::string& file) {
    tape.state().FileName = file;
    tape.Tape_Load();
  }
  void load(const std::string& name, const Bytes& b) { load(write(name, b)); }

  // Plays the tape from the current time and gives the length of each of
  // the next n level periods, sampling exactly at every edge.
  std::vector<uint64_t> play(std::size_t n) {
    tape.Tape_Play();
    std::vector<uint64_t> out;
    tape.Tape_EarBit();
    for (std::size_t i = 0; i < n; ++i) {
      const uint64_t from = regs.TotalTStates;
      regs.TotalTStates = tape.TapeNextEdge;
      out.push_back(regs.TotalTStates - from);
      tape.Tape_EarBit();
    }
    return out;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& e : window.events)
      if (e.rfind("EmulationMsg ", 0) == 0) out.push_back(e.substr(13));
    return out;
  }

  RecordingWindow window;
  Z80Registers regs;
  TapeSupport tape{regs, window};
};

}  // namespace tarn
