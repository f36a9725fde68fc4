#pragma once
// The Nubrin's video processor: a display-list engine that turns runs of
// text pixels into a pixel FIFO one step per machine cycle, and a scan-out
// that takes one pixel per cycle of the visible part of each line into an
// 800 x 600 screen. A frame is 628 lines of 1,056 cycles. The font RAM and
// the palette live inside the processor and are loaded through ports.
#include <array>
#include <cstdint>
#include <memory>

#include "emulation/core/PixelBuffer.h"

namespace tarn {

struct TMemCell;

inline constexpr int kNubrinScreenWidth = 800;
inline constexpr int kNubrinScreenHeight = 600;
inline constexpr int32_t kNubrinLineCycles = 1056;
inline constexpr uint32_t kNubrinFrameLines = 628;
inline constexpr uint32_t kNubrinRestartLine = 623;
inline constexpr int32_t kNubrinFIFOSize = 1024;
inline constexpr int32_t kNubrinFIFOFull = 1023;
// The machine's own RAM: the video reads nothing outside it.
inline constexpr uint32_t kNubrinRAMMask = 0xFFFFF;

enum NubrinVideoStateCode : uint8_t {
  kVideoStart = 0,
  kVideoCommand = 1,
  kVideoCharAddr0 = 2,
  kVideoCharAddr1 = 3,
  kVideoCharAddr2 = 4,
  kVideoAttrAddr0 = 5,
  kVideoAttrAddr1 = 6,
  kVideoAttrAddr2 = 7,
  kVideoFormat = 8,
  kVideoLength0 = 9,
  kVideoLength1 = 10,
  kVideoFirstCode = 11,
  kVideoFirstAttr = 12,
  kVideoPixels = 13,
  kVideoEndOfList = 14,
  kVideoIdle = 15,
};

class NubrinVideo {
 public:
  explicit NubrinVideo(const TMemCell* cells) : cells_(cells) {}

  // Renders the line in progress; true when it completed a frame (the
  // window then shows the screen).
  bool Nubrin_RenderLine();
  // The video reset (every machine reset and OUT to port 0xFB).
  void Nubrin_CreateScreen();
  void Nubrin_FreeScreen() {
    NubrinScreen.reset();
    bNubrinScreenCreated = false;
  }
  static uint32_t Nubrin_ExpandColour(uint16_t colour);

  // Port decode of the processor's ports (low 8 bits of the port).
  void portOut(uint8_t port, uint8_t v);
  uint8_t portIn(uint8_t port);

  std::unique_ptr<PixelBuffer> NubrinScreen;
  bool bNubrinScreenCreated = false;
  int32_t NubrinLineCycles = 0;
  uint32_t NubrinLine = 0;
  uint32_t NubrinLatchedLine = 0;
  uint8_t NubrinFrameCounter = 0;
  uint32_t NubrinDisplayListBase = 0;
  uint32_t NubrinDisplayListPointer = 0;
  uint8_t NubrinVideoState = kVideoStart;
  std::array<uint8_t, 8192> NubrinFontRAM{};
  uint32_t NubrinFontAddress = 0;
  std::array<uint32_t, 1024> NubrinPalette{};
  uint32_t NubrinPaletteAddress = 0;
  uint16_t NubrinPaletteLatch = 0;

 private:
  void engineStep();
  void pixelStep();
  // End of the list and idle: black pixels until the list restarts.
  void idleStep() {
    NubrinDisplayListPointer = NubrinDisplayListBase;
    if (fifoCount_ < kNubrinFIFOFull) {
      fifo_[fifoWrite_] = 0;
      fifoWrite_ = (fifoWrite_ + 1) & (kNubrinFIFOSize - 1);
      ++fifoCount_;
    }
  }
  uint8_t listByte();
  uint8_t dataByte(uint32_t address) const;
  void loadCharacter();

  const TMemCell* cells_;

  std::array<uint32_t, kNubrinFIFOSize> fifo_{};
  int32_t fifoCount_ = 0;
  uint32_t fifoRead_ = 0;
  uint32_t fifoWrite_ = 0;

  // Run registers.
  bool separate_ = false;
  uint32_t fontRowOffset_ = 0;
  uint32_t step_ = 1;
  uint32_t scale_ = 1;
  uint32_t skip_ = 0;
  uint32_t charAddress_ = 0;
  uint32_t attrAddress_ = 0;
  uint32_t length_ = 0;
  uint8_t code_ = 0;
  uint8_t attribute_ = 0;
  uint8_t pattern_ = 0;
  uint8_t bitCount_ = 0;
  uint8_t repeat_ = 0;
  uint8_t foreground_ = 0;
  uint8_t background_ = 0;
  bool codePending_ = false;
  bool attrPending_ = false;
};

}  // namespace tarn
