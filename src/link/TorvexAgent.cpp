// The agent download (relocation, the boot stream and its pacing) and
// sending the assembled code blocks.
#include <cstdio>

#include "link/AgentImages.h"
#include "link/TorvexLink.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {

// Reads a 16-bit word, low byte first. Past the end it gives 0, so a template cut short yields
// zeros for the size checks to judge instead of a read out of bounds.
uint32_t word(std::span<const uint8_t> t, std::size_t at) {
  return at + 1 < t.size() ? t[at] | t[at + 1] << 8 : 0;
}

constexpr std::size_t kChunk = 250;

}  // namespace

// The template starts with five words, followed at offset 10 by n bytes of image. listOffset
// counts from the start of the template, textOffset from the start of the image. On failure the
// result is false and out stays empty.
bool Torvex_RelocateAgent(uint32_t address, std::vector<uint8_t>& out,
                          std::span<const uint8_t> agentTemplate) {
  out.clear();
  const uint32_t org = word(agentTemplate, 0);
  const uint32_t n = word(agentTemplate, 2);
  const uint32_t end = word(agentTemplate, 4);
  const uint32_t listOffset = word(agentTemplate, 6);
  const uint32_t textOffset = word(agentTemplate, 8);
  // The image and its workspace must fit below the end of the 64 KB.
  if (address + std::max(n, end) > 0x10000 || 10 + n > agentTemplate.size() || textOffset + 13 > n)
    return false;
  std::vector<uint8_t> work(0x10000 + 2);
  std::copy(agentTemplate.begin() + 10, agentTemplate.begin() + 10 + n, work.begin() + address);
  // Two fields of four hex digits are patched into the image, the load address at textOffset and
  // the end address 9 bytes on, hence the 13 bytes required above. With load address 9000h and end
  // 400h they read "9000" and "9400".
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", address & 0xFFFF);
  std::copy(digits, digits + 4, work.begin() + address + textOffset);
  std::snprintf(digits, sizeof digits, "%04X", (address + end) & 0xFFFF);
  std::copy(digits, digits + 4, work.begin() + address + textOffset + 9);
  uint32_t p = address;
  for (std::size_t i = listOffset; i < agentTemplate.size() && agentTemplate[i] != 0; ++i) {
    // Each list byte is the distance from the previous adjusted word, the first one from the image
    // start; a zero ends the list.
    p += agentTemplate[i];
    if (p + 1 >= address + n) return false;
    // With org 8000h and address 9000h, a word 8123h becomes 9123h. Storing two bytes drops any
    // carry, so moving to a lower address works too.
    const uint32_t value = (work[p] | work[p + 1] << 8) - org + address;
    work[p] = static_cast<uint8_t>(value);
    work[p + 1] = static_cast<uint8_t>(value >> 8);
  }
  out.assign(work.begin() + address, work.begin() + address + n);
  return true;
}

// One agent serves every load address: the same template is used above
// C000h as below it.
bool TorvexLink::Torvex_BuildAgent(uint32_t address, std::vector<uint8_t>& out) {
  return Torvex_RelocateAgent(address, out, AgentTemplate());
}

void TorvexLink::Torvex_SendBootImage(uint32_t address) {
  std::vector<uint8_t> image;
  if (!Torvex_BuildAgent(address & 0xFFFF, image)) {
    char text[80];
    std::snprintf(text, sizeof text, "Agent cannot load at %04X: it would pass FFFF",
                  address & 0xFFFF);
    Torvex_WriteLn(text);
    return;
  }
  std::array<bool, 256> present{};
  for (uint8_t b : image) present[b] = true;
  // Searches for the lowest byte value the image lacks: with 00h, 01h and 03h present it stops at
  // 02h. The code is announced before the image and repeated after it as the end mark.
  int endCode = 0;
  while (endCode < 256 && present[endCode]) ++endCode;
  BootBuf.clear();
  BootBuf.reserve(image.size() + 4);
  BootBuf.push_back(kEscape);
  BootBuf.push_back(0xFF);
  BootBuf.push_back(static_cast<uint8_t>(endCode));
  BootBuf.insert(BootBuf.end(), image.begin(), image.end());
  BootBuf.push_back(static_cast<uint8_t>(endCode));
  BootPos = 0;
  BootRemaining = static_cast<uint32_t>(BootBuf.size());
  // Route 0 takes the stream in one call, while the serial port gets it in chunks paced by the
  // boot timer.
  switch (env_.routing()) {
    case 0:
      env_.toEmulatedUart(BootBuf.data(), BootBuf.size());
      break;
    case 1:
      if (env_.serialOpen()) Torvex_BootSendChunk();
      break;
    default:
      break;
  }
}

