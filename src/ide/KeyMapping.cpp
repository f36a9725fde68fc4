/*
 * Turns PC key events into input for several emulated devices: Spectrum and Nascom key matrices, a
 * 16-entry keypad, button flags and run commands. PcKeyboardState reduces a Qt event to a key code
 * and tracks the modifiers; FormKeyDown and FormKeyUp take both, apply the modifiers and then look
 * the code up in one table whose columns feed the devices. Page flags, optional callbacks and
 * optional pointers decide which devices hear of it. A release must carry the same code as its
 * press, or the matrix bits stay down.
 */
#include "ide/KeyMapping.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

#include "platform/VirtualKeys.h"

namespace tarn {

namespace {

// Short name for table rows without a run command. In those rows, -1 marks a device that has no
// such key.
constexpr RunKey N = RunKey::None;

// Spectrum rows and bits: row 0 CAPS SHIFT Z X C V, row 1 A S D F G, row 2
// Q W E R T, row 3 1 2 3 4 5, row 4 0 9 8 7 6, row 5 P O I U Y, row 6 ENTER
// L K J H, row 7 SPACE SYMBOL SHIFT M N B; bits 0x01 .. 0x10 in that order.
constexpr PcKeyMapping kTable[] = {
    {8, "Backspace", 4, 0x01, true, 0, 0x01, -1, -1, N},
    {13, "Enter", 6, 0x01, false, 0, 0x02, -1, -1, N},
    {17, "Ctrl", 7, 0x02, false, 0, 0x20, -1, -1, N},
    {32, "Space", 7, 0x01, false, 7, 0x10, -1, 2, N},
    {37, "Left", 3, 0x10, true, 2, 0x40, -1, 0, N},
    {38, "Up", 4, 0x08, true, 1, 0x40, -1, -1, N},
    {39, "Right", 4, 0x04, true, 4, 0x40, -1, 1, N},
    {40, "Down", 4, 0x10, true, 3, 0x40, -1, -1, N},
    {48, "0", 4, 0x01, false, 6, 0x04, 0, -1, N},
    {49, "1", 3, 0x01, false, 6, 0x10, 1, -1, N},
    {50, "2", 3, 0x02, false, 6, 0x08, 2, -1, N},
    {51, "3", 3, 0x04, false, 5, 0x08, 3, -1, N},
    {52, "4", 3, 0x08, false, 7, 0x04, 4, -1, N},
    {53, "5", 3, 0x10, false, 1, 0x04, 5, -1, N},
    {54, "6", 4, 0x10, false, 2, 0x04, 6, -1, N},
    {55, "7", 4, 0x08, false, 3, 0x04, 7, -1, N},
    {56, "8", 4, 0x04, false, 4, 0x04, 8, -1, N},
    {57, "9", 4, 0x02, false, 5, 0x04, 9, -1, N},
    {65, "A", 1, 0x01, false, 4, 0x10, 10, -1, N},
    {66, "B", 7, 0x10, false, 1, 0x02, 11, -1, N},
    {67, "C", 0, 0x08, false, 7, 0x08, 12, -1, N},
    {68, "D", 1, 0x04, false, 2, 0x08, 13, -1, N},
    {69, "E", 2, 0x04, false, 3, 0x08, 14, -1, N},
    {70, "F", 1, 0x08, false, 1, 0x08, 15, -1, N},
    {71, "G", 1, 0x10, false, 7, 0x01, -1, -1, N},
    {72, "H", 6, 0x10, false, 1, 0x01, -1, -1, N},
    {73, "I", 5, 0x04, false, 4, 0x20, -1, -1, N},
    {74, "J", 6, 0x08, false, 2, 0x01, -1, -1, N},
    {75, "K", 6, 0x04, false, 3, 0x01, -1, -1, N},
    {76, "L", 6, 0x02, false, 4, 0x01, -1, -1, N},
    {77, "M", 7, 0x04, false, 3, 0x02, -1, -1, N},
    {78, "N", 7, 0x08, false, 2, 0x02, -1, -1, N},
    {79, "O", 5, 0x02, false, 5, 0x20, -1, -1, N},
    {80, "P", 5, 0x01, false, 6, 0x20, -1, -1, N},
    {81, "Q", 2, 0x01, false, 5, 0x10, -1, -1, N},
    {82, "R", 2, 0x08, false, 7, 0x20, -1, -1, N},
    {83, "S", 1, 0x02, false, 3, 0x10, -1, -1, N},
    {84, "T", 2, 0x10, false, 1, 0x20, -1, -1, N},
    {85, "U", 5, 0x08, false, 3, 0x20, -1, -1, N},
    {86, "V", 0, 0x10, false, 7, 0x02, -1, -1, N},
    {87, "W", 2, 0x02, false, 4, 0x08, -1, -1, N},
    {88, "X", 0, 0x04, false, 1, 0x10, -1, 1, N},
    {89, "Y", 5, 0x10, false, 2, 0x20, -1, -1, N},
    {90, "Z", 0, 0x02, false, 2, 0x10, -1, 0, N},
    {115, "F4", -1, 0, false, -1, 0, -1, -1, RunKey::ToggleFollow},
    {118, "F7", -1, 0, false, -1, 0, -1, -1, RunKey::Step},
    {119, "F8", -1, 0, false, -1, 0, -1, -1, RunKey::Run},
    {120, "F9", -1, 0, false, -1, 0, -1, -1, RunKey::Stop},
    // Punctuation has no Spectrum key, but the stimulus recorder still sees
    // the event (row 0, mask 0).
    {186, "OEM key 1", 0, 0, false, 5, 0x01, -1, -1, N},
    {188, "OEM comma", 0, 0, false, 4, 0x02, -1, -1, N},
    {189, "OEM minus", 0, 0, false, 0, 0x04, -1, -1, N},
    {190, "OEM period", 0, 0, false, 5, 0x02, -1, -1, N},
    {191, "OEM key 2", 0, 0, false, 6, 0x02, -1, -1, N},
    {192, "OEM key 3", 0, 0, false, 6, 0x01, -1, -1, N},
    {219, "OEM key 4", 0, 0, false, 6, 0x40, -1, -1, N},
    {221, "OEM key 6", 0, 0, false, 7, 0x40, -1, -1, N},
    {222, "OEM key 7", 0, 0, false, 0, 0x40, -1, -1, N},
    {223, "OEM key 8", 0, 0, false, 5, 0x40, -1, -1, N},
};

}  // namespace

std::span<const PcKeyMapping> PcKeyTable() {
  return kTable;
}

// The binary search needs kTable in ascending order of Code, so a new row must go in its place.
// The result points into the constant table and stays valid throughout; null means the key is not
// mapped.
const PcKeyMapping* FindPcKey(int Code) {
  const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), Code,
                                   [](const PcKeyMapping& k, int c) { return k.Code < c; });
  // lower_bound stops at the first code that is not smaller, so 58 lands on 65 ("A") and is
  // rejected by the comparison, while 224 lands on the end.
  return it != std::end(kTable) && it->Code == Code ? it : nullptr;
}

