/*
 * Builds the Membership Card panel and carries its two data flows. A display write goes into the
 * Display model first, and showDisplay then copies the model to the digit and LED widgets. In the
 * other direction the buttons write 1 or 0 straight into the caller's keypad array, which is held
 * by reference and so must outlive the panel.
 */
#include "ide/FrontPanelsWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarn {

namespace {

constexpr TColor kYellow = 0xFFFF00, kRed = 0xFF0000, kDarkRed = 0x400000, kBlack = 0x000000;

// Key indexes both the keypad and the button array, so it must be unique and within 0..15.
struct KeyButton {
  const char* Caption;
  int Key;
};
// Top row first.
constexpr KeyButton kKeypad[4][4] = {
    {{"7 (IX)", 7}, {"8 (IY)", 8}, {"9 (IR)", 9}, {"A (AF')", 10}},
    {{"4 (DE)", 4}, {"5 (HL)", 5}, {"6 (PC)", 6}, {"B (BC')", 11}},
    {{"1 (SP)", 1}, {"2 (AF)", 2}, {"3 (BC)", 3}, {"C (DE')", 12}},
    {{"0", 0}, {"F", 15}, {"E", 14}, {"D (HL')", 13}},
};
constexpr const char* kLegends[4][4] = {{"Step", "", "", "Advance"},
                                        {"Go", "In", "Out", "Back"},
                                        {"", "", "", ""},
                                        {"Register", "Shift", "Memory", "moDify"}};

}  // namespace

MembershipPanel::MembershipPanel(std::array<uint8_t, 16>& Keypad, QWidget* Parent)
    : QWidget(Parent), keypad_(Keypad) {
  auto* digits = new QHBoxLayout;
  for (std::size_t i = 0; i < qeldLED.size(); ++i) {
    QelDigit* d = new QelDigit(this);
    d->setObjectName(QStringLiteral("qeldLED_%1").arg(i));
    d->setFixedSize(61, 103);
    d->setColor(kBlack);
    d->setOffColor(kDarkRed);
    d->setOnColor(kRed);
    d->setSegmentSize(8);
    qeldLED[i] = d;
    digits->addWidget(d);
  }
  auto* leds = new QGridLayout;
  for (int i = 0; i < 7; ++i) {
    auto* led = new Led(this);
    led->setObjectName(QStringLiteral("jvlMembership_%1").arg(i));
    led->setFixedSize(15, 15);
    led->setColorOff(kBlack);
    // LEDs 0 and 1 light yellow, 2 and 3 red; 4 to 6 keep the Led class's own lit colour.
    if (i < 4) led->setColorOn(i < 2 ? kYellow : kRed);
    jvlMembership[static_cast<std::size_t>(i)] = led;
    leds->addWidget(new QLabel(MembershipLedLabel(i), this), 0, i, Qt::AlignHCenter);
    leds->addWidget(led, 1, i, Qt::AlignHCenter);
  }
  auto* keys = new QGridLayout;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const KeyButton& k = kKeypad[r][c];
      auto* b = new QPushButton(k.Caption, this);
      // Without this a click would move the keyboard focus to the button.
      b->setFocusPolicy(Qt::NoFocus);
      const auto key = static_cast<std::size_t>(k.Key);
      btnMEMBERSHIP[key] = b;
      connect(b, &QPushButton::pressed, this, [this, key] { keypad_[key] = 1; });
      connect(b, &QPushButton::released, this, [this, key] { keypad_[key] = 0; });
      // Each keypad row takes two grid rows, so the Go row (r = 1) has its legends in grid row 2
      // and its buttons in 3.
      keys->addWidget(new QLabel(kLegends[r][c], this), 2 * r, c, Qt::AlignHCenter);
      keys->addWidget(b, 2 * r + 1, c);
    }
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(digits);
  layout->addLayout(leds);
  layout->addLayout(keys);
  // Must follow the loops above: it uses the digit and LED pointers, which are null until then.
  showDisplay();
}

void MembershipPanel::MembershipDrive7Seg(int Position, uint8_t Value, uint8_t SegmentBits) {
  Display.MembershipDrive7Seg(Position, Value, SegmentBits);
  showDisplay();
}

void MembershipPanel::showDisplay() {
  for (std::size_t i = 0; i < 7; ++i) {
    qeldLED[i]->setValue(Display.Digits[i]);
    jvlMembership[i]->setStatus(Display.Leds[i]);
  }
}

}  // namespace tarn
