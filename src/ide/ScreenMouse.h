#pragma once
// The mouse over the emulated screen: where it points in machine pixels,
// the Kempston mouse values the Spectrum ports return, the magnifier and
// its screen-address read-outs, and the shift-drag that sets the GIF clip.
// The screen widget hands in its mouse events in widget coordinates with
// the place and scale at which it shows the picture, so the mapping holds
// at any widget size.
#include <cstdint>
#include <functional>
#include <string>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

struct WindowModel;
class GifCapture;
class SpectrumPorts;

// Where a widget shows a picture: widget point = Offset + picture point x
// Scale. Points beyond a picture of known size count as its nearest edge.
struct ShownImage {
  double OffsetX = 0;
  double OffsetY = 0;
  double ScaleX = 1;
  double ScaleY = 1;
  int PictureWidth = 0;  // 0: not known
  int PictureHeight = 0;
};
// The picture stretched over the whole widget.
ShownImage StretchedImage(int WidgetWidth, int WidgetHeight, int PictureWidth, int PictureHeight);
// The picture as large as fits with its shape kept, centred.
ShownImage CentredImage(int WidgetWidth, int WidgetHeight, int PictureWidth, int PictureHeight);

struct PicturePoint {
  int32_t X = 0;
  int32_t Y = 0;
};
// The picture pixel under a widget point, rounded down; held to the picture
// when its size is known.
PicturePoint PicturePointOf(const ShownImage& shown, double WidgetX, double WidgetY);

// The Spectrum display-file and attribute addresses of pixel (x, y); 0
// outside the 256 x 192 screen.
int32_t PixelAddressOf(int32_t x, int32_t y);
int32_t AttrAddressOf(int32_t x, int32_t y);

// What the magnifier group shows.
struct MagnifierView {
  PixelBuffer Mag;  // 46 x 46
  std::string lScreenX, lScreenY, lScreenAddr, lScreenAttrAddr;
  std::string lScreenNIVANA_Line, lScreenNIVANA_Attr;
};
// The magnifier over a picture drawn two pixels per Spectrum pixel with a
// 32-pixel border, at Spectrum pixel (zx, zy); the NIRVANA read-outs take
// their base and rows from the model's eNIRVANABASE and jceNIRVANAROWS.
MagnifierView DrawTheSpectrumMouseZoom(const PixelBuffer& picture, int32_t zx, int32_t zy,
                                       const WindowModel& model);
// The magnifier over the Nubrin's screen at its pixel (zx, zy).
MagnifierView DrawTheNubrinMouseZoom(const PixelBuffer& picture, int32_t zx, int32_t zy);

enum class MouseButton { Left, Right, Other };

class ScreenMouse {
 public:
  explicit ScreenMouse(const WindowModel& model) : model_(model) {}

  // Events of the screen widget at widget point (X, Y) of a picture shown
  // as shown. bShift and bLeftHeld are the shift state of the event.
  void Image1MouseDown(MouseButton Button, bool bShift, double X, double Y,
                       const ShownImage& shown);
  void Image1MouseMove(double X, double Y, const ShownImage& shown);
  void Image1MouseUp(MouseButton Button);
  void Image1DblClick() { bSpectrumMouseFollowingCursor = !bSpectrumMouseFollowingCursor; }

  void UpdateKempstonFromMouse();

  // The last position in machine pixels: Spectrum pixels relative to the
  // paper, or Nubrin screen pixels.
  int32_t SpectrumMouseX = 0;
  int32_t SpectrumMouseY = 0;
  int32_t SpectrumMouseZoomX = 0;
  int32_t SpectrumMouseZoomY = 0;
  bool bSpectrumMouseFollowingCursor = false;
  bool bClipDragging = false;

  int32_t KempstonMouseX = 0;
  int32_t KempstonMouseY = 0;
  uint8_t KempstonMouseButtons = 0xFF;
  // The running machine's ports, which get every change of the values above.
  SpectrumPorts* Ports = nullptr;
  // The recording whose clip a shift-drag sets.
  GifCapture* Gif = nullptr;
  // A press goes on to the Mode 4 tools (the window picks edit or capture).
  std::function<void(int32_t X, int32_t Y, bool bShift)> Mode4MouseDown;
  // The magnifier point moved while following the mouse: redraw it.
  std::function<void()> ZoomMoved;
  // A shift-drag changed the GIF clip edits.
  std::function<void()> ClipMoved;

 private:
  void takePosition(double X, double Y, const ShownImage& shown);
  void pushKempston();

  const WindowModel& model_;
};

}  // namespace tarn
