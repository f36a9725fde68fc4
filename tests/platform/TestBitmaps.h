#pragma once
// Windows bitmaps written byte by byte, so that the picture tests do not
// trust the reader they test to make their input.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tarn::testing {

struct BitmapColour {
  uint8_t Red, Green, Blue;
};

// A bitmap of Width x Height at Bits (4, 8 or 24) per pixel. pixel(x, y)
// gives the palette index (4 and 8 bits) or 0xRRGGBB (24 bits) of the pixel
// in column x of row y, row 0 at the top.
template <class F>
std::vector<uint8_t> makeBitmap(int Width, int Height, int Bits,
                                const std::vector<BitmapColour>& Palette, F pixel) {
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const uint32_t colours = Bits <= 8 ? static_cast<uint32_t>(Palette.size()) : 0;
  const uint32_t rowBytes = ((static_cast<uint32_t>(Width) * Bits + 31) / 32) * 4;
  const uint32_t pixelsAt = 14 + 40 + 4 * colours;
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(Height);
  out.push_back('B');
  out.push_back('M');
  u32(pixelsAt + imageSize);
  u32(0);
  u32(pixelsAt);
  u32(40);
  u32(static_cast<uint32_t>(Width));
  u32(static_cast<uint32_t>(Height));  // positive: rows stored bottom up
  u16(1);
  u16(static_cast<uint32_t>(Bits));
  u32(0);  // no compression
  u32(imageSize);
  u32(2835);
  u32(2835);
  u32(colours);
  u32(0);
  for (uint32_t i = 0; i < colours; ++i) {
    out.push_back(Palette[i].Blue);
    out.push_back(Palette[i].Green);
    out.push_back(Palette[i].Red);
    out.push_back(0);
  }
  for (int y = Height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < Width; ++x) {
      const uint32_t p = static_cast<uint32_t>(pixel(x, y));
      if (Bits == 8) {
        row[static_cast<std::size_t>(x)] = static_cast<uint8_t>(p);
      } else if (Bits == 4) {
        row[static_cast<std::size_t>(x / 2)] |= static_cast<uint8_t>((p & 15) << (x % 2 ? 0 : 4));
      } else {
        row[static_cast<std::size_t>(3 * x)] = static_cast<uint8_t>(p);
        row[static_cast<std::size_t>(3 * x + 1)] = static_cast<uint8_t>(p >> 8);
        row[static_cast<std::size_t>(3 * x + 2)] = static_cast<uint8_t>(p >> 16);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace tarn::testing
