#pragma once
// The PC keyboard as the emulated machines see it: one table maps each PC
// key (by its virtual-key code) onto the Spectrum matrix, the NASCOM 2
// matrix, the Membership Card keypad, the Ostrel's button flags and the run
// control's function keys; KeyMapping applies it to key presses and
// releases as the window receives them.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace tarn {

enum class RunKey : uint8_t { None, ToggleFollow, Step, Run, Stop };

struct PcKeyMapping {
  uint16_t Code;       // virtual-key code
  const char* Name;    // the PC key
  int8_t SpectrumRow;  // -1: no Spectrum call
  uint8_t SpectrumMask;
  bool CapsShift;    // CAPS SHIFT goes down with it
  int8_t NascomRow;  // -1: none
  uint8_t NascomMask;
  int8_t MembershipKey;  // -1: none
  int8_t OstrelFlag;     // -1: none
  RunKey Run;
};

// The whole table in code order.
std::span<const PcKeyMapping> PcKeyTable();
// The entry of a code, or null.
const PcKeyMapping* FindPcKey(int Code);

// Virtual-key codes of the keys handled outside the table.
inline constexpr int kVkLeftShift = 0xA0;
inline constexpr int kVkRightShift = 0xA1;
inline constexpr int kVkLeftCtrl = 0xA2;

// Which modifier keys are down at the time of a key event.
struct ModifierState {
  bool LeftShift = false;
  bool RightShift = false;
  bool LeftCtrl = false;
};

// The keyboard state the key handlers read, kept from the key events: Qt
// does not tell the left and right Shift keys apart, so the native scan
// code does (X keycodes: 50 left Shift, 62 right Shift, 37 left Ctrl).
class PcKeyboardState {
 public:
  // A key event; the virtual-key code it stands for (0 for none). Keypad
  // and Shift as the event's modifiers say.
  int keyEvent(int QtKey, uint32_t NativeScanCode, bool Pressed, bool Keypad = false,
               bool Shift = false);
  const ModifierState& now() const { return now_; }

 private:
  ModifierState now_;
};

class KeyMapping {
 public:
  // Where the keys go; any hook may be left empty.
  std::function<void(int Row, int Mask)> Stimulation_KeyPress;
  std::function<void(int Row, int Mask)> Stimulation_KeyRelease;
  std::function<void(int Code)> MachineKeyDown;    // Morvo, Ostrel or CP/M key hook
  std::function<void(char Ch)> Emulator_KeyPress;  // the driver's typed key
  std::function<void(RunKey)> RunControl;
  std::array<uint8_t, 8>* NascomKeyMatrix = nullptr;
  std::array<uint8_t, 16>* MembershipKeypad = nullptr;
  std::array<uint8_t, 3>* OstrelButtonBits = nullptr;

  // What the window shows at the time of a key.
  bool EmulationPageShown = false;
  bool Emulation2PageShown = false;
  bool MembershipConsoleActive = false;
  bool RunTimerEnabled = false;
  bool MorvoSelected = false;

  bool bShiftPressed = false;
  bool bCtrlPressed = false;
  bool bRightShiftWasPressed = false;

  // A key press or release; true when the key goes no further (a machine
  // runs with the emulation page showing).
  bool FormKeyDown(int Code, const ModifierState& Now);
  bool FormKeyUp(int Code, const ModifierState& Now);
  // A held key's repeat: only the machine's key hook sees it again (the
  // matrices hold the key already); true as for a press.
  bool FormKeyRepeat(int Code);
  // A typed character, after its key press: to the running machine.
  void FormKeyPress(char Ch);

  void PressEmulatedKey(int Row, int Mask, int NascomRow, int NascomMask);
  void ReleaseEmulatedKey(int Row, int Mask, int NascomRow, int NascomMask);
  void HandleMembershipKeyPressOrRelease(int Key, int State);

 private:
  void applyTable(int Code, bool Down);
};

}  // namespace tarn
