#pragma once
// The front panels of the second emulation page joined to the session's
// machines: the Ostrel's switch panel, bus LEDs and VDU, the Membership
// Card's keypad, display and console, and the Ostrel's text input and
// output. Kept out of the Qt units: the machines' headers clash with Qt's
// keywords.
#include <array>
#include <cstdint>
#include <functional>

#include "emulation/core/OstrelVdu.h"
#include "emulation/core/PixelBuffer.h"
#include "ide/FrontPanels.h"

namespace tarn {

class EmulationSession;

// The Ostrel's panel over its machine: the switch panel's writes reach the
// machine's memory, and each refresh (the end of a run slice, a reset, a
// switch) turns the bus counters into LED brightnesses and draws the VDU
// cells that changed. The session outlives it (the window's widgets go
// after the emulator).
class OstrelFrontPanel {
 public:
  OstrelFrontPanel(EmulationSession& Session, OstrelPanel& Panel);
  ~OstrelFrontPanel();
  OstrelFrontPanel(const OstrelFrontPanel&) = delete;
  OstrelFrontPanel& operator=(const OstrelFrontPanel&) = delete;

  void HomeBrew_UpdateScreen();
  // The VDU bitmap and character set of a mode: 640 x 400 for mode 1,
  // 512 x 512 for mode 2, 512 x 384 otherwise; a bitmap of the same size
  // is kept. Every cell is drawn again at the next refresh.
  void Homebrew_VDU_Setup(int Mode);

  // What the widgets show, refreshed by HomeBrew_UpdateScreen.
  std::array<uint8_t, 24> Brightness{};  // 0..15 A0..A15, 16..23 D0..D7
  bool HaltLed = false;
  const PixelBuffer& VduBitmap() const { return vduBitmap_; }
  // The widgets redraw (Resized: the VDU bitmap changed its size).
  std::function<void()> Shown;
  std::function<void()> Resized;

 private:
  EmulationSession& session_;
  OstrelPanel& panel_;
  OstrelVdu vdu_;
  PixelBuffer vduBitmap_;
};

// The VDU bitmap's size for a mode.
struct VduSize {
  int Width, Height;
};
VduSize HomebrewVduSize(int Mode);

// The Membership Card's keypad as its buttons hold keys down.
std::array<uint8_t, 16>& MembershipKeypadOf(EmulationSession& Session);
// The digit widget's segment bits of a display latch byte.
uint8_t MembershipSegmentBitsOf(uint8_t Value);
// A key typed into the Membership Card's console, to its serial line.
void MembershipConsoleKeyPress(EmulationSession& Session, uint8_t Key);

// The Ostrel's port 1 output and its port 1 and 2 input through the
// window's emulator text I/O page.
void ConnectOstrelTextIo(EmulationSession& Session, std::function<void(uint8_t)> Output,
                         std::function<bool()> InputAvailable, std::function<uint8_t()> Input);

}  // namespace tarn
