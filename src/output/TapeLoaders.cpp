// Copying and patching the four loader images.
#include "output/TapeLoaders.h"

#include <algorithm>

#include "output/LoaderImages.h"

namespace tarn {

TapeLoaderImage LoaderImage(TapeLoaderUnit Unit) {
  const std::span<const uint8_t> dump = TapeLoaderDump(static_cast<int>(Unit));
  TapeLoaderImage image;
  // The two length words at 5CC0h, the image from 5CD0h.
  constexpr std::size_t kImageAt = 0x10;
  if (dump.size() < kImageAt) return image;
  const uint32_t code = dump[0] | (dump[1] << 8);
  const uint32_t length = dump[2] | (dump[3] << 8);
  if (length < code || kImageAt + length > dump.size()) return image;
  image.Image = dump.subspan(kImageAt, length);
  image.CodeLength = code;
  return image;
}

namespace {

uint8_t leaderColour(uint32_t options) {
  return options & 7;
}
uint8_t leaderMask(uint32_t options) {
  return (((options >> 4) ^ options) & 7) | 0xF8;
}
uint8_t loadingColour(uint32_t options) {
  return (options >> 8) & 7;
}
uint8_t loadingMask(uint32_t options) {
  return (((options >> 12) ^ (options >> 8)) & 7) | 0xF8;
}
uint8_t lineXor(uint32_t options) {
  return (options >> 16) & 7;
}
uint8_t lineIncrement(uint32_t options) {
  return (options >> 20) & 7;
}

// A patch offset that points outside the code would be a broken build; the
// image's own test catches it, and here it is skipped, not written wild.
void putByte(std::vector<uint8_t>& loader, uint32_t codeLength, uint32_t at, uint8_t v) {
  if (at < codeLength) loader[at] = v;
}
void putWord(std::vector<uint8_t>& loader, uint32_t codeLength, uint32_t at, uint16_t v) {
  if (at + 1 < codeLength) {
    loader[at] = static_cast<uint8_t>(v);
    loader[at + 1] = static_cast<uint8_t>(v >> 8);
  }
}

uint32_t installLoader48(TapeLoaderUnit unit, uint32_t residentStart, uint8_t N, uint16_t Start,
                         uint32_t Options, std::vector<uint8_t>& Loader, uint32_t Length) {
  const TapeLoaderImage image = LoaderImage(unit);
  Loader.assign(image.Image.begin(), image.Image.end());
  const uint32_t code = image.CodeLength;
  if (Loader.size() < code + 2 * kLoader48PatchCount) {
    Loader.clear();
    return 0;
  }
  auto patchAt = [&](int i) {
    return static_cast<uint32_t>(Loader[code + 2 * i] | (Loader[code + 2 * i + 1] << 8));
  };
  // Code bytes may go from Start up to the bottom of the loader's stack.
  const uint32_t stackBottom = residentStart - kLoaderStackDepth;
  uint32_t limit = Start < stackBottom ? stackBottom - Start : 0;
  limit = std::min({limit, Length, uint32_t{0xFFFF}});

  putByte(Loader, code, patchAt(0), N == 0 ? 1 : N);
  putWord(Loader, code, patchAt(1), Start);
  putByte(Loader, code, patchAt(2), leaderColour(Options));
  putByte(Loader, code, patchAt(3), leaderMask(Options));
  putByte(Loader, code, patchAt(4), loadingColour(Options));
  putByte(Loader, code, patchAt(5), loadingMask(Options));
  putByte(Loader, code, patchAt(6), lineXor(Options));
  putByte(Loader, code, patchAt(7), lineIncrement(Options));
  putWord(Loader, code, patchAt(8), static_cast<uint16_t>(limit));
  return code;
}

}  // namespace

uint32_t InstallLoader48DI(uint8_t N, uint16_t Start, uint32_t Options,
                           std::vector<uint8_t>& Loader, uint32_t Length) {
  return installLoader48(TapeLoaderUnit::LoaderUnitDI, kLoaderDIResident, N, Start, Options, Loader,
                         Length);
}

uint32_t InstallLoader48EI(uint8_t N, uint16_t Start, uint32_t Options,
                           std::vector<uint8_t>& Loader, uint32_t Length) {
  return installLoader48(TapeLoaderUnit::LoaderUnitEI, kLoaderEIResident, N, Start, Options, Loader,
                         Length);
}

uint32_t InstallLoader128(bool EIVariant, uint32_t Options, uint16_t P,
                          std::vector<uint8_t>& Loader) {
  const TapeLoaderImage image =
      LoaderImage(EIVariant ? TapeLoaderUnit::LoaderUnit2EI : TapeLoaderUnit::LoaderUnit2DI);
  Loader.assign(image.Image.begin(), image.Image.end());
  const uint32_t code = image.CodeLength;
  if (Loader.size() < code + kLoader128PatchCount + 1) {
    Loader.clear();
    return 0;
  }
  const uint8_t values[kLoader128PatchCount] = {leaderColour(Options),  leaderMask(Options),
                                                loadingColour(Options), loadingMask(Options),
                                                lineXor(Options),       lineIncrement(Options)};
  for (int i = 0; i < kLoader128PatchCount; ++i) putByte(Loader, code, Loader[code + i], values[i]);
  // The image runs in the page at 7F00h as assembled; the page is always
  // 256-aligned, so every address inside the part moves by the same amount.
  const uint16_t delta = static_cast<uint16_t>((P & 0xFF00) + 0x100 - 0x8000);
  for (uint32_t i = code + kLoader128PatchCount; i < Loader.size() && Loader[i] != 0; ++i) {
    const uint32_t at = Loader[i];
    if (at + 1 >= code) continue;
    const uint16_t w = static_cast<uint16_t>((Loader[at] | (Loader[at + 1] << 8)) + delta);
    Loader[at] = static_cast<uint8_t>(w);
    Loader[at + 1] = static_cast<uint8_t>(w >> 8);
  }
  return code;
}

}  // namespace tarn
