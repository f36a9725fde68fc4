#pragma once
// The "Graphic Assets" page: inner pages "Fonts", "Screens" and "Sprites",
// the last holding the sprite-file tabs and, beside a splitter, the palette
// tabs. The tabs mirror a PaletteAssets list; each palette tab paints the
// grid and passes clicks and the chosen colour to its palette.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "ide/PaletteAssets.h"

class QSplitter;
class QTabWidget;

namespace tarn {

class PaletteView : public QWidget {
 public:
  using ColourChooser = std::function<std::optional<uint32_t>()>;
  // chooser (owned by the tabs) replaces the Qt colour dialog when set.
  PaletteView(TPalette& palette, const ColourChooser& chooser, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TPalette& palette_;
  const ColourChooser& chooser_;
};

class PaletteTabs {
 public:
  // Builds the page's widgets into parent's layout.
  PaletteTabs(QWidget* parent, PaletteAssets::Resolver resolve);

  PaletteAssets assets;
  QTabWidget *pcGraphics, *pcSpriteFiles, *pcPalettes;
  // Shows or hides the page "Graphic Assets".
  std::function<void(bool)> setGraphicsVisible;
  // The colour dialog of a double-click (0x00BBGGRR); the Qt one when not set.
  PaletteView::ColourChooser chooseColour;

  // The width of pcSpriteFiles lives in Width (a window setting): the
  // splitter takes it on applySpriteFilesWidth, and moving the splitter
  // writes it back.
  void keepSpriteFilesWidth(int& Width);
  void applySpriteFilesWidth();
  QSplitter* splitter;

 private:
  void sync();
  int* spriteFilesWidth_ = nullptr;
};

}  // namespace tarn
