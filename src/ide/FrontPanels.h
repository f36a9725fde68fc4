#pragma once
// The front panels of the second emulation page: the Membership Card's seven
// digits and seven LEDs, and the Ostrel's switch panel with its bus LEDs,
// status LEDs and buttons. The logic here is headless; FrontPanelWidgets
// shows it on the Led and QelDigit widgets.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

// LED brightness 0..255 by 1023 x count / total: steep at first, then flat;
// monotone.
uint32_t LedCurve(int Index);
// The brightness of bus counter Index (0..15 A0..A15, 16..23 D0..D7): 0 when
// nothing was counted.
uint8_t LedBrightness(const std::array<uint32_t, 24>& Counts, uint32_t Samples, int Index);

// The Membership Card's display as the machine drives it.
struct MembershipDisplay {
  std::array<uint8_t, 7> Digits{};  // widget segment bits, left to right
  std::array<bool, 7> Leds{};       // "Register" .. "Beep"
  // Position 0..6: digit Position shows SegmentBits; 7: the LED row from
  // bits 6 .. 0 of Value.
  void MembershipDrive7Seg(int Position, uint8_t Value, uint8_t SegmentBits);
};
const char* MembershipLedLabel(int Index);

// The Ostrel switch panel. Picture tags: 0x1xxxx data switches, 0x2xxxx
// address switches, 0x4xxxx buttons.
inline constexpr uint32_t kOstrelReset = 0x40001, kOstrelRun = 0x40002, kOstrelRead = 0x40004,
                          kOstrelSet = 0x40008, kOstrelWrite = 0x40010;

class OstrelPanel {
 public:
  uint8_t HomeBrew_DATA = 0;
  uint16_t HomeBrew_ADDR = 0;
  bool bHomeBrewReadMode = false;
  bool RunLed = false, ReadLed = false, SetLed = false, HaltLed = false;
  std::string lHomebrewWrite = "INC ADDR";

  // What the buttons reach: a warm reset, a run, the panel refresh, and a
  // memory write at a Z80 address (false when it is ROM and nothing was
  // written).
  std::function<void()> EmulatorReset;
  std::function<void()> EmulatorRun;
  std::function<void()> HomeBrew_UpdateScreen;
  std::function<bool(uint16_t Address, uint8_t Value)> WriteMemory;

  void HomeBrewSetReadMode(bool Mode);
  void HomeBrewRun(bool Running);
  void DrawingPinClick(uint32_t Tag);
  void DrawingPinSet(uint32_t Tag) { setOrClear(Tag, true); }
  void DrawingPinClr(uint32_t Tag) { setOrClear(Tag, false); }
  // A mouse move over a picture: left Shift switches on, then left Ctrl off.
  void Image44MouseMove(uint32_t Tag, bool ShiftPressed, bool CtrlPressed);

 private:
  void setOrClear(uint32_t Tag, bool On);
  void update() {
    if (HomeBrew_UpdateScreen) HomeBrew_UpdateScreen();
  }
};

}  // namespace tarn
