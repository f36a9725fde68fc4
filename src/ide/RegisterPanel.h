#pragma once
// The register panel of the emulator page: the register edits, the flag
// texts, the one-line disassembly at PC, the memory rows around the pointer
// registers, the Spectrum paging registers and the AY registers. Every
// refresh rewrites every text from the register file and memory; the widget
// (RegisterPanelWidget) only shows the texts and hands Enter in an edit back.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

class EmulatorArea;
class EmulatorHost;
class MachineSet;
class MemoryImage;
struct SourceTable;
struct WindowModel;
struct Z80Registers;

// The register edits by their tag (which register Enter writes).
enum RegisterTag : int {
  kTagBC = 0,
  kTagDE = 1,
  kTagHL = 2,
  kTagIX = 3,
  kTagIY = 4,
  kTagSP = 5,
  kTagPC = 6,
  kTagBCPrime = 7,
  kTagDEPrime = 8,
  kTagHLPrime = 9,
  kTagA = 10,
  kTagF = 11,
  kTagAPrime = 12,
  kTagFPrime = 13,
  kTagI = 14,
  kTagR = 15,
};
inline constexpr int kRegisterTagCount = 16;

// The edit names of the tags, as the window's controls are named.
const char* RegisterEditName(int Tag);

// "SZ5H3VNC" for the set bits of a flag byte, "." for each clear one.
std::string FlagString(uint8_t F);

// V in upper-case hexadecimal, padded with zeros to Digits digits.
std::string HexDigits(uint32_t V, int Digits);

// A register value typed into an edit: "$1234", "#1234", "0x1234", "1234h"
// and plain digits (the form the panel shows) are hexadecimal, "%1010"
// binary, "1234." decimal; the flag edits' own "12:SZ..." form reads as its
// number. False, with a message, for anything else.
bool ParseRegisterText(const std::string& Text, uint32_t& Value, std::string& Error);

// The row layout of the two register consoles: a label or memory row at a
// console cell.
struct RegisterConsoleText {
  int Column;
  int Row;
  const char* Text;
};
inline constexpr std::array<RegisterConsoleText, 10> kRegisterConsoleLabels{{
    {50, 0, "[HL]"},
    {27, 2, "-8"},
    {50, 2, "[IX]"},
    {75, 2, "+8"},
    {27, 4, "-8"},
    {50, 4, "[IY]"},
    {75, 4, "+8"},
    {50, 7, "[BC]"},
    {50, 9, "[DE]"},
    {5, 12, "[SP]"},
}};
// Console rows of the six memory rows: HL, IX, IY, BC, DE, SP.
inline constexpr std::array<int, 6> kRegisterConsoleRows{1, 3, 5, 8, 10, 13};
inline constexpr int kRegisterConsoleWidth = 100;
inline constexpr int kRegisterConsoleHeight = 15;

class RegisterPanel {
 public:
  RegisterPanel(WindowModel& Model, const SourceTable& Sources, Z80Registers& Registers,
                MemoryImage& Memory, MachineSet& Machines, EmulatorArea& Emulator,
                EmulatorHost& Host);

  // One row: the start address as four hex digits, then 31 entries " XX"
  // (" .." where the address lies outside 0..65535).
  std::string MemoryRowText(int32_t Address) const;

  void UpdateRegisterDisplay(bool RunLine);
  void InitRegisterConsoles();
  // Enter in the edit of Tag with its text: the register written and the
  // panel refreshed; junk changes nothing and is refused with a message.
  // False when refused.
  bool eRegEnter(int Tag, const std::string& Text);

  // What the panel shows, written by each refresh.
  std::array<std::string, kRegisterTagCount> eReg;
  std::string eZXMemPage, eZXMemPage2;
  bool cbIntEnabled = false;
  std::string EmuLine, EmuLine_Alt;
  // Memory rows of qelCon1 (tsEmulation) and qelCon1_Alt (tsEmulation2).
  std::array<std::string, 6> qelCon1Rows, qelCon1AltRows;
  bool bConsolesCleared = false;  // the labels were (re)written
  bool gbAY_RegsVisible = false;
  // eAY_FA, eAY_FB, eAY_FC, eAY_N, eAY_EN, eAY_AA, eAY_AB, eAY_AC, eAY_EP, eAY_ES.
  std::array<std::string, 10> eAY;

  // Told after every refresh (the widget copies the texts).
  std::function<void()> Changed;
  // Told when the consoles were cleared and their labels written again.
  std::function<void()> ConsolesReset;
  // The memory windows and the timer page refresh with the panel.
  std::function<void()> AfterRefresh;
  // A refused entry's message.
  std::function<void(const std::string&)> ShowMessage;

 private:
  void writeRows(std::array<std::string, 6>& Rows) const;
  uint8_t byteAt(uint32_t Address) const;

  WindowModel& model_;
  const SourceTable& sources_;
  Z80Registers& regs_;
  MemoryImage& memory_;
  MachineSet& machines_;
  EmulatorArea& emulator_;
  EmulatorHost& host_;
};

}  // namespace tarn
