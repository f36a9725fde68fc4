#pragma once
// The "Graphic Assets" page's content: the palettes and sprite files that the
// sources declare, in the order their tabs stand. Headless; the page widget
// mirrors it after every change.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/Palette.h"
#include "ide/SpriteFiles.h"

namespace tarn {

struct SourceTable;

// Where a palette file not found as named is looked for: beside the main
// source.
std::string PaletteSourceRelative(const SourceTable& sources, const std::string& name);

class PaletteAssets {
 public:
  using Resolver = std::function<std::string(const std::string&)>;
  explicit PaletteAssets(Resolver resolve = {}) : resolve_(std::move(resolve)) {
    InitGraphicFiles();
  }

  // The "Default" palette alone, page hidden.
  void InitGraphicFiles();
  // True in every case; a tab is added unless the same palette (file as
  // given or as stored, name and style) has one.
  bool bAddPalette(const std::string& FileName, const std::string& Name, int Count,
                   const std::string& Style);
  // True in every case; nothing is added when a sprite file of that file or
  // name has a tab.
  bool bAddSprites(const std::string& FileName, const std::string& Name, int SpriteCount);
  // Writes every dirty palette with a file; gives the failures, one line each.
  std::vector<std::string> SaveDirtyGraphicFiles();
  // Saves as above, then keeps only the first palette ("Default"); drops the
  // sprite files and hides the page.
  std::vector<std::string> ClearGraphicFiles();

  const std::vector<std::unique_ptr<TPalette>>& palettes() const { return palettes_; }
  const std::vector<TSprites>& spriteFiles() const { return sprites_; }
  TPalette& palette(std::size_t tab) { return *palettes_[tab]; }
  // The file name as the directive gave it (the tab's frame shows it).
  const std::string& givenFileName(std::size_t tab) const { return givenNames_[tab]; }
  bool graphicsVisible() const { return visible_; }

  // Called after every change of the lists.
  std::function<void()> changed;

 private:
  void notify() {
    if (changed) changed();
  }
  Resolver resolve_;
  std::vector<std::unique_ptr<TPalette>> palettes_;
  std::vector<std::string> givenNames_;  // the file name each palette was declared with
  std::vector<TSprites> sprites_;
  bool visible_ = false;
};

}  // namespace tarn
