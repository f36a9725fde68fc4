#pragma once
// Pictures read from files (Windows bitmaps, PNG and whatever else the
// platform's image reader knows), for the NEX loading screens. The core sees
// only sizes, pixel bytes and the palette; the reading is the platform's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::platform {

struct PictureColour {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
};

struct Picture {
  int Width = 0;
  int Height = 0;
  // Bits per pixel of the file's own pixel format: 8 for a 256-colour
  // bitmap, 4 for a 16-colour one even though its pixels are handed out as
  // bytes here, 24 or 32 for true-colour pictures.
  int BitsPerPixel = 0;
  // Indexed pictures hold one palette index per pixel; the others three
  // bytes (red, green, blue) per pixel. Rows run from the top, each from the
  // left.
  bool Indexed = false;
  std::vector<uint8_t> Pixels;
  // The palette of an indexed picture, as many entries as the file gives.
  std::vector<PictureColour> Palette;
};

// The picture in path; nothing when the file is missing or is not a picture.
std::optional<Picture> loadPicture(const std::string& path);

// Width and height of the picture in path; false (and 0 x 0) when it does
// not load as a picture.
bool pictureSize(const std::string& path, int& Width, int& Height);

// Writes width x height pixels (0x00RRGGBB, rows from the top) to path in
// the format its extension names (PNG for ".png"); false when it cannot.
bool savePicture(const std::string& path, int Width, int Height, const uint32_t* Pixels);

}  // namespace tarn::platform
