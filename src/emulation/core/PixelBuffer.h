#pragma once
// A plain 32-bit pixel image, row after row, each pixel 0xAARRGGBB. The
// emulators draw into it; the window shows it as it is (Qt's RGB32 layout),
// so nothing here needs a toolkit.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn {

struct PixelBuffer {
  PixelBuffer() = default;
  PixelBuffer(int w, int h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  uint32_t pixel(int x, int y) const { return pixels[index(x, y)]; }
  void setPixel(int x, int y, uint32_t colour) { pixels[index(x, y)] = colour; }
  uint32_t* row(int y) { return pixels.data() + index(0, y); }
  const uint32_t* row(int y) const { return pixels.data() + index(0, y); }

  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

 private:
  size_t index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
};

}  // namespace tarn
