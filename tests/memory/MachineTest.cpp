/*
 * Checks the tables that tie a machine's kind to its place in the machine list, and the predicates
 * that sort list places into families. Kinds are turned into list indexes and back, then each
 * predicate is compared with a truth table that also covers the indexes just outside the list.
 */
#include <gtest/gtest.h>

#include <set>

#include "memory/Machine.h"

namespace tarn {
namespace {

TEST(MachineList, KindsAndListIndexesCorrespondOneToOne) {
  std::set<int> seenIndexes;
  for (int kind = 0; kind < kMachineCount; ++kind) {
    const int index = ListIndexFromMachineKind(kind);
    // insert reports false for an index seen before. With no repeats, a smallest index of 0 and a
    // largest of kMachineCount - 1, the kinds must fill the list without gaps.
    EXPECT_TRUE(seenIndexes.insert(index).second) << kind;
    EXPECT_EQ(MachineKindFromListIndex(index), kind);
  }
  EXPECT_EQ(*seenIndexes.begin(), 0);
  EXPECT_EQ(*seenIndexes.rbegin(), kMachineCount - 1);

  // The list order differs from the kind order for the later additions.
  EXPECT_EQ(ListIndexFromMachineKind(kMachinePlus2ULAPlus), 15);
  EXPECT_EQ(ListIndexFromMachineKind(kMachinePlus3), 16);
  EXPECT_EQ(ListIndexFromMachineKind(kMachineCPM), 5);
  EXPECT_EQ(ListIndexFromMachineKind(kMachineNext), 14);
  EXPECT_EQ(MachineListCaption(4), "2+ Spectrum");
  EXPECT_EQ(MachineListCaption(13), "Nubrin (Vosk-Uno)");
  EXPECT_EQ(MachineListCaption(18), "Morvo");

  // The list ends at 18, so 19 is the first index past it; bad input gives -1 or an empty caption.
  for (int bad : {-1, 19, 255}) {
    EXPECT_EQ(MachineKindFromListIndex(bad), -1) << bad;
    EXPECT_EQ(ListIndexFromMachineKind(bad), -1) << bad;
    EXPECT_EQ(MachineListCaption(bad), "") << bad;
  }
}

TEST(MachinePredicates, EveryListIndex) {
  using Pred = bool (*)(int);
  // The order here must match the letters in the truth strings, as column p is checked against
  // preds[p].
  const Pred preds[] = {IsModel48K,        IsModel128K,    IsModelPlus2,       IsModelPlus3,
                        IsModelCPM,        IsModelNascom,  IsModelNascomChess, IsModelOstrel,
                        IsModelMembership, IsModelCPC,     IsModelBattle,      IsModelNubrin,
                        IsModelNext,       IsModelULAPlus, IsModelMorvo};
  // One letter per predicate above, in that order; '.' false.
  //                     48 128 +2 +3 CPM Nas Chs Ost Mem CPC Bat Nub Nxt ULA Mor
  const struct {
    // A machine can be in two families: index 1 has an x in columns 0 and 13, so it counts as 48K
    // and as ULAPlus.
    int index;
    const char* truth;
  } cases[] = {
      {-1, "..............."}, {0, "x.............."},  {1, "x............x."},
      {2, ".x............."},  {3, ".x...........x."},  {4, "..x............"},
      {5, "....x.........."},  {6, ".....x........."},  {7, ".....xx........"},
      {8, ".......x......."},  {9, "........x......"},  {10, ".........x....."},
      {11, ".........x....."}, {12, "..........x...."}, {13, "...........x..."},
      {14, "............x.."}, {15, "..x..........x."}, {16, "...x..........."},
      {17, "...x.........x."}, {18, "..............x"}, {19, "..............."},
  };
  for (const auto& c : cases)
    for (std::size_t p = 0; p < std::size(preds); ++p)
      EXPECT_EQ(preds[p](c.index), c.truth[p] == 'x') << "index " << c.index << " predicate " << p;

  // The overloads that take a WindowModel read the list index from combMachineType; 17 is both
  // Plus3 and ULAPlus.
  WindowModel model;
  model.combMachineType = 17;
  EXPECT_TRUE(IsModelPlus3(model));
  EXPECT_TRUE(IsModelULAPlus(model));
  EXPECT_FALSE(IsModel128K(model));
}

}  // namespace
}  // namespace tarn
