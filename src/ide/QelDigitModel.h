#pragma once
// One seven-segment digit with a decimal point: eight segments, one bit of
// Value each, their rectangles for a size, and the click that toggles one.
// No Qt here.
#include <array>
#include <cstdint>

#include "ide/QelConsoleModel.h"

namespace tarn {

struct SegmentRect {
  uint8_t Mask = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  bool contains(int X, int Y) const { return Left <= X && X <= Right && Top <= Y && Y <= Bottom; }
};

// The eight segments of a W x H digit with segments S thick, in table order:
// top, upper right, lower right, bottom, lower left, upper left, middle,
// decimal point.
std::array<SegmentRect, 8> SegmentTable(int W, int H, int S);

class QelDigitModel {
 public:
  TColor Color = 0x000000;
  TColor OffColor = 0x000080;  // navy
  TColor OnColor = 0x00FF00;   // lime
  bool Editable = true;
  bool Enabled = true;

  uint8_t Value() const { return fValue; }
  // True when the value changed (the digit repaints).
  bool setValue(uint8_t v);
  int SegmentSize() const { return fSegmentSize; }
  void setSegmentSize(int v) { fSegmentSize = v; }

  // A mouse-down at (X, Y) on a W x H digit: the first segment in table
  // order under the point toggles. True when the value changed.
  bool MouseDown(bool leftButton, int X, int Y, int W, int H);

  uint8_t fOldValue = 0;

 private:
  uint8_t fValue = 0;
  int fSegmentSize = 6;
};

}  // namespace tarn
