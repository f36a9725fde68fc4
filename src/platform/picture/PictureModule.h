#pragma once
// What the picture module (libtarn_picture.so, over Qt's image classes)
// hands to platform/Picture.cpp: one table of the three picture calls,
// found by the name kPictureModuleEntry. The version guards against a
// module left over from another build.
#include "platform/Picture.h"

namespace tarn::platform {

inline constexpr int kPictureModuleVersion = 1;
inline constexpr const char* kPictureModuleEntry = "tarnPictureModule";
inline constexpr const char* kPictureModuleFile = "libtarn_picture.so";

struct PictureModule {
  int Version;
  std::optional<Picture> (*Load)(const std::string& path);
  bool (*Size)(const std::string& path, int& Width, int& Height);
  bool (*Save)(const std::string& path, int Width, int Height, std::span<const uint32_t> Pixels,
               std::string& error);
};

}  // namespace tarn::platform