int PcKeyboardState::keyEvent(int QtKey, uint32_t NativeScanCode, bool Pressed, bool Keypad,
                              bool Shift) {
  // Any Shift that is not the right one counts as the left.
  constexpr uint32_t kRightShiftScan = 62, kLeftCtrlScan = 37;
  if (QtKey == Qt::Key_Shift) {
    // Qt gives both Shift keys the same key value, so the scan code alone tells them apart.
    const bool right = NativeScanCode == kRightShiftScan;
    (right ? now_.RightShift : now_.LeftShift) = Pressed;
    return right ? kVkRightShift : kVkLeftShift;
  }
  // The right Ctrl does not touch the state, but both go on to the general translation below.
  if (QtKey == Qt::Key_Control && NativeScanCode == kLeftCtrlScan) now_.LeftCtrl = Pressed;
  return platform::VirtualKeyOfQtKey(QtKey, Keypad, Shift);
}

// In the Nascom matrix a pressed key is a 0 bit: mask 0x10 turns 0xFF into 0xEF, and
// ReleaseEmulatedKey sets the bit again. A row of -1 or a mask of 0 leaves the matrix alone.
void KeyMapping::PressEmulatedKey(int Row, int Mask, int NascomRow, int NascomMask) {
  if (!EmulationPageShown) return;
  if (Stimulation_KeyPress) Stimulation_KeyPress(Row, Mask);
  if (NascomKeyMatrix && NascomRow >= 0 && NascomRow < 8)
    (*NascomKeyMatrix)[static_cast<std::size_t>(NascomRow)] &= static_cast<uint8_t>(~NascomMask);
}

