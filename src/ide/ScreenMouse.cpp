/*
 * Turns widget positions into machine pixels and derives from them the Kempston values, the
 * magnifier and the GIF clip. Each press or move first goes through takePosition, which uses
 * PicturePointOf to undo the widget's offset and scale; the later steps read the stored
 * SpectrumMouseX and SpectrumMouseY. Changes to the Kempston values are copied to the ports by
 * pushKempston. The two magnifier functions keep no state and build a complete view from a picture
 * and a point.
 */
#include "ide/ScreenMouse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "emulation/spectrum/SpectrumPorts.h"
#include "ide/GifCapture.h"
#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

constexpr uint32_t kMagBlack = 0x000000;
constexpr uint32_t kMagWhite = 0xFFFFFF;
constexpr int kMagSize = 46;
constexpr int kMagDrawn = 45;  // the stretched area; the last row and column stay black
constexpr int32_t kDefaultNirvanaBase = 0xDD77;
constexpr int kNirvanaLineBytes = 82;

// Offset of each character column's attribute within one NIRVANA line.
constexpr std::array<uint8_t, 32> kNirvanaColumnOffsets{
    0x19, 0x1A, 0x20, 0x21, 0x26, 0x27, 0x3A, 0x3B, 0x09, 0x0A, 0x0C, 0x0D, 0x0F, 0x10, 0x02, 0x03,
    0x13, 0x14, 0x16, 0x17, 0x2C, 0x2D, 0x06, 0x07, 0x41, 0x42, 0x44, 0x45, 0x47, 0x48, 0x4D, 0x4E};

