#pragma once
// What the picture module (libtarn_picture.so, over Qt's image classes)
// hands to platform/Picture.cpp: one table of the three picture calls,
// found by the name kPictureModuleEntry. The version guards against a
// module left over from another build.
//
// The table speaks C only. tarn-batch carries its own copy of the C++
// library (linked in, so that it starts without binding one), while the
// module comes with Qt and so with the shared copy: two copies in one
// process may share plain data and blocks from malloc, but no C++ object,
// exception or type. So paths go in as C strings; a read picture's pixels
// and palette come out in blocks the module takes with malloc and the
// caller releases with free; a picture to write goes in as the caller's own
// pixels; a reason comes out copied into the caller's buffer (cut short to
// fit, always ended). No call lets an exception out.
#include <stddef.h>
#include <stdint.h>

namespace tarn::platform {

inline constexpr int kPictureModuleVersion = 2;
inline constexpr const char* kPictureModuleEntry = "tarnPictureModule";
inline constexpr const char* kPictureModuleFile = "libtarn_picture.so";

// A picture as the module read it; see Picture for the meaning of the
// fields. Pixels holds PixelBytes bytes, Palette three bytes (red, green,
// blue) for each of PaletteEntries entries; either is null when empty.
struct PictureModuleData {
  int Width;
  int Height;
  int BitsPerPixel;
  int Indexed;
  uint8_t* Pixels;
  size_t PixelBytes;
  uint8_t* Palette;
  size_t PaletteEntries;
};

struct PictureModule {
  int Version;
  // 1 with the picture in *picture; 0 (and *picture all zero) when path is
  // missing or is not a picture.
  int (*Load)(const char* path, PictureModuleData* picture);
  // 1 with the size; 0 and 0 x 0 when path does not load as a picture.
  int (*Size)(const char* path, int* width, int* height);
  // Writes width x height pixels (count of them, each 0x00RRGGBB) to path;
  // 0 with the reason in error (errorSize bytes) when it cannot.
  int (*Save)(const char* path, int width, int height, const uint32_t* pixels, size_t count,
              char* error, size_t errorSize);
};

using PictureModuleEntry = const PictureModule* (*)();

}  // namespace tarn::platform
