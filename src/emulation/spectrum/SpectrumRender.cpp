/*
 * Turns what the ULA put out, or the screen bytes in memory, into a doubled-up picture in bitmap_.
 * Both live views first build eight border colours and a 256-entry table of ink and paper, so that
 * drawFrame needs no knowledge of palettes, BRIGHT or FLASH. finishFrame then lays the sprite
 * layer over the result and hands the picture on at a frame end. The plain view shares the byte
 * drawing but goes through neither drawFrame nor finishFrame. The views write to the same bitmap,
 * so a new drawing replaces the last one.
 */
#include "emulation/spectrum/SpectrumRender.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "emulation/spectrum/SpectrumModel.h"
#include "emulation/spectrum/UlaPlus.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {

constexpr int kBorderCellPixels = 16;  // one cell: 8 Spectrum pixels, 4 T-states
// 640 / 16 = 40 cells, the same width as a screen line's 4 border cells, 32 columns and 4 border
// cells.
constexpr int kLineBorderCells = kSpectrumBitmapWidth / kBorderCellPixels;
constexpr int kSideBorderCells = 4;
constexpr int kScreenColumns = 32;
// As a mask it turns a channel of 0xFF into 0xCC and leaves 0x00 alone, so black stays black.
constexpr uint32_t kDimmed = 0xCCCCCC;
constexpr uint32_t kAttributeBase = 0x5800;

using InkPaper = SpectrumScreenRenderer::InkPaper;
using AttributeColours = SpectrumScreenRenderer::AttributeColours;

// The Spectrum's own colours of every attribute: BRIGHT clear dims both,
// FLASH swaps them while flashOn.
AttributeColours spectrumAttributeColours(bool flashOn) {
  AttributeColours t{};
  for (uint32_t a = 0; a < 256; ++a) {
    // Both lookups stay in the bright half, 0..7. Attribute 0x38 gives ink 0 and paper 7, which
    // the mask below dims to 0xCCCCCC; 0xB8 is the same pair, swapped while flashOn.
    uint32_t ink = SpectrumColours[a & 7];
    uint32_t paper = SpectrumColours[(a >> 3) & 7];
    if (!(a & 0x40)) {
      ink &= kDimmed;
      paper &= kDimmed;
    }
    if ((a & 0x80) && flashOn) std::swap(ink, paper);
    t[a] = {ink, paper};
  }
  return t;
}

// Eight Spectrum pixels of one screen byte, bit 7 first, each two bitmap
// pixels wide; gives the pixel after them.
uint32_t* drawByte(uint32_t* p, uint8_t bits, const InkPaper& c) {
  for (int bit = 7; bit >= 0; --bit) {
    const uint32_t colour = (bits >> bit) & 1 ? c.Ink : c.Paper;
    p[0] = colour;
    p[1] = colour;
    p += 2;
  }
  return p;
}

// Each display line is drawn once and doubled into the row below.
void doubleRow(PixelBuffer& bitmap, int row) {
  // row + 1 must exist: callers pass even rows, at most 510 of the 512.
  std::memcpy(bitmap.row(row + 1), bitmap.row(row),
              static_cast<std::size_t>(bitmap.width) * sizeof(uint32_t));
}

}  // namespace

SpectrumScreenRenderer::SpectrumScreenRenderer()
    : bitmap_(kSpectrumBitmapWidth, kSpectrumBitmapHeight) {}

// Reads both buffers strictly in sequence, so their order must be the order of drawing, top left
// to bottom right. A frame takes 64 x 40 + 192 x 8 = 4096 border cells and 192 x 16 = 3072 groups.
void SpectrumScreenRenderer::drawFrame(const SpectrumBorderCells& BorderBuffer,
                                       const SpectrumScreenGroups& ScreenFetchBuffer,
                                       const std::array<uint32_t, 8>& border,
                                       const AttributeColours& cells) {
  const uint8_t* cell = BorderBuffer.data();
  // Runs on across lines without a reset, since the groups of one line follow directly on those of
  // the line above.
  uint32_t column = 0;  // character cells drawn so far, two per fetched group
  for (int d = 0; d < kSpectrumPictureLines; ++d) {
    uint32_t* p = bitmap_.row(2 * d);
    // Moves both cell and p on, so border and screen parts join up without computing positions.
    // The & 7 keeps any cell value inside the eight border colours.
    const auto borderCells = [&](int count) {
      for (int i = 0; i < count; ++i, p += kBorderCellPixels)
        std::fill_n(p, kBorderCellPixels, border[*cell++ & 7]);
    };
    if (d < kSpectrumBorderLines || d >= kSpectrumPictureLines - kSpectrumBorderLines) {
      borderCells(kLineBorderCells);
    } else {
      borderCells(kSideBorderCells);
      for (int c = 0; c < kScreenColumns; ++c, ++column) {
        // A group holds two pairs of bitmap byte and attribute. Column 5 takes group 2 with half =
        // 2, so its pixels come from g[2] and its colours from g[3].
        const ScreenFetchGroup& g = ScreenFetchBuffer[column >> 1];
        const uint32_t half = (column & 1) * 2;
        p = drawByte(p, g[half], cells[g[half + 1]]);
      }
      borderCells(kSideBorderCells);
    }
    doubleRow(bitmap_, 2 * d);
  }
}

