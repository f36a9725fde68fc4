#pragma once
// A front-panel LED: lit or dark in its two colours, or shown at a
// brightness through its lit colour. No Qt here.
#include <cstdint>

#include "ide/QelConsoleModel.h"

namespace tarn {

struct LedModel {
  bool Status = false;
  TColor ColorOn = 0x00FF00;   // lime
  TColor ColorOff = 0xFF0000;  // red
  TColor colour() const { return Status ? ColorOn : ColorOff; }
};

// The colour of a bus LED at brightness 0..255: red at half the
// brightness, green at the brightness, no blue.
inline TColor LedBrightColor(uint8_t b) {
  return (static_cast<TColor>(b >> 1) << 16) | (static_cast<TColor>(b) << 8);
}

// Lights a bus LED at a brightness.
inline void ShowLEDBright(LedModel& led, uint8_t b) {
  led.ColorOn = LedBrightColor(b);
  led.Status = true;
}

}  // namespace tarn
