// GIF recording cost per frame of a 640 x 512 Spectrum picture: taking the
// frame into the recording and writing the file at the end, next to writing
// the same picture as a PNG file (Qt's encoder) measured in the same run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/GifWriter.h"
#include "platform/Picture.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::vector<uint32_t> picture(int k) {
  std::vector<uint32_t> p(640 * 512, 0x0000CC);
  for (int y = 64; y < 448; ++y)
    for (int x = 64; x < 576; ++x)
      p[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] =
          ((x / 16 + y / 16 + k) & 1) ? 0xFFFFFF : 0xCC0000;
  return p;
}

}  // namespace

int main() {
  const int frames = 200;
  const std::string dir = std::filesystem::temp_directory_path().string();
  std::vector<std::vector<uint32_t>> pictures;
  for (int k = 0; k < 8; ++k) pictures.push_back(picture(k));

  tarn::platform::GifWriter gif;
  auto start = Clock::now();
  for (int i = 0; i < frames; ++i) gif.addFrame(640, 512, pictures[i % 8], 4, i == 0);
  const double add = seconds(start);
  std::string error;
  start = Clock::now();
  if (!gif.save(dir + "/tarn-gif-bench.gif", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double save = seconds(start);

  const int pngs = 20;
  start = Clock::now();
  for (int i = 0; i < pngs; ++i)
    if (!tarn::platform::savePicture(dir + "/tarn-gif-bench.png", 640, 512, pictures[i % 8],
                                     error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  const double png = seconds(start) / pngs;
  const double perFrame = (add + save) / frames;
  std::printf("GIF frame taken: %.3f ms, written: %.3f ms, together %.3f ms\n", 1000 * add / frames,
              1000 * save / frames, 1000 * perFrame);
  std::printf("PNG of the same picture: %.3f ms; GIF per frame / PNG = %.2f\n", 1000 * png,
              perFrame / png);
  std::filesystem::remove(dir + "/tarn-gif-bench.gif");
  std::filesystem::remove(dir + "/tarn-gif-bench.png");
  return 0;
}