void SpectrumScreenRenderer::UpdateEmulatorScreen_SpectrumNormal(
    const SpectrumBorderCells& BorderBuffer, const SpectrumScreenGroups& ScreenFetchBuffer,
    uint32_t FrameCount, bool bNewFrame) {
  std::array<uint32_t, 8> border{};
  // The border has no BRIGHT, so it takes the dimmed half of the table.
  for (uint32_t k = 0; k < 8; ++k) border[k] = SpectrumColours[8 + k];
  drawFrame(BorderBuffer, ScreenFetchBuffer, border,
            spectrumAttributeColours(FrameCount % 32 >= 16));
  finishFrame(bNewFrame);
}

void SpectrumScreenRenderer::UpdateEmulatorScreen_SpectrumULAPlus(
    const SpectrumBorderCells& BorderBuffer, const SpectrumScreenGroups& ScreenFetchBuffer,
    const UlaPlus& ulaPlus, bool bNewFrame) {
  // Entries go into the bitmap unchanged, so they must already be 0x00RRGGBB pixels.
  const auto& palette = ulaPlus.UlaPlusPalette;
  std::array<uint32_t, 8> border{};
  for (uint32_t k = 0; k < 8; ++k) border[k] = palette[8 + k];
  AttributeColours cells{};
  for (uint32_t a = 0; a < 256; ++a) {
    // Moves the top two bits down to a palette start of 0, 16, 32 or 48. Attribute 0xD1 gives
    // group 0x30, ink entry 0x31 and paper entry 0x3A.
    const uint32_t group = (a & 0xC0) >> 2;
    cells[a] = {palette[group | (a & 7)], palette[group | 8 | ((a >> 3) & 7)]};
  }
  drawFrame(BorderBuffer, ScreenFetchBuffer, border, cells);
  finishFrame(bNewFrame);
}

void SpectrumScreenRenderer::UpdateEmulatorScreen(const SpectrumModel& model, int listIndex,
                                                  uint32_t FrameCount, bool bNewFrame) {
  const SpectrumCapture& c = model.Capture;
  if (IsModelULAPlus(listIndex) && model.Ports.Ula.UlaPlusMode)
    UpdateEmulatorScreen_SpectrumULAPlus(c.BorderBuffer, c.ScreenFetchBuffer, model.Ports.Ula,
                                         bNewFrame);
  else
    UpdateEmulatorScreen_SpectrumNormal(c.BorderBuffer, c.ScreenFetchBuffer, FrameCount, bNewFrame);
}

void SpectrumScreenRenderer::UpdateSpectrumScreenPrimitive(const MemoryImage& memory,
                                                           uint32_t FrameCount) {
  // The bitmap may still hold a live picture, whose border would otherwise remain around the
  // screen.
  std::fill(bitmap_.pixels.begin(), bitmap_.pixels.end(), 0u);
  const AttributeColours cells = spectrumAttributeColours(FrameCount % 50 >= 25);
  const TMemCell* mem = memory.MemCells.get();
  const uint32_t offset = memory.ScreenBankOffset;
  for (uint32_t y = 0; y < kScreenLines; ++y) {
    const int row = kSpectrumPaperTop + 2 * static_cast<int>(y);
    uint32_t* p = bitmap_.row(row) + kSpectrumPaperLeft;
    const uint32_t bits = DisplayLineAddress[y] + offset;
    const uint32_t attrs = kAttributeBase + kScreenColumns * (y / 8) + offset;
    for (uint32_t c = 0; c < kScreenColumns; ++c)
      p = drawByte(p, mem[bits + c].Value, cells[mem[attrs + c].Value]);
    doubleRow(bitmap_, row);
  }
}

void SpectrumScreenRenderer::drawNextOverlay() {
  // An unset or short layer leaves the picture as it is. With 256 colours present, any index byte
  // is in range below.
  if (NextOverlay.size() < kNextOverlayBytes || NextOverlayColours.size() < 256) return;
  for (int r = 0; r < kSpectrumPictureLines; ++r) {
    const uint8_t* from = NextOverlay.data() + kNextOverlayRowBytes * static_cast<std::size_t>(r);
    uint32_t* p = bitmap_.row(2 * r);
    // The row below already holds the doubled picture, so it needs copying again only if a sprite
    // pixel changed this one.
    bool drawn = false;
    for (int c = 0; c < kSpectrumPictureColumns; ++c) {
      const uint8_t b = from[c];
      if (b == kNextOverlayTransparent) continue;
      p[2 * c] = p[2 * c + 1] = NextOverlayColours[b];
      drawn = true;
    }
    if (drawn) doubleRow(bitmap_, 2 * r);
  }
}

void SpectrumScreenRenderer::finishFrame(bool bNewFrame) {
  // The overlay must come before the hand-off, or the receiver would get a picture without
  // sprites.
  drawNextOverlay();
  // Calling an empty std::function throws, hence the test. The receiver gets a reference to the
  // bitmap that the next drawing overwrites.
  if (bNewFrame && FrameHandOff) FrameHandOff(bitmap_);
}

}  // namespace tarn
