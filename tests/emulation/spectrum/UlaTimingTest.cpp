// The ULA's per-T-state timetable of the two layouts, at the T-states where
// contention, border cells, screen groups and fetches start and stop.
#include <gtest/gtest.h>

#include "emulation/spectrum/UlaTiming.h"

namespace tarn {
namespace {

struct ContentionCase {
  uint32_t t;
  uint8_t delay;
};

TEST(UlaTiming, Contention48KRunsSixToZeroFromItsFirstTState) {
  UlaTiming u;
  u.Ula48_BuildTable();
  for (auto [t, delay] : {ContentionCase{14334, 0},
                          {14335, 6},
                          {14336, 5},
                          {14340, 1},
                          {14341, 0},
                          {14342, 0},
                          {14343, 6},
                          {14462, 0},
                          {14463, 0},
                          {14335 + 224, 6},
                          {14335 + 224 * 191 + 127, 0},
                          {14335 + 224 * 192, 0}})
    EXPECT_EQ(u.ContentionDelay(t), delay) << "T " << t;
  EXPECT_EQ(u.UlaFrameLength, 69888u);
  EXPECT_EQ(u.LineTStates, 224u);
}

TEST(UlaTiming, Contention128KStartsLaterAndRepeatsEvery228) {
  UlaTiming u;
  u.Ula128_BuildTable();
  for (auto [t, delay] : {ContentionCase{14360, 0},
                          {14361, 6},
                          {14367, 0},
                          {14369, 6},
                          {14361 + 228, 6},
                          {14361 + 224, 0},
                          {14361 + 228 * 191 + 120, 6}})
    EXPECT_EQ(u.ContentionDelay(t), delay) << "T " << t;
  EXPECT_EQ(u.UlaFrameLength, 70908u);
}

TEST(UlaTiming, EveryScreenLineHas128ContendedTStatesSummingTo21PerGroupRun) {
  for (bool is128 : {false, true}) {
    UlaTiming u;
    is128 ? u.Ula128_BuildTable() : u.Ula48_BuildTable();
    uint32_t contended = 0, total = 0;
    for (uint32_t t = 0; t < kUlaTimingEntries; ++t) {
      contended += u.ContentionDelay(t) != 0;
      total += u.ContentionDelay(t);
    }
    EXPECT_EQ(contended, 192u * 16 * 6) << is128;
    EXPECT_EQ(total, 192u * 16 * 21) << is128;
  }
}

TEST(UlaTiming, BorderCountsOneCellEveryFourTStatesFromEachRun) {
  UlaTiming u;
  u.Ula48_BuildTable();
  struct Case {
    uint32_t t;
    uint16_t cells;
  };
  for (auto [t, cells] : {Case{0, 0},
                          {7158, 0},
                          {7159, 1},
                          {7162, 1},
                          {7163, 2},
                          {7314, 39},
                          {7315, 40},
                          {7382, 40},
                          {7383, 41},
                          // First screen line: 4 left cells, then 4 right cells 144 later.
                          {7159 + 224 * 32, 32 * 40 + 1},
                          {7159 + 224 * 32 + 12, 32 * 40 + 4},
                          {7159 + 224 * 32 + 143, 32 * 40 + 4},
                          {7159 + 224 * 32 + 144, 32 * 40 + 5},
                          {7159 + 224 * 32 + 156, 32 * 40 + 8},
                          {69887, 4096},
                          {70111, 4096}})
    EXPECT_EQ(u.BorderCount(t), cells) << "T " << t;
  // 519 cells by T 10,000: twelve whole lines and 39 of the thirteenth.
  EXPECT_EQ(u.BorderCount(10000), 519);
}

TEST(UlaTiming, FetchCountCountsGroupsFromOneInBothLayouts) {
  struct Case {
    uint32_t t;
    uint16_t groups;
  };
  UlaTiming u;
  u.Ula48_BuildTable();
  for (auto [t, groups] : {Case{14336, 0},
                           {14337, 1},
                           {14344, 1},
                           {14345, 2},
                           {14457, 16},
                           {14560, 16},
                           {14561, 17},
                           {14337 + 224 * 191 + 120, 3072},
                           {69887, 3072},
                           {70111, 3072}})
    EXPECT_EQ(u.FetchCount(t), groups) << "T " << t;
  u.Ula128_BuildTable();
  // The 128K's first group counts 1 too, so nothing reads as "not yet
  // fetched" once the ULA has fetched it.
  for (auto [t, groups] : {Case{14360, 0},
                           {14361, 1},
                           {14369, 2},
                           {14361 + 228, 17},
                           {14361 + 228 * 191 + 120, 3072},
                           {71135, 3072}})
    EXPECT_EQ(u.FetchCount(t), groups) << "T " << t;
}

TEST(UlaTiming, FetchAddressIsTheFloatingBusOfEachGroup) {
  UlaTiming u;
  u.Ula48_BuildTable();
  struct Case {
    uint32_t t;
    int32_t address;
  };
  for (auto [t, address] : {Case{14337, -1},
                            {14338, 0x4000},
                            {14339, 0x5800},
                            {14340, 0x4001},
                            {14341, 0x5801},
                            {14342, -1},
                            {14346, 0x4002},
                            {14338 + 224, 0x4100},
                            {14338 + 224 * 8 + 3, 0x5821},
                            {14338 + 224 * 191 + 120 + 2, 0x57FF},
                            {69000, -1}})
    EXPECT_EQ(u.FetchAddress(t), address) << "T " << t;
  u.Ula128_BuildTable();
  EXPECT_EQ(u.FetchAddress(14363), -1);
  EXPECT_EQ(u.FetchAddress(14364), 0x4000);
  EXPECT_EQ(u.FetchAddress(14364 + 228 + 1), 0x5800);
}

TEST(UlaTiming, GroupAddressesFollowTheDisplayFileOrder) {
  UlaTiming u;
  EXPECT_EQ(DisplayLineAddress[0], 0x4000);
  EXPECT_EQ(DisplayLineAddress[1], 0x4100);
  EXPECT_EQ(DisplayLineAddress[8], 0x4020);
  EXPECT_EQ(DisplayLineAddress[64], 0x4800);
  EXPECT_EQ(DisplayLineAddress[191], 0x57E0);
  EXPECT_EQ(u.FetchBitmapAddress[17], 0x4102);
  EXPECT_EQ(u.FetchAttrAddress[17], 0x5802);
  EXPECT_EQ(u.FetchAttrAddress[16 * 8], 0x5820);
  EXPECT_EQ(u.FetchBitmapAddress[3071], 0x57FE);
  EXPECT_EQ(u.FetchAttrAddress[3071], 0x5AFE);
}

TEST(UlaTiming, ATStateBeyondTheTableReadsAsPastTheFrame) {
  UlaTiming u;
  u.Ula128_BuildTable();
  EXPECT_EQ(u.ContentionDelay(1000000), 0);
  EXPECT_EQ(u.FetchCount(1000000), 3072);
  EXPECT_EQ(u.BorderCount(1000000), 4096);
  EXPECT_EQ(u.FetchAddress(1000000), -1);
}

}  // namespace
}  // namespace tarn
