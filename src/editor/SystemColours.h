#pragma once
// The system colours the editor and the program's own widgets name: a value
// with the top byte 0xFF names a system colour whose index is its low byte,
// and the painter resolves it. Plain colours are 0x00BBGGRR in the editor
// and 0xRRGGBB in the widgets' cell models; a system colour means the same
// to both.
#include <cstdint>

namespace tarn {

using TColor = uint32_t;
inline constexpr TColor kSystemColor = 0xFF000000u;
inline constexpr TColor clScrollBar = kSystemColor | 0, clBackground = kSystemColor | 1,
                        clWindow = kSystemColor | 5, clWindowText = kSystemColor | 8,
                        clHighlight = kSystemColor | 13, clHighlightText = kSystemColor | 14,
                        clBtnFace = kSystemColor | 15, clBtnShadow = kSystemColor | 16,
                        clBtnText = kSystemColor | 18, clBtnHighlight = kSystemColor | 20;

constexpr bool IsSystemColor(TColor C) {
  return (C & 0xFF000000u) == kSystemColor;
}
// The usual value of a system colour, as 0x00BBGGRR; a plain colour is
// returned as it is.
TColor DefaultSystemColor(TColor C);

}  // namespace tarn
