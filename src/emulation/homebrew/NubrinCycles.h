#pragma once
// The Nubrin core's cycle tables: what each opcode charges with its opcode
// byte, and how its further cycles fall.
#include <array>
#include <cstdint>

namespace tarn {

// How an instruction's cycles fall beyond those charged with its opcode:
// the taken branch of a jump, return or call, the repeat of a block
// instruction, the steps of DD CB and FD CB.
enum class NubrinChargeMode : uint8_t {
  Plain,
  CondJump,
  CondRet,
  CondCall,
  Block,
  BlockLD,
  IndexCB
};

// Cycles charged with the opcode byte: the instruction's whole count less
// the cycles of its stored bytes and port writes (charged as they happen)
// and of a taken branch or repeat. Indexed: after a DD or FD prefix.
struct NubrinOpcodeCycles {
  std::array<uint8_t, 256> main{};
  std::array<uint8_t, 256> indexed{};
  std::array<NubrinChargeMode, 256> mode{};
  std::array<uint8_t, 256> cb{};
  std::array<uint8_t, 256> ed{};
  std::array<NubrinChargeMode, 256> edMode{};
};

constexpr NubrinOpcodeCycles makeNubrinOpcodeCycles() {
  NubrinOpcodeCycles t{};
  for (int n = 0; n < 256; ++n) {
    t.main[n] = 1;
    t.mode[n] = NubrinChargeMode::Plain;
    t.cb[n] = 1;
    t.ed[n] = 1;
    t.edMode[n] = NubrinChargeMode::Plain;
  }
  for (int n :
       {0x01, 0x11, 0x21, 0x31, 0x22, 0x32, 0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC3})
    t.main[n] = 3;
  for (int n : {0x2A, 0x3A, 0xE3}) t.main[n] = 4;
  for (int n : {0x34, 0x35, 0xC1, 0xD1, 0xE1, 0xF1, 0xC9}) t.main[n] = 2;
  for (int n : {0x10, 0x18, 0x20, 0x28, 0x30, 0x38}) {
    t.main[n] = 2;
    t.mode[n] = NubrinChargeMode::CondJump;
  }
  for (int n : {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8})
    t.mode[n] = NubrinChargeMode::CondRet;
  for (int n : {0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC, 0xCD}) {
    t.main[n] = 3;
    t.mode[n] = NubrinChargeMode::CondCall;
  }
  t.indexed = t.main;
  t.indexed[0x34] = t.indexed[0x35] = 4;
  t.indexed[0x36] = 3;
  for (int n = 0x40; n < 0xC0; ++n) {
    if (n == 0x76) continue;
    if (n >= 0x70 && n < 0x78) {
      t.indexed[n] = 2;  // LD (IX+d),r; the store adds its own
    } else if ((n & 7) == 6) {
      t.indexed[n] = 3;  // LD r,(IX+d) and ALU A,(IX+d)
    }
  }
  // CB: register forms 1; (HL) forms read and work a cycle each, BIT too.
  for (int n = 0; n < 256; ++n)
    if ((n & 7) == 6) t.cb[n] = 2;
  // ED, beyond the cycle of the ED byte.
  for (int n = 0x40; n < 0x80; ++n) {
    const int z = n & 7;
    const int y = (n >> 3) & 7;
    if (z == 3) t.ed[n] = (y & 1) ? 4 : 3;
    if (z == 5) t.ed[n] = 2;
    if (z == 7 && (y == 4 || y == 5)) t.ed[n] = 2;
  }
  for (int y = 4; y < 8; ++y) {
    const int base = 0x80 + y * 8;
    t.ed[base] = 1;  // LDI and friends: the store and the last step tick
    t.edMode[base] = NubrinChargeMode::BlockLD;
    t.ed[base + 1] = 2;
    t.edMode[base + 1] = NubrinChargeMode::Block;
    t.ed[base + 2] = 1;
    t.edMode[base + 2] = NubrinChargeMode::Block;
    t.ed[base + 3] = 2;
    t.edMode[base + 3] = NubrinChargeMode::Block;
  }
  return t;
}

inline constexpr NubrinOpcodeCycles kNubrinCycles = makeNubrinOpcodeCycles();

}  // namespace tarn
