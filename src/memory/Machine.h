/*
 * Ties the two numberings of the machines together in one constexpr table, kMachineList, and
 * answers family questions about a list item. The predicates compare against literal list indexes
 * rather than the table, so moving an item means changing both its row and the predicates that
 * name it. Each predicate comes in two forms: the int one works at compile time, and the
 * WindowModel one passes it the current combMachineType. Some families overlap, so the order in
 * which a caller tests them can matter.
 */
#pragma once
// The emulated machine models: the machine kind byte that the assembler and
// the machines share, the items of the machine list (the window's
// combMachineType, whose item order is not the kind order), and the
// predicates, which read only the list index.
#include <array>
#include <cstdint>
#include <string_view>

#include "window/WindowModel.h"

namespace tarn {

// Values of MachineKind.
inline constexpr uint8_t kMachine48K = 0;
// Up to kind 7 a ULA+ variant is the plain model's kind plus 1, so the odd kinds are ULA+. This
// does not hold higher up, where 9 is a NASCOM2.
inline constexpr uint8_t kMachine48KULAPlus = 1;
inline constexpr uint8_t kMachine128K = 2;
inline constexpr uint8_t kMachine128KULAPlus = 3;
inline constexpr uint8_t kMachinePlus2 = 4;
inline constexpr uint8_t kMachinePlus2ULAPlus = 5;
inline constexpr uint8_t kMachinePlus3 = 6;
inline constexpr uint8_t kMachinePlus3ULAPlus = 7;
// From here to kMachineNext the list index is the kind less 3, since kinds 5 to 7 sit at list
// indexes 15 to 17: kind 8 is item 5 and kind 17 is item 14.
inline constexpr uint8_t kMachineCPM = 8;
inline constexpr uint8_t kMachineNascom2 = 9;
inline constexpr uint8_t kMachineNascom2Chess = 10;
inline constexpr uint8_t kMachineOstrel = 11;
inline constexpr uint8_t kMachineMembership = 12;
inline constexpr uint8_t kMachineCPC64 = 13;
inline constexpr uint8_t kMachineCPC128 = 14;
inline constexpr uint8_t kMachineBattle = 15;
inline constexpr uint8_t kMachineNubrin = 16;
inline constexpr uint8_t kMachineNext = 17;
inline constexpr uint8_t kMachineMorvo = 18;

// Sizes the table and bounds the lookup by kind, so a new kind needs this raised and its row
// appended together.
inline constexpr int kMachineCount = 19;

struct MachineListEntry {
  uint8_t kind;
  int listIndex;
  std::string_view caption;
};

// One row per machine kind, in kind order.
inline constexpr std::array<MachineListEntry, kMachineCount> kMachineList{{
    {kMachine48K, 0, "48K Spectrum"},
    {kMachine48KULAPlus, 1, "48K Spectrum ULA+"},
    {kMachine128K, 2, "128K Spectrum"},
    {kMachine128KULAPlus, 3, "128K Spectrum ULA+"},
    {kMachinePlus2, 4, "2+ Spectrum"},
    {kMachinePlus2ULAPlus, 15, "2+ Spectrum ULA+"},
    {kMachinePlus3, 16, "3 Spectrum"},
    {kMachinePlus3ULAPlus, 17, "3 Spectrum ULA+"},
    {kMachineCPM, 5, "CP/M"},
    {kMachineNascom2, 6, "NASCOM2"},
    {kMachineNascom2Chess, 7, "NASCOM2 Chess Font"},
    {kMachineOstrel, 8, "Ostrel/Gorm Homebrew"},
    {kMachineMembership, 9, "Membership Card"},
    {kMachineCPC64, 10, "CPC64"},
    {kMachineCPC128, 11, "CPC128"},
    {kMachineBattle, 12, "Battle"},
    {kMachineNubrin, 13, "Nubrin (Vosk-Uno)"},
    {kMachineNext, 14, "Spectrum Next"},
    {kMachineMorvo, 18, "Morvo"},
}};

// -1 when no machine has that list index (or kind).
int MachineKindFromListIndex(int listIndex);
int ListIndexFromMachineKind(int kind);
// The caption of a list item; empty for an index outside the list.
std::string_view MachineListCaption(int listIndex);

// Takes a list index, not a kind: kMachineCPM is 8, which passed as a list index would satisfy
// IsModelOstrel.
constexpr bool IsModel48K(int listIndex) {
  return listIndex == 0 || listIndex == 1;
}
// False for the +2 and +3, although ResetMemoryMap gives them the same 128K bank layout; code
// meant for all three must ask for each.
constexpr bool IsModel128K(int listIndex) {
  return listIndex == 2 || listIndex == 3;
}
constexpr bool IsModelPlus2(int listIndex) {
  return listIndex == 4 || listIndex == 15;
}
constexpr bool IsModelPlus3(int listIndex) {
  return listIndex == 16 || listIndex == 17;
}
constexpr bool IsModelCPM(int listIndex) {
  return listIndex == 5;
}
// Holds for the chess font item too, which IsModelNascomChess tells apart.
constexpr bool IsModelNascom(int listIndex) {
  return listIndex == 6 || listIndex == 7;
}
constexpr bool IsModelNascomChess(int listIndex) {
  return listIndex == 7;
}
constexpr bool IsModelOstrel(int listIndex) {
  return listIndex == 8;
}
constexpr bool IsModelMembership(int listIndex) {
  return listIndex == 9;
}
constexpr bool IsModelCPC(int listIndex) {
  return listIndex == 10 || listIndex == 11;
}
constexpr bool IsModelBattle(int listIndex) {
  return listIndex == 12;
}
constexpr bool IsModelNubrin(int listIndex) {
  return listIndex == 13;
}
constexpr bool IsModelNext(int listIndex) {
  return listIndex == 14;
}
// The +2 and +3 ULA+ items are ULA+ machines as much as the 48K and 128K ones.
constexpr bool IsModelULAPlus(int listIndex) {
  // Cuts across the family tests: item 15 is also a +2, and item 17 also a +3.
  return listIndex == 1 || listIndex == 3 || listIndex == 15 || listIndex == 17;
}
// Kind and list index are both 18 here, so mixing them up would not show with this machine.
constexpr bool IsModelMorvo(int listIndex) {
  return listIndex == 18;
}

// The overloads from here on follow the window's selection, which can differ from MachineKind, as
// with a CPC chosen by the emulate directive. A selection of -1 makes them all false.
inline bool IsModel48K(const WindowModel& m) {
  return IsModel48K(m.combMachineType);
}
inline bool IsModel128K(const WindowModel& m) {
  return IsModel128K(m.combMachineType);
}
inline bool IsModelPlus2(const WindowModel& m) {
  return IsModelPlus2(m.combMachineType);
}
inline bool IsModelPlus3(const WindowModel& m) {
  return IsModelPlus3(m.combMachineType);
}
inline bool IsModelCPM(const WindowModel& m) {
  return IsModelCPM(m.combMachineType);
}
inline bool IsModelNascom(const WindowModel& m) {
  return IsModelNascom(m.combMachineType);
}
inline bool IsModelNascomChess(const WindowModel& m) {
  return IsModelNascomChess(m.combMachineType);
}
inline bool IsModelOstrel(const WindowModel& m) {
  return IsModelOstrel(m.combMachineType);
}
inline bool IsModelMembership(const WindowModel& m) {
  return IsModelMembership(m.combMachineType);
}
inline bool IsModelCPC(const WindowModel& m) {
  return IsModelCPC(m.combMachineType);
}
inline bool IsModelBattle(const WindowModel& m) {
  return IsModelBattle(m.combMachineType);
}
inline bool IsModelNubrin(const WindowModel& m) {
  return IsModelNubrin(m.combMachineType);
}
inline bool IsModelNext(const WindowModel& m) {
  return IsModelNext(m.combMachineType);
}
inline bool IsModelULAPlus(const WindowModel& m) {
  return IsModelULAPlus(m.combMachineType);
}
inline bool IsModelMorvo(const WindowModel& m) {
  return IsModelMorvo(m.combMachineType);
}

}  // namespace tarn
