#pragma once
// An animated GIF built frame by frame in memory and written in one go. Each
// frame keeps its own colour table: the exact colours when it has at most
// 256 of them (every emulated screen has far fewer), otherwise a fixed
// 3-3-2 colour cube. Frames are held as one palette index per pixel, so a
// long recording costs a quarter of its true-colour size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarn::platform {

class GifWriter {
 public:
  // Adds a Width x Height frame of Pixels (0x00RRGGBB, rows from the top;
  // the top byte is ignored) shown for DelayHundredths of a second. With
  // bLoopForever the file gets the looping extension with count 0 ahead of
  // this frame. A frame without width or height is kept as nothing.
  void addFrame(int Width, int Height, std::span<const uint32_t> Pixels, int DelayHundredths,
                bool bLoopForever);
  void clear() { frames_.clear(); }
  std::size_t frameCount() const { return frames_.size(); }

  // Writes every frame to path (through a new file that replaces the old one
  // only when complete). False, with the reason in error, when the path is
  // empty, the encoder fails or the file cannot be written.
  bool save(const std::string& path, std::string& error) const;

 private:
  struct Frame {
    int Width = 0;
    int Height = 0;
    int Delay = 0;
    bool bLoop = false;
    std::vector<uint32_t> Palette;  // 2, 4, ... 256 entries
    std::vector<uint8_t> Indices;   // Width x Height
  };
  std::vector<Frame> frames_;
};

}  // namespace tarn::platform
