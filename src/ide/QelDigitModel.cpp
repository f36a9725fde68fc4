#include "ide/QelDigitModel.h"

namespace tarn {

// For 92 x 34 and S 6, a is 7, right 78, mid 15 and bottom 32, so the top segment spans columns 7
// to 78 and rows 1 to 7.
std::array<SegmentRect, 8> SegmentTable(int W, int H, int S) {
  const int a = S + 1, right = W - 2 - 2 * S, mid = (H - 3) / 2, bottom = H - 2, half = S / 2;
  return {{
      {0x01, a, right, 1, a},
      {0x02, right, W - 2 - S, 1, mid},
      {0x04, right, W - 2 - S, mid, bottom},
      {0x08, a, right, bottom - S, bottom},
      {0x10, 1, a, mid, bottom},
      {0x20, 1, a, 1, mid},
      {0x40, a, right, mid - half, mid + half},
      {0x80, W - 1 - S, W - 2, bottom - S, bottom},
  }};
}

bool QelDigitModel::setValue(uint8_t v) {
  if (v == fValue) return false;
  fValue = v;
  return true;
}

bool QelDigitModel::MouseDown(bool leftButton, int X, int Y, int W, int H) {
  if (!leftButton || !Enabled || !Editable) return false;
  // Edges count as inside, so neighbours overlap: in that size (78, 5) touches both top and upper
  // right, and the top one toggles.
  for (const SegmentRect& s : SegmentTable(W, H, fSegmentSize))
    if (s.contains(X, Y)) {
      fValue ^= s.Mask;
      return true;
    }
  return false;
}

}  // namespace tarn
