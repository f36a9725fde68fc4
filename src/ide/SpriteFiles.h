#pragma once
// Sprite files declared by the sources: each gets a tab with numbered, empty
// sub-pages. No sprite data is read, shown or written yet.
#include <cstdint>
#include <string>

namespace tarn {

struct TSprites {
  TSprites(std::string FileName, std::string name)
      : FN(std::move(FileName)), Name(std::move(name)) {}
  std::string FN;
  std::string Name;
  int32_t Width = 16, Height = 16, Count = 1;
  int32_t SpriteCount = 0;  // the sub-pages of the tab, "0", "1", ...
  bool bDirty = false;
  bool bHaveFile = false;
};

}  // namespace tarn
