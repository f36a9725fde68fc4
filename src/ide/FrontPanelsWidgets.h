#pragma once
// The Membership Card panel as the window shows it: seven digits, seven
// LEDs under their labels and the sixteen keypad buttons, which hold their
// key down in the machine's keypad while pressed.
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>

#include "ide/FrontPanels.h"
#include "ide/Led.h"
#include "ide/QelDigit.h"

namespace tarn {

class MembershipPanel : public QWidget {
 public:
  MembershipPanel(std::array<uint8_t, 16>& Keypad, QWidget* Parent = nullptr);

  MembershipDisplay Display;
  // The machine's display write: the model, then the widgets.
  void MembershipDrive7Seg(int Position, uint8_t Value, uint8_t SegmentBits);
  void showDisplay();

  std::array<QelDigit*, 7> qeldLED{};
  std::array<Led*, 7> jvlMembership{};
  std::array<QPushButton*, 16> btnMEMBERSHIP{};  // by key number

 private:
  std::array<uint8_t, 16>& keypad_;
};

}  // namespace tarn
