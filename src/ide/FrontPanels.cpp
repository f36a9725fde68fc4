/*
 * Turns bus counts into LED brightnesses, display latches into digits and lamps, and switch tags
 * into changes of the Ostrel's data and address registers. A switch tag carries its bit mask in
 * the low 16 bits, so one tag both selects the register and says which bit to change. Panel
 * changes end in update(), through which the owner redraws, while reset, run and memory writes go
 * out through callbacks that may be left empty.
 */
#include "ide/FrontPanels.h"

#include <cmath>

namespace tarn {

namespace {

bool isDataSwitch(uint32_t t) {
  return t >= 0x10001 && t <= 0x10080;
}
bool isAddressSwitch(uint32_t t) {
  return t >= 0x20001 && t <= 0x28000;
}

// A logarithmic table scaled so that entry 0 is 0 and entry 1023 is 255; entry 23 is already 46,
// so rarely active lines still show.
struct Curve {
  std::array<uint8_t, 1024> v{};
  Curve() {
    const double scale = 255.0 / std::log(1.0 + 1023.0 / 23.0);
    for (int i = 0; i < 1024; ++i)
      v[static_cast<std::size_t>(i)] =
          static_cast<uint8_t>(std::lround(scale * std::log(1.0 + i / 23.0)));
  }
};

}  // namespace

uint32_t LedCurve(int Index) {
  // Built once, on the first call.
  static const Curve curve;
  if (Index < 0) Index = 0;
  if (Index > 1023) Index = 1023;
  return curve.v[static_cast<std::size_t>(Index)];
}

uint8_t LedBrightness(const std::array<uint32_t, 24>& Counts, uint32_t Samples, int Index) {
  if (Samples == 0 || Index < 0 || Index >= 24) return 0;
  // The product is taken in 64 bits so that large counts cannot overflow. 500 of 1000 samples give
  // index 511 and brightness 210.
  const uint64_t i = uint64_t{Counts[static_cast<std::size_t>(Index)]} * 1023 / Samples;
  return static_cast<uint8_t>(LedCurve(static_cast<int>(i > 1023 ? 1023 : i)));
}

void MembershipDisplay::MembershipDrive7Seg(int Position, uint8_t Value, uint8_t SegmentBits) {
  // Only the low three bits count, so position 8 addresses digit 0 again.
  const int p = Position & 7;
  if (p < 7) {
    Digits[static_cast<std::size_t>(p)] = SegmentBits;
    return;
  }
  // Lamp 0 takes bit 6 and lamp 6 takes bit 0; bit 7 is ignored.
  for (int k = 0; k < 7; ++k) Leds[static_cast<std::size_t>(k)] = (Value >> (6 - k)) & 1;
}

const char* MembershipLedLabel(int Index) {
  static constexpr const char* kLabels[7] = {"Register", "Memory", "moDify", "Output",
                                             "Monitor",  "Run",    "Beep"};
  return Index >= 0 && Index < 7 ? kLabels[Index] : "";
}

void OstrelPanel::HomeBrewSetReadMode(bool Mode) {
  bHomeBrewReadMode = Mode;
  // At most one of the two lamps is lit, and neither while running; the mode itself is remembered.
  ReadLed = !RunLed && Mode;
  SetLed = !RunLed && !Mode;
  update();
}

void OstrelPanel::HomeBrewRun(bool Running) {
  RunLed = Running;
  // Applies the remembered mode again, so the right lamp returns when the run stops.
  HomeBrewSetReadMode(bHomeBrewReadMode);
}

void OstrelPanel::DrawingPinClick(uint32_t Tag) {
  if (isDataSwitch(Tag)) {
    HomeBrew_DATA ^= static_cast<uint8_t>(Tag & 0xFF);
    update();
  } else if (isAddressSwitch(Tag)) {
    // Tag 0x28000 toggles A15, tag 0x20001 toggles A0.
    HomeBrew_ADDR ^= static_cast<uint16_t>(Tag & 0xFFFF);
    update();
  } else if (Tag == kOstrelReset) {
    if (EmulatorReset) EmulatorReset();
  } else if (Tag == kOstrelRun) {
    if (EmulatorRun) EmulatorRun();
  } else if (Tag == kOstrelRead) {
    HomeBrewSetReadMode(true);
    lHomebrewWrite = "INC ADDR";
  } else if (Tag == kOstrelSet) {
    HomeBrewSetReadMode(false);
    lHomebrewWrite = "WRITE";
  } else if (Tag == kOstrelWrite) {
    // The lamps decide what this button does, so during a run, with both off, it does nothing.
    if (SetLed) {
      // A refused write, such as one to ROM, keeps the address where it is.
      if (!WriteMemory || !WriteMemory(HomeBrew_ADDR, HomeBrew_DATA)) return;
      ++HomeBrew_ADDR;
      update();
    } else if (ReadLed) {
      // Reading only steps on; the 16-bit address wraps from 0xFFFF to 0.
      ++HomeBrew_ADDR;
      update();
    }
  }
}

void OstrelPanel::setOrClear(uint32_t Tag, bool On) {
  if (isDataSwitch(Tag)) {
    const auto bit = static_cast<uint8_t>(Tag & 0xFF);
    HomeBrew_DATA = On ? (HomeBrew_DATA | bit) : (HomeBrew_DATA & ~bit);
  } else if (isAddressSwitch(Tag)) {
    const auto bit = static_cast<uint16_t>(Tag & 0xFFFF);
    HomeBrew_ADDR = On ? (HomeBrew_ADDR | bit) : (HomeBrew_ADDR & ~bit);
  } else {
    // Button tags have no on or off state, so sweeping over them neither changes nor redraws
    // anything.
    return;
  }
  update();
}

void OstrelPanel::Image44MouseMove(uint32_t Tag, bool ShiftPressed, bool CtrlPressed) {
  // With both keys held the clear comes second, so the bit ends up off.
  if (ShiftPressed) DrawingPinSet(Tag);
  if (CtrlPressed) DrawingPinClr(Tag);
}

}  // namespace tarn