std::string hex(int64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

// The hexadecimal number in text, or fallback when it is not one.
int32_t hexValue(const std::string& text, int32_t fallback) {
  std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return fallback;
  int64_t v = 0;
  for (std::size_t i = b; i <= e; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A space inside the number or a leading $ gives the fallback, as does a ninth digit, so v
    // always fits in 32 bits.
    if (!std::isxdigit(c) || i - b >= 8) return fallback;
    v = v * 16 + (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The source square (x0, y0) + side x side of picture stretched over the
// magnifier, with its grid: black every nine pixels, white through the middle.
PixelBuffer magnify(const PixelBuffer& picture, int32_t x0, int32_t y0, int side) {
  PixelBuffer mag(kMagSize, kMagSize, kMagBlack);
  for (int y = 0; y < kMagDrawn; ++y) {
    // With side 10, each source pixel covers four or five magnifier rows: rows 0 to 4 show source
    // row 0, rows 5 to 8 show row 1. With side 5 each covers exactly nine. Anything outside the
    // picture stays black.
    const int64_t sy = y0 + y * side / kMagDrawn;
    if (sy < 0 || sy >= picture.height) continue;
    for (int x = 0; x < kMagDrawn; ++x) {
      const int64_t sx = x0 + x * side / kMagDrawn;
      if (sx >= 0 && sx < picture.width)
        mag.setPixel(x, y, picture.pixel(static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  // The last line, at 9 x 5 = 45, falls in the spare row and column of the 46-pixel buffer. Each
  // nine-pixel cell holds one machine pixel.
  for (int k = 0; k <= 5; ++k)
    for (int i = 0; i < kMagDrawn; ++i) {
      mag.setPixel(9 * k, i, kMagBlack);
      mag.setPixel(i, 9 * k, kMagBlack);
    }
  // Drawn after the black grid so that white wins where they cross. 22 is the centre of the middle
  // cell, 18 to 26, which holds the pixel pointed at.
  for (int i = 0; i < kMagDrawn; ++i) {
    mag.setPixel(22, i, kMagWhite);
    mag.setPixel(i, 22, kMagWhite);
  }
  return mag;
}

void positionLabels(MagnifierView& v, int32_t zx, int32_t zy) {
  v.lScreenX = "X: " + std::to_string(zx) + "   ";
  v.lScreenY = "Y: " + std::to_string(zy) + "   ";
}

}  // namespace

ShownImage StretchedImage(int WidgetWidth, int WidgetHeight, int PictureWidth, int PictureHeight) {
  ShownImage s;
  s.PictureWidth = PictureWidth;
  s.PictureHeight = PictureHeight;
  if (PictureWidth > 0) s.ScaleX = static_cast<double>(WidgetWidth) / PictureWidth;
  if (PictureHeight > 0) s.ScaleY = static_cast<double>(WidgetHeight) / PictureHeight;
  return s;
}

ShownImage CentredImage(int WidgetWidth, int WidgetHeight, int PictureWidth, int PictureHeight) {
  ShownImage s;
  s.PictureWidth = PictureWidth;
  s.PictureHeight = PictureHeight;
  if (PictureWidth <= 0 || PictureHeight <= 0) return s;
  // The smaller ratio makes both sides fit. A 320 x 240 picture in an 800 x 480 widget has ratios
  // 2.5 and 2, so the scale is 2, with 80 pixels free at the left and none at the top.
  const double scale = std::min(static_cast<double>(WidgetWidth) / PictureWidth,
                                static_cast<double>(WidgetHeight) / PictureHeight);
  s.ScaleX = s.ScaleY = scale;
  s.OffsetX = (WidgetWidth - scale * PictureWidth) / 2;
  s.OffsetY = (WidgetHeight - scale * PictureHeight) / 2;
  return s;
}

PicturePoint PicturePointOf(const ShownImage& shown, double WidgetX, double WidgetY) {
  auto toPicture = [](double w, double offset, double scale, int size) {
    // A scale of zero, from a widget without width or height, gives 0 instead of a division by
    // zero. Rounding down keeps a point just left of the picture at -1 rather than 0 when the size
    // is unknown.
    double p = scale > 0 ? std::floor((w - offset) / scale) : 0.0;
    if (size > 0) p = std::clamp(p, 0.0, size - 1.0);
    // Keeps the value within int32_t, since converting a larger double would be undefined.
    return static_cast<int32_t>(std::clamp(p, -1e9, 1e9));
  };
  return {toPicture(WidgetX, shown.OffsetX, shown.ScaleX, shown.PictureWidth),
          toPicture(WidgetY, shown.OffsetY, shown.ScaleY, shown.PictureHeight)};
}

int32_t PixelAddressOf(int32_t x, int32_t y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) return 0;
  // The display file interleaves its rows, so the three bit groups of y are weighted separately.
  // For (10, 75): y & 7 is 3, adding 0x300; y & 0x38 is 8, adding 0x20; y & 0xC0 is 64, adding
  // 0x800; x / 8 adds 1. The result is 0x4B21.
  return 0x4000 + 256 * (y & 7) + 4 * (y & 0x38) + 32 * (y & 0xC0) + x / 8;
}

int32_t AttrAddressOf(int32_t x, int32_t y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) return 0;
  // One byte serves an 8 x 8 cell, in plain row order: (10, 75) gives 0x5800 + 32 x 9 + 1 =
  // 0x5921.
  return 0x5800 + 32 * (y / 8) + x / 8;
}

MagnifierView DrawTheSpectrumMouseZoom(const PixelBuffer& picture, int32_t zx, int32_t zy,
                                       const WindowModel& model) {
  MagnifierView v;
  // Picture pixels 4 and 5 of the ten are the two that show zx, which puts it in the middle cell.
  v.Mag = magnify(picture, 2 * (zx + 32) - 4, 2 * (zy + 32) - 4, 10);
  positionLabels(v, zx, zy);
  // The digit after the colon is the bit within the byte; the leftmost pixel is bit 7, so x = 10
  // gives 5.
  v.lScreenAddr = "PIXEL: $" + hex(PixelAddressOf(zx, zy), 4) + ":" + hex(7 - (zx & 7), 1);
  v.lScreenAttrAddr = "ATTR:  $" + hex(AttrAddressOf(zx, zy), 4) + " ";
  const int32_t rows = SafeTrunc(model.jceNIRVANAROWS);
  int32_t line = 0;
  if (zy >= 8 && zy <= 191) {
    line = ((zy - 8) / 2) * 2 + 16;
    if (int64_t{rows} * 8 + 16 <= line) line = 0;
  }
  if (line == 0 || zx < 0 || zx > 255) {
    v.lScreenNIVANA_Line = "NIRVANA LINE ...";
    v.lScreenNIVANA_Attr = "NIRVANA ATTR $....";
  } else {
    const int64_t base = hexValue(model.eNIRVANABASE, kDefaultNirvanaBase);
    const int64_t address = base + kNirvanaColumnOffsets[static_cast<std::size_t>(zx / 8)] +
                            int64_t{(line - 16) / 2} * kNirvanaLineBytes;
    v.lScreenNIVANA_Line = "NIRVANA LINE " + std::to_string(line);
    v.lScreenNIVANA_Attr = "NIRVANA ATTR $" + hex(address, 4);
  }
  return v;
}

MagnifierView DrawTheNubrinMouseZoom(const PixelBuffer& picture, int32_t zx, int32_t zy) {
  MagnifierView v;
  v.Mag = magnify(picture, zx - 2, zy - 2, 5);
  positionLabels(v, zx, zy);
  v.lScreenNIVANA_Line = v.lScreenNIVANA_Attr = std::string(18, ' ');
  return v;
}

void ScreenMouse::takePosition(double X, double Y, const ShownImage& shown) {
  const PicturePoint p = PicturePointOf(shown, X, Y);
  if (IsModelNubrin(model_)) {
    SpectrumMouseX = p.X;
    SpectrumMouseY = p.Y;
  } else {
    // Picture x 84 is Spectrum x 10. Points in the left or top border come out negative, down to
    // -32.
    SpectrumMouseX = p.X / 2 - 32;
    SpectrumMouseY = p.Y / 2 - 32;
  }
}

void ScreenMouse::pushKempston() {
  // Without ports the values stay here and reach a machine with the next push after Ports is set.
  if (!Ports) return;
  Ports->KempstonMouseX = KempstonMouseX;
  Ports->KempstonMouseY = KempstonMouseY;
  Ports->KempstonMouseButtons = KempstonMouseButtons;
}

void ScreenMouse::Image1MouseDown(MouseButton Button, bool bShift, double X, double Y,
                                  const ShownImage& shown) {
  // A button's bit is 0 while it is held: bit 0 for left, bit 1 for right. A press leaves the
  // Kempston position alone, as only UpdateKempstonFromMouse works that out.
  if (Button == MouseButton::Left) KempstonMouseButtons &= static_cast<uint8_t>(~1u);
  if (Button == MouseButton::Right) KempstonMouseButtons &= static_cast<uint8_t>(~2u);
  pushKempston();
  takePosition(X, Y, shown);
  if (Mode4MouseDown) Mode4MouseDown(SpectrumMouseX, SpectrumMouseY, bShift);
  if (bSpectrumMouseFollowingCursor) {
    SpectrumMouseZoomX = SpectrumMouseX;
    SpectrumMouseZoomY = SpectrumMouseY;
  }
  if (bShift && Button == MouseButton::Left) {
    bClipDragging = true;
    if (Gif) Gif->ClipDragStart(SpectrumMouseX, SpectrumMouseY);
    if (ClipMoved) ClipMoved();
  }
}

void ScreenMouse::Image1MouseMove(double X, double Y, const ShownImage& shown) {
  takePosition(X, Y, shown);
  if (bSpectrumMouseFollowingCursor) {
    SpectrumMouseZoomX = SpectrumMouseX;
    SpectrumMouseZoomY = SpectrumMouseY;
    if (ZoomMoved) ZoomMoved();
  }
  if (bClipDragging && Gif) {
    Gif->ClipDragMove(SpectrumMouseX, SpectrumMouseY);
    if (ClipMoved) ClipMoved();
  }
  UpdateKempstonFromMouse();
}

void ScreenMouse::Image1MouseUp(MouseButton Button) {
  if (Button == MouseButton::Left) KempstonMouseButtons |= 1;
  if (Button == MouseButton::Right) KempstonMouseButtons |= 2;
  // Releasing either button, not just the left, ends the drag, and the clip keeps the point of the
  // last move.
  bClipDragging = false;
  pushKempston();
}

void ScreenMouse::UpdateKempstonFromMouse() {
  // Border positions count as the nearest edge of the 256 x 192 screen, before the shift to signed
  // values.
  const int32_t x = std::clamp(SpectrumMouseX, 0, 255);
  const int32_t y =
      std::clamp(model_.cbInvertJoypadYAxis ? 191 - SpectrumMouseY : SpectrumMouseY, 0, 191);
  KempstonMouseX = x - 128;
  // Stretches the 192 rows to nearly the range of x: row 0 gives -128, row 96 gives 0 and row 191
  // gives 126.
  KempstonMouseY = std::clamp(((y - 96) * 128) / 96, -128, 127);
  pushKempston();
}

}  // namespace tarn
