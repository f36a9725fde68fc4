#include "emulation/homebrew/NubrinVideo.h"

#include "memory/MemoryImage.h"

namespace tarn {

// Repeats each 3-bit level down its byte so that the full range is reached: 0 gives 0x00, 5 (101)
// gives 10110110 or 0xB6, and 7 gives 0xFF. Red is bits 8 to 6, green 5 to 3 and blue 2 to 0;
// higher bits are masked off.
uint32_t NubrinVideo::Nubrin_ExpandColour(uint16_t colour) {
  const auto expand = [](uint32_t c) { return (c << 5) | (c << 2) | (c >> 1); };
  const uint32_t r = expand((colour >> 6) & 7);
  const uint32_t g = expand((colour >> 3) & 7);
  const uint32_t b = expand(colour & 7);
  return r << 16 | g << 8 | b;
}

// Leaves the engine idle, feeding black, until the line count reaches kNubrinRestartLine. The list
// base, font RAM and palette keep their contents, and a screen that already exists is kept rather
// than allocated again.
void NubrinVideo::Nubrin_CreateScreen() {
  NubrinLine = 0;
  NubrinLatchedLine = 0;
  NubrinFontAddress = 0;
  NubrinPaletteAddress = 0;
  NubrinVideoState = kVideoIdle;
  NubrinDisplayListPointer = NubrinDisplayListBase;
  NubrinFrameCounter = 0;
  if (!bNubrinScreenCreated) {
    NubrinScreen = std::make_unique<PixelBuffer>(kNubrinScreenWidth, kNubrinScreenHeight, 0);
    bNubrinScreenCreated = true;
  }
}

void NubrinVideo::portOut(uint8_t port, uint8_t v) {
  switch (port) {
    // The three base bytes may be written in any order. The engine copies the base to its pointer
    // only at a list start, while idle and at reset, so a write here does not move a list being
    // read.
    case 0xF8:
      NubrinDisplayListBase = (NubrinDisplayListBase & 0xFFFF00) | v;
      break;
    case 0xF9:
      NubrinDisplayListBase = (NubrinDisplayListBase & 0xFF00FF) | uint32_t{v} << 8;
      break;
    case 0xFA:
      NubrinDisplayListBase = (NubrinDisplayListBase & 0x00FFFF) | uint32_t{v} << 16;
      break;
    case 0xFB:
      Nubrin_CreateScreen();
      break;
    case 0xE0:
      NubrinFontAddress = (NubrinFontAddress & 0x1F00) | v;
      break;
    case 0xE1:
      NubrinFontAddress = (NubrinFontAddress & 0x00FF) | (uint32_t{v} & 0x1F) << 8;
      break;
    case 0xE2:
      NubrinFontRAM[NubrinFontAddress & 0x1FFF] = v;
      // The address steps on after each byte, so a whole font can be sent in one run; after 0x1FFF
      // it returns to 0.
      NubrinFontAddress = (NubrinFontAddress + 1) & 0x1FFF;
      break;
    case 0xE3:
      // The palette address counts bytes, two to an entry. Writing either part of the entry number
      // clears bit 0, so the next data byte is taken as a low byte.
      NubrinPaletteAddress = (NubrinPaletteAddress & 0x600) | uint32_t{v} << 1;
      break;
    case 0xE4:
      NubrinPaletteAddress = (NubrinPaletteAddress & 0x1FE) | (uint32_t{v} & 3) << 9;
      break;
    case 0xE5:
      // The low byte only fills the latch; the entry changes when the high byte arrives. 0xC7 then
      // 0x01 make 0x1C7: red 7, green 0, blue 7, stored as 0xFF00FF.
      if ((NubrinPaletteAddress & 1) == 0) {
        NubrinPaletteLatch = v;
      } else {
        NubrinPaletteLatch = static_cast<uint16_t>(NubrinPaletteLatch | v << 8);
        NubrinPalette[(NubrinPaletteAddress >> 1) & 0x3FF] =
            Nubrin_ExpandColour(NubrinPaletteLatch);
      }
      NubrinPaletteAddress = (NubrinPaletteAddress + 1) & 0x7FF;
      break;
    default:
      break;
  }
}

uint8_t NubrinVideo::portIn(uint8_t port) {
  switch (port) {
    case 0xF8:
      return static_cast<uint8_t>(NubrinDisplayListBase);
    case 0xF9:
      return static_cast<uint8_t>(NubrinDisplayListBase >> 8);
    case 0xFA:
      return static_cast<uint8_t>(NubrinDisplayListBase >> 16);
    case 0xFC:
      // Reading the low byte freezes the line number for the high byte at 0xFD, so read 0xFC
      // first. Both halves then belong to one line even if the count moves from 255 to 256 between
      // the reads.
      NubrinLatchedLine = NubrinLine;
      return static_cast<uint8_t>(NubrinLatchedLine);
    case 0xFD:
      return static_cast<uint8_t>(NubrinLatchedLine >> 8);
    case 0xFE:
      return NubrinFrameCounter;
    default:
      return 0;
  }
}

// The display list may point anywhere in 24 bits; what lies outside the
// machine's RAM is read as the RAM it wraps onto.
uint8_t NubrinVideo::listByte() {
  const uint8_t v = cells_[NubrinDisplayListPointer & kNubrinRAMMask].Value;
  NubrinDisplayListPointer = (NubrinDisplayListPointer + 1) & 0x7FFFFF;
  return v;
}

uint8_t NubrinVideo::dataByte(uint32_t address) const {
  return cells_[address & 0x7FFFF].Value;
}

void NubrinVideo::loadCharacter() {
  // The font holds one 256-byte row of all characters after another. Row 5 and code 0x41 read 5 *
  // 256 + 0x41 = 0x541.
  pattern_ = NubrinFontRAM[(fontRowOffset_ + code_) & 0x1FFF];
  background_ = attribute_ & 15;
  foreground_ = attribute_ >> 4;
}

// Reads at most one byte a step. A run therefore spends 9 steps before its first pixel step, or 12
// with a separate attribute address, while the scan-out goes on draining the FIFO.
void NubrinVideo::engineStep() {
  switch (NubrinVideoState) {
    case kVideoStart:
      fifoCount_ = 0;
      fifoRead_ = fifoWrite_ = 0;
      NubrinDisplayListPointer = NubrinDisplayListBase;
      NubrinVideoState = kVideoCommand;
      break;
    case kVideoCommand: {
      const uint8_t c = listByte();
      const uint8_t kind = c >> 6;
      // Only kind 0 sets the font row and the attribute layout: 0x25 means separate attributes and
      // row 5. Kinds 1 and 2 keep both from the run before. Of kind 3, 0xC0 ends the list and
      // other values use up a step and are passed over.
      if (kind == 0) {
        separate_ = (c & 0x20) != 0;
        fontRowOffset_ = (c & 0x1Fu) * 256;
        step_ = 1;
        NubrinVideoState = kVideoFormat;
      } else if (kind != 3) {
        step_ = 1;
        NubrinVideoState = kVideoFormat;
      } else if (c == 0xC0) {
        NubrinVideoState = kVideoEndOfList;
      }
      break;
    }
    case kVideoFormat: {
      const uint8_t f = listByte();
      // 0x43 gives scale 3 (bits 6 and 5 hold 2, plus 1) and skips 3 pixels.
      scale_ = ((f >> 5) & 3u) + 1;
      skip_ = f & 0x1Fu;
      NubrinVideoState = kVideoCharAddr0;
      break;
    }
    case kVideoCharAddr0:
      charAddress_ = listByte();
      NubrinVideoState = kVideoCharAddr1;
      break;
    case kVideoCharAddr1:
      charAddress_ |= uint32_t{listByte()} << 8;
      NubrinVideoState = kVideoCharAddr2;
      break;
    case kVideoCharAddr2:
      charAddress_ |= uint32_t{listByte()} << 16;
      NubrinVideoState = separate_ ? kVideoAttrAddr0 : kVideoLength0;
      break;
    case kVideoAttrAddr0:
      attrAddress_ = listByte();
      NubrinVideoState = kVideoAttrAddr1;
      break;
    case kVideoAttrAddr1:
      attrAddress_ |= uint32_t{listByte()} << 8;
      NubrinVideoState = kVideoAttrAddr2;
      break;
    case kVideoAttrAddr2:
      attrAddress_ |= uint32_t{listByte()} << 16;
      NubrinVideoState = kVideoLength0;
      break;
    case kVideoLength0:
      length_ = listByte();
      NubrinVideoState = kVideoLength1;
      break;
    case kVideoLength1:
      length_ |= uint32_t{listByte()} << 8;
      NubrinVideoState = kVideoFirstCode;
      break;
    case kVideoFirstCode:
      code_ = dataByte(charAddress_);
      charAddress_ += step_;
      bitCount_ = 0;
      NubrinVideoState = kVideoFirstAttr;
      break;
    case kVideoFirstAttr:
      if (separate_) {
        attribute_ = dataByte(attrAddress_);
        attrAddress_ += step_;
      } else {
        attribute_ = dataByte(charAddress_);
        charAddress_ += step_;
      }
      loadCharacter();
      repeat_ = 0;
      // The next character is fetched while this one is drawn. Its two bytes take two steps and a
      // character lasts at least eight, so they are ready in time.
      codePending_ = attrPending_ = true;
      NubrinVideoState = kVideoPixels;
      break;
    case kVideoPixels:
      pixelStep();
      break;
    default:
      idleStep();
      break;
  }
}

void NubrinVideo::pixelStep() {
  // A full FIFO holds everything still, fetches included, so the run resumes exactly where it
  // stopped.
  if (fifoCount_ >= kNubrinFIFOFull) return;
  if (codePending_) {
    code_ = dataByte(charAddress_);
    charAddress_ += step_;
    codePending_ = false;
  } else if (attrPending_) {
    if (separate_) {
      attribute_ = dataByte(attrAddress_);
      attrAddress_ += step_;
    } else {
      attribute_ = dataByte(charAddress_);
      charAddress_ += step_;
    }
    attrPending_ = false;
  }
  const uint32_t colour = NubrinPalette[(pattern_ & 1) ? foreground_ : background_];
  // Each font bit, lowest first, is shown scale_ times, so a character is 8 to 32 pixels wide.
  if (++repeat_ >= scale_) {
    repeat_ = 0;
    pattern_ = static_cast<uint8_t>(pattern_ >> 1);
    if (++bitCount_ >= 8) {
      loadCharacter();
      bitCount_ = 0;
      codePending_ = attrPending_ = true;
    }
  }
  // Skipped pixels cost a step each but do not count towards length_: skip 3 and length 800 take
  // 803 steps for 800 pixels.
  if (skip_ > 0) {
    --skip_;
    return;
  }
  fifo_[fifoWrite_] = colour;
  fifoWrite_ = (fifoWrite_ + 1) & (kNubrinFIFOSize - 1);
  ++fifoCount_;
  if (--length_ == 0) NubrinVideoState = kVideoCommand;
}

bool NubrinVideo::Nubrin_RenderLine() {
  const bool visible = NubrinLine < static_cast<uint32_t>(kNubrinScreenHeight);
  uint32_t* row =
      visible && NubrinScreen ? NubrinScreen->row(static_cast<int>(NubrinLine)) : nullptr;
  for (int32_t s = 0; s < kNubrinLineCycles; ++s) {
    const bool scanning = visible && s < kNubrinScreenWidth;
    if (scanning) {
      // The scan-out does not wait: an empty FIFO shows what was left there.
      if (row) row[s] = fifo_[fifoRead_];
      fifoRead_ = (fifoRead_ + 1) & (kNubrinFIFOSize - 1);
      // The count may fall below zero when the engine lags. It moves together with fifoRead_, so
      // the gap between the write and read positions still equals it modulo the FIFO size.
      --fifoCount_;
    }
    // The two states of nearly every step go straight to their work.
    if (NubrinVideoState == kVideoPixels)
      pixelStep();
    else if (NubrinVideoState >= kVideoEndOfList)
      idleStep();
    else
      engineStep();
    // Outside the visible part nothing leaves the FIFO, so once it is full neither pixelStep nor
    // idleStep could add a pixel in this line.
    if (!scanning && fifoCount_ >= kNubrinFIFOFull) break;
  }
  ++NubrinLine;
  if (NubrinLine == kNubrinRestartLine) {
    NubrinVideoState = kVideoStart;
    ++NubrinFrameCounter;
  }
  if (NubrinLine >= kNubrinFrameLines) {
    NubrinLine = 0;
    return true;
  }
  return false;
}

}  // namespace tarn
