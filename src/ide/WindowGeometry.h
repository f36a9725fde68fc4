#pragma once
// Two small rules of the main window's geometry: the source pages take
// three quarters of what the window leaves after its fixed parts, and a
// window that no monitor holds (its saved place lies off every screen)
// comes back to the middle of the screen.
#include <optional>

namespace tarn {

struct RescaledDisplay {
  int WindowHeight;  // at least 400
  int pcTarnHeight;
};

constexpr RescaledDisplay RescaleTheDisplay(int WindowHeight) {
  const int h = WindowHeight < 400 ? 400 : WindowHeight;
  return {h, ((h - 100) / 4) * 3};
}

struct FormPlace {
  int Left;
  int Top;
};

// The place for a form when no monitor holds it; nothing otherwise.
constexpr std::optional<FormPlace> CentreFormOnMonitor(bool bOnAMonitor, int ScreenWidth,
                                                       int ScreenHeight, int FormWidth,
                                                       int FormHeight) {
  if (bOnAMonitor) return std::nullopt;
  return FormPlace{(ScreenWidth - FormWidth) / 2, (ScreenHeight - FormHeight) / 2};
}

}  // namespace tarn
