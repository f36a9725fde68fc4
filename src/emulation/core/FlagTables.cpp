#include "emulation/core/FlagTables.h"

#include "memory/Z80Registers.h"

namespace tarn {

namespace {

constexpr uint32_t entry(uint32_t result, uint32_t keep, uint32_t flags) {
  return (result & 0xFF) << 16 | (keep & 0xFF) << 8 | (flags & 0xFF);
}

constexpr uint8_t sz53(uint8_t v) {
  return (v & (kFlagS | kFlagY | kFlagX)) | (v ? 0 : kFlagZ);
}

constexpr void buildFlagTables(FlagTables& t) {
  for (int v = 0; v < 256; ++v) {
    int bits = 0;
    for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
    t.ParityTable[v] = (bits & 1) ? 0 : kFlagP;
  }
  constexpr uint8_t kKeepSZP = kFlagS | kFlagZ | kFlagP;  // 0xC4
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    const auto inc = static_cast<uint8_t>(v + 1);
    t.IncTable[i] = entry(inc, kFlagC,
                          sz53(inc) | ((v & 0x0F) == 0x0F ? kFlagH : 0) | (v == 0x7F ? kFlagP : 0));
    const auto dec = static_cast<uint8_t>(v - 1);
    t.DecTable[i] =
        entry(dec, kFlagC,
              sz53(dec) | ((v & 0x0F) == 0 ? kFlagH : 0) | (v == 0x80 ? kFlagP : 0) | kFlagN);

    const auto rlc = static_cast<uint8_t>(v << 1 | v >> 7);
    const auto rrc = static_cast<uint8_t>(v >> 1 | v << 7);
    const uint8_t c7 = v >> 7;
    const uint8_t c0 = v & 1;
    t.RlcaTable[i] = entry(rlc, kKeepSZP, (rlc & (kFlagY | kFlagX)) | c7);
    t.RrcaTable[i] = entry(rrc, kKeepSZP, (rrc & (kFlagY | kFlagX)) | c0);
    t.RlcTable[i] = entry(rlc, 0, sz53(rlc) | t.ParityTable[rlc] | c7);
    t.RrcTable[i] = entry(rrc, 0, sz53(rrc) | t.ParityTable[rrc] | c0);
    for (int carry = 0; carry < 2; ++carry) {
      const auto rl = static_cast<uint8_t>(v << 1 | carry);
      const auto rr = static_cast<uint8_t>(v >> 1 | carry << 7);
      t.RlaTable[carry][i] = entry(rl, kKeepSZP, (rl & (kFlagY | kFlagX)) | c7);
      t.RraTable[carry][i] = entry(rr, kKeepSZP, (rr & (kFlagY | kFlagX)) | c0);
      t.RlTable[carry][i] = entry(rl, 0, sz53(rl) | t.ParityTable[rl] | c7);
      t.RrTable[carry][i] = entry(rr, 0, sz53(rr) | t.ParityTable[rr] | c0);
    }
  }
  for (int i = 0; i < 2048; ++i) {
    const int a = i & 0xFF;
    const bool n = i & 256;
    const bool h = i & 512;
    const bool c = i & 1024;
    const int low = a & 0x0F;
    int correction = (h || low >= 10) ? 0x06 : 0;
    if (c || a >= 0xA0) correction = (!h && low < 10) ? 0x60 : 0x66;
    if (a >= 0x90 && low >= 10) correction |= 0x60;
    const auto result = static_cast<uint8_t>(n ? a - correction : a + correction);
    uint8_t flags = sz53(result) | t.ParityTable[result];
    if (c || a >= 0x9A) flags |= kFlagC;
    if (n ? (h && low < 6) : (low > 9)) flags |= kFlagH;
    t.DaaTable[i] = entry(result, kFlagN, flags);
  }
}

constexpr FlagTables makeFlagTables() {
  FlagTables t;
  buildFlagTables(t);
  return t;
}

constinit const FlagTables kFlagTables = makeFlagTables();

}  // namespace

void Z80_InitFlagTables(FlagTables& t) {
  buildFlagTables(t);
}

const FlagTables& Z80_FlagTables() {
  return kFlagTables;
}

}  // namespace tarn
