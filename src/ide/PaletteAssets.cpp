/*
 * Keeps the lists of palettes and sprite files and saves the palettes. Slot 0 of the palettes is
 * filled first and survives clearing. palettes_ and givenNames_ run in parallel and must grow and
 * shrink together. New entries and clearing end with notify(), which lets the listener follow the
 * lists.
 */
#include "ide/PaletteAssets.h"

#include <filesystem>

#include "assembler/CommonServices.h"

namespace tarn {

std::string PaletteSourceRelative(const SourceTable& sources, const std::string& name) {
  // A palette named by a full path is written there, not under the source's
  // folder.
  if (std::filesystem::path(name).is_absolute()) return name;
  return SourceRelativePath(sources, name);
}

void PaletteAssets::InitGraphicFiles() {
  palettes_.clear();
  givenNames_.clear();
  sprites_.clear();
  visible_ = false;
  bAddPalette("", "Default", TPalette::kEntries, "RRRGGGBB");
}

bool PaletteAssets::bAddPalette(const std::string& FileName, const std::string& Name, int Count,
                                const std::string& Style) {
  const TPaletteStyle style = PaletteStyleFromName(Style);
  for (std::size_t i = 0; i < palettes_.size(); ++i) {
    const TPalette& p = *palettes_[i];
    // Every assembler pass repeats the directive: the name as given counts
    // as well as the one the palette stored after resolving it.
    if ((p.FN == FileName || givenNames_[i] == FileName) && p.Name == Name && p.Style == style)
      return true;
  }
  auto p = std::make_unique<TPalette>(FileName, style, Name, resolve_);
  p->setCount(Count);
  // The vector holds pointers, so references to a palette survive its growth.
  palettes_.push_back(std::move(p));
  givenNames_.push_back(FileName);
  // The default palette alone does not bring up the page.
  if (palettes_.size() > 1) visible_ = true;
  notify();
  return true;
}

bool PaletteAssets::bAddSprites(const std::string& FileName, const std::string& Name,
                                int SpriteCount) {
  // Either match counts as a repeat here, while a palette must match in file, name and style.
  for (const TSprites& s : sprites_)
    if (s.FN == FileName || s.Name == Name) return true;
  TSprites s(FileName, Name);
  s.SpriteCount = SpriteCount > 0 ? SpriteCount : 0;
  sprites_.push_back(std::move(s));
  visible_ = true;
  notify();
  return true;
}

std::vector<std::string> PaletteAssets::SaveDirtyGraphicFiles() {
  std::vector<std::string> failures;
  for (auto& p : palettes_) {
    if (!p->bDirty) continue;
    std::string error;
    if (p->bHaveFile && !p->Save(error)) failures.push_back(error);
    // Without a file there is nothing to write, so the mark is simply dropped.
    if (!p->bHaveFile) p->bDirty = false;
  }
  return failures;
}

std::vector<std::string> PaletteAssets::ClearGraphicFiles() {
  std::vector<std::string> failures = SaveDirtyGraphicFiles();
  if (palettes_.size() > 1) {
    palettes_.resize(1);
    givenNames_.resize(1);
  }
  sprites_.clear();
  visible_ = false;
  // The dropped palettes are already destroyed, so the listener must discard its references to
  // them during this call.
  notify();
  return failures;
}

}  // namespace tarn