void TorvexLink::Torvex_BootSendChunk() {
  if (env_.serialOpen()) {
    const uint32_t n = std::min<uint32_t>(BootRemaining, kChunk);
    env_.serialWrite(BootBuf.data() + BootPos, n);
    BootPos += n;
    BootRemaining -= n;
  } else {
    // With the port closed the rest is dropped. The timer is still started, so the next tick finds
    // nothing left and ends the download.
    BootRemaining = 0;
  }
  bootTimerEnabled_ = true;
  bootTimerMs_ = 0;
}

// A stream of 600 bytes goes out as 250, 250 and 100: the first chunk at the start, the others on
// two ticks that return true. The third tick repeats the last request frame and returns false.
bool TorvexLink::Torvex_BootTick() {
  if (BootRemaining == 0) {
    // Before any request there is no frame to repeat.
    if (ResendLength > 0) Torvex_SendFrame(ResendBuf.data(), ResendLength);
    return false;
  }
  Torvex_BootSendChunk();
  return true;
}

void TorvexLink::Torvex_ClearBlocks() {
  for (Block& block : Blocks) {
    // Length 0 marks a free slot and ends the list when sending; Entry -1 means the block has no
    // entry point.
    block.Length = 0;
    block.Entry = -1;
  }
}

// Fills the first free slot, which keeps the used ones together at the front. With no slot free
// the block is not stored.
void TorvexLink::Torvex_AddBlock(uint32_t Address, uint32_t Length, uint32_t Entry) {
  for (Block& block : Blocks) {
    if (block.Length != 0) continue;
    block = {Length, Address, static_cast<int32_t>(Entry), Address};
    return;
  }
}

void TorvexLink::Torvex_SendAssembledCode() {
  SendingBlocks = true;
  Torvex_SetProgress(0, progressMaximum_);
  BlockIndex = 0;
  Torvex_SendNextBlock();
}

// Sends the block at BlockIndex without moving the index on, so it must be advanced before the
// next call.
void TorvexLink::Torvex_SendNextBlock() {
  if (BlockIndex >= Blocks.size() || Blocks[BlockIndex].Length == 0) {
    SendingBlocks = false;
    if (BlockIndex == 0) return;
    progressFull();
    // The last block that has an entry decides: 8000h, none, 9000h calls 9000h.
    int32_t entry = -1;
    for (uint32_t i = 0; i < BlockIndex && i < Blocks.size(); ++i)
      if (Blocks[i].Entry >= 0) entry = Blocks[i].Entry;
    if (entry >= 0) Torvex_RequestCall(static_cast<uint32_t>(entry), 0, 0);
    return;
  }
  const Block& block = Blocks[BlockIndex];
  const MemoryImage* image = env_.assembledImage();
  // Zeros go out when there is no assembled image. Otherwise each address is mapped to its cell
  // separately, so a block need not lie in one run of cells.
  XferData.assign(block.Length, 0);
  if (image != nullptr)
    for (uint32_t i = 0; i < block.Length; ++i)
      XferData[i] = image->MemCells[image->MapAddressToCell(block.Address + i)].Value;
  XferStart = XferPos = block.Address;
  XferLength = block.Length;
  Torvex_WriteNextChunk();
}

}  // namespace tarn