void KeyMapping::ReleaseEmulatedKey(int Row, int Mask, int NascomRow, int NascomMask) {
  if (!EmulationPageShown) return;
  if (Stimulation_KeyRelease) Stimulation_KeyRelease(Row, Mask);
  if (NascomKeyMatrix && NascomRow >= 0 && NascomRow < 8)
    (*NascomKeyMatrix)[static_cast<std::size_t>(NascomRow)] |= static_cast<uint8_t>(NascomMask);
}

void KeyMapping::HandleMembershipKeyPressOrRelease(int Key, int State) {
  // While the console is active the keypad gets nothing. The index is masked to 0 to 15.
  if (!Emulation2PageShown || MembershipConsoleActive || !MembershipKeypad) return;
  (*MembershipKeypad)[static_cast<std::size_t>(Key & 15)] = static_cast<uint8_t>(State);
}

void KeyMapping::applyTable(int Code, bool Down) {
  const PcKeyMapping* k = FindPcKey(Code);
  if (!k) return;
  auto emulated = [&](int row, int mask, int nrow, int nmask) {
    if (Down)
      PressEmulatedKey(row, mask, nrow, nmask);
    else
      ReleaseEmulatedKey(row, mask, nrow, nmask);
  };
  // Function keys have row -1 and skip both matrices, as the Nascom columns are used only together
  // with a Spectrum row.
  if (k->SpectrumRow >= 0) {
    emulated(k->SpectrumRow, k->SpectrumMask, k->NascomRow, k->NascomMask);
    // Some PC keys stand for a shifted Spectrum key: Left presses row 3 mask 0x10, the 5, and then
    // CAPS SHIFT. The Nascom mask 0 keeps this extra press out of that matrix.
    if (k->CapsShift) emulated(0, 0x01, 0, 0);
  }
  if (k->MembershipKey >= 0) HandleMembershipKeyPressOrRelease(k->MembershipKey, Down ? 1 : 0);
  if (k->OstrelFlag >= 0 && OstrelButtonBits)
    (*OstrelButtonBits)[static_cast<std::size_t>(k->OstrelFlag)] = Down ? 1 : 0;
  // Run commands act on the press alone, so letting go of F7 does not step a second time.
  if (Down && k->Run != RunKey::None && RunControl) RunControl(k->Run);
}

bool KeyMapping::FormKeyDown(int Code, const ModifierState& Now) {
  if (MachineKeyDown) MachineKeyDown(Code);
  // Modifiers are taken from the state and not from Code, and go before the table, so a shift is
  // already down when its key arrives.
  if (Now.LeftShift) {
    bShiftPressed = true;
    PressEmulatedKey(0, 0x01, 0, 0x10);
  }
  if (Now.RightShift) PressEmulatedKey(7, 0x02, 0, 0x20);
  if (Now.LeftCtrl) bCtrlPressed = true;
  bRightShiftWasPressed = Now.RightShift;
  // 8 and 223 are the lowest and highest codes in the table.
  if (Code >= 8 && Code <= 223) applyTable(Code, true);
  return RunTimerEnabled && EmulationPageShown;
}

// A repeat reaches just the machine callback; the table is not applied, so the matrices stay as
// they are and no run command is repeated.
bool KeyMapping::FormKeyRepeat(int Code) {
  if (MachineKeyDown) MachineKeyDown(Code);
  return RunTimerEnabled && EmulationPageShown;
}

void KeyMapping::FormKeyPress(char Ch) {
  if (!RunTimerEnabled || !Emulator_KeyPress) return;
  // On the first page the CP/M terminal passes its own keys on.
  if (Emulation2PageShown) {
    if (!MembershipConsoleActive) Emulator_KeyPress(Ch);
  } else if (EmulationPageShown && MorvoSelected) {
    Emulator_KeyPress(Ch);
  }
}

bool KeyMapping::FormKeyUp(int Code, const ModifierState& Now) {
  if (!Now.LeftShift) {
    bShiftPressed = false;
    ReleaseEmulatedKey(0, 0x01, 0, 0x10);
  }
  // Ctrl presses the same Spectrum and Nascom bits as the right Shift. Without the test of the
  // earlier state, releasing any key would also lift a Ctrl that is still held.
  if (!Now.RightShift && bRightShiftWasPressed) ReleaseEmulatedKey(7, 0x02, 0, 0x20);
  if (!Now.LeftCtrl) bCtrlPressed = false;
  // Updated after the test above, which needs the state from before this event.
  bRightShiftWasPressed = Now.RightShift;
  if (Code >= 8 && Code <= 223) applyTable(Code, false);
  return RunTimerEnabled && EmulationPageShown;
}

}  // namespace tarn
