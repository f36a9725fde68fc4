#pragma once
// The Spectrum's picture. The live view draws the whole frame, border
// included, from what the ULA put out while the frame ran (the border cell
// colours and the fetched screen groups), in the Spectrum's own colours or in
// the ULA+ palette; the plain view draws only the 256 x 192 screen straight
// from the screen bytes in memory, for the screen-file and graphics tools.
// Every Spectrum pixel is a 2 x 2 block of a 640 x 512 bitmap of 0x00RRGGBB
// pixels: 32 border lines above and below the screen, 32 border pixels to
// either side, so the screen starts at bitmap pixel (64, 64).
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "emulation/core/PixelBuffer.h"
#include "emulation/spectrum/SpectrumCapture.h"

namespace tarn {

class MemoryImage;
class SpectrumModel;
class UlaPlus;

inline constexpr int kSpectrumBitmapWidth = 640;
inline constexpr int kSpectrumBitmapHeight = 512;
inline constexpr int kSpectrumPictureLines = 256;  // display lines, border included
inline constexpr int kSpectrumPictureColumns = 320;
inline constexpr int kSpectrumBorderLines = 32;  // above and below the screen
inline constexpr int kSpectrumPaperLeft = 64;    // bitmap pixel of the screen's first column
inline constexpr int kSpectrumPaperTop = 64;

// The sixteen colours: 0..7 bright, 8..15 the same without BRIGHT.
inline constexpr std::array<uint32_t, 16> SpectrumColours{
    0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF,
    0x000000, 0x0000CC, 0xCC0000, 0xCC00CC, 0x00CC00, 0x00CCCC, 0xCCCC00, 0xCCCCCC};

// The Next's sprite layer over the live picture: one palette index per
// Spectrum pixel of the 320 x 256 picture, rows this many bytes apart;
// kNextOverlayTransparent lets the picture through.
inline constexpr std::size_t kNextOverlayRowBytes = 321;
inline constexpr std::size_t kNextOverlayBytes = kNextOverlayRowBytes * kSpectrumPictureLines;
inline constexpr uint8_t kNextOverlayTransparent = 0xE3;

// The frame capture's two buffers, which the live views draw from.
using SpectrumBorderCells = std::array<uint8_t, kBorderCells>;
using SpectrumScreenGroups = std::array<ScreenFetchGroup, kScreenGroups>;

class SpectrumScreenRenderer {
 public:
  SpectrumScreenRenderer();

  // The live view in the Spectrum's colours: BRIGHT off dims to 0xCC, FLASH
  // swaps ink and paper in the second half of every 32 frames.
  void UpdateEmulatorScreen_SpectrumNormal(const SpectrumBorderCells& BorderBuffer,
                                           const SpectrumScreenGroups& ScreenFetchBuffer,
                                           uint32_t FrameCount, bool bNewFrame);
  // The live view in the ULA+ palette: border colour k is entry 8 + k; the
  // attribute's top two bits choose one of four 16-entry palettes (ink in
  // its first eight entries, paper in the second eight), with no BRIGHT
  // and no FLASH.
  void UpdateEmulatorScreen_SpectrumULAPlus(const SpectrumBorderCells& BorderBuffer,
                                            const SpectrumScreenGroups& ScreenFetchBuffer,
                                            const UlaPlus& ulaPlus, bool bNewFrame);
  // The screen bytes as they lie in the screen bank's cells (not through the
  // paging), on a fresh bitmap whose border area stays black; FLASH here
  // swaps in the second half of every 50 frames.
  void UpdateSpectrumScreenPrimitive(const MemoryImage& memory, uint32_t FrameCount);

  // The window's redraw of a Spectrum item: the ULA+ view while a ULA+
  // item has its palette mode on, the normal view otherwise.
  void UpdateEmulatorScreen(const SpectrumModel& model, int listIndex, uint32_t FrameCount,
                            bool bNewFrame);

  // The last picture drawn.
  const PixelBuffer& bitmap() const { return bitmap_; }

  // Every frame drawn at a frame end is handed on here (the GIF recording
  // takes it and cuts its frame with SpectrumGifFrame); a redraw between
  // frame ends is not.
  std::function<void(const PixelBuffer&)> FrameHandOff;

  // The Next's sprite layer (kNextOverlayBytes) and its 256 colours, drawn
  // over the live views while set; the Spectrum models leave them empty.
  std::span<const uint8_t> NextOverlay;
  std::span<const uint32_t> NextOverlayColours;

  // Ink and paper of each attribute byte.
  struct InkPaper {
    uint32_t Ink = 0;
    uint32_t Paper = 0;
  };
  using AttributeColours = std::array<InkPaper, 256>;

 private:
  void drawFrame(const SpectrumBorderCells& BorderBuffer,
                 const SpectrumScreenGroups& ScreenFetchBuffer,
                 const std::array<uint32_t, 8>& border, const AttributeColours& cells);
  void finishFrame(bool bNewFrame);
  void drawNextOverlay();

  PixelBuffer bitmap_;
};

}  // namespace tarn
