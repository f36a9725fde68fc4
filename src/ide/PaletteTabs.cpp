/*
 * Shows the palette and sprite-file lists as tabs and turns mouse input into palette changes. A
 * change of the lists calls sync(), which cuts surplus tabs from the end and appends missing ones.
 * Painting a palette first recomputes its cell rectangles; a press uses them to select a cell, and
 * a double-click recolours that cell. The views refer to their palette and to chooseColour without
 * owning either, so both must outlive the views' last use.
 */
#include "ide/PaletteTabs.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarn {
namespace {

QColor qColourOf(uint32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QWidget* framed(const std::string& fileName, QWidget* inner, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromStdString("[" + fileName + "]"), parent);
  auto* layout = new QVBoxLayout(box);
  inner->setParent(box);
  layout->addWidget(inner);
  return box;
}

// The list was cut short (only clearing does that): its last tabs go.
void dropTabsFrom(QTabWidget* tabs, std::size_t count) {
  while (tabs->count() > static_cast<int>(count)) {
    QWidget* w = tabs->widget(tabs->count() - 1);
    // removeTab() only detaches the page; deleting it also destroys the view inside its frame.
    tabs->removeTab(tabs->count() - 1);
    delete w;
  }
}

}  // namespace

PaletteView::PaletteView(TPalette& palette, const ColourChooser& chooser, QWidget* parent)
    : QWidget(parent), palette_(palette), chooser_(chooser) {
  setMinimumSize(128, 128);
}

void PaletteView::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  // Done at every paint, so that a press is tested against rectangles of the size on screen.
  palette_.layout(w, h);
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  for (int c = 0; c <= palette_.Col; ++c) {
    // The last line has no cell to its right, hence the widget's edge w - 1; the others lie one
    // pixel left of their cells.
    const int x = c == palette_.Col ? w - 1 : palette_.Data[0][c].Left - 1;
    p.drawLine(x, 0, x, h - 1);
  }
  for (int r = 0; r <= palette_.Row; ++r) {
    const int y = r == palette_.Row ? h - 1 : palette_.Data[r][0].Top - 1;
    p.drawLine(0, y, w - 1, y);
  }
  for (const auto& row : palette_.Data)
    for (const TPaletteCell& c : row)
      p.fillRect(QRect(QPoint(c.Left, c.Top), QPoint(c.Right, c.Bottom)), qColourOf(c.Colour));
  const TPaletteCell& s = palette_.Data[palette_.SelectedCellY][palette_.SelectedCellX];
  // The border has the complement of the cell's colour, e.g. cyan 0xFFFF00 around red 0x0000FF.
  // Drawing it last keeps its 3-pixel pen above the neighbouring cells.
  p.setPen(QPen(qColourOf(s.Colour ^ 0xFFFFFF), 3));
  p.setBrush(qColourOf(s.Colour));
  p.drawRect(QRect(QPoint(s.Left, s.Top), QPoint(s.Right, s.Bottom)));
}

void PaletteView::mousePressEvent(QMouseEvent* e) {
  palette_.MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  update();
}

void PaletteView::mouseDoubleClickEvent(QMouseEvent*) {
  // Qt delivers a press before the double-click, so the cell is already selected. Without a file
  // the choice would be refused, so no dialog opens.
  if (!palette_.bHaveFile) return;
  std::optional<uint32_t> colour;
  if (chooser_) {
    colour = chooser_();
  } else {
    const QColor c = QColorDialog::getColor(Qt::white, this);
    // A cancelled dialog gives an invalid colour, which leaves the optional empty and the cell
    // unchanged.
    if (c.isValid()) colour = static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
  }
  if (colour && palette_.chooseColour(*colour)) update();
}

PaletteTabs::PaletteTabs(QWidget* parent, PaletteAssets::Resolver resolve)
    : assets(std::move(resolve)) {
  pcGraphics = new QTabWidget(parent);
  pcGraphics->setObjectName("pcGraphics");
  for (const char* name : {"Fonts", "Screens"}) {
    auto* page = new QWidget(pcGraphics);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Nothing to see here... move right along...", page));
    layout->addStretch(1);
    pcGraphics->addTab(page, name);
  }
  auto* sprites = new QWidget(pcGraphics);
  sprites->setObjectName("tsGSprites");
  auto* layout = new QVBoxLayout(sprites);
  splitter = new QSplitter(Qt::Horizontal, sprites);
  splitter->setObjectName("SpritesSplitter");
  pcSpriteFiles = new QTabWidget(splitter);
  pcSpriteFiles->setObjectName("pcSpriteFiles");
  pcPalettes = new QTabWidget(splitter);
  pcPalettes->setObjectName("pcPalettes");
  splitter->addWidget(pcSpriteFiles);
  splitter->addWidget(pcPalettes);
  splitter->setSizes({511, 400});
  // A wider window widens the palettes; the sprite files keep their width.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [this](int pos, int) {
    // With one handle, pos is the width of the left pane.
    if (spriteFilesWidth_) *spriteFilesWidth_ = pos;
  });
  layout->addWidget(splitter);
  pcGraphics->addTab(sprites, "Sprites");
  if (parent && parent->layout()) parent->layout()->addWidget(pcGraphics);
  assets.changed = [this] { sync(); };
  // The assets made their default palette before changed was set, so the first tab needs this
  // call.
  sync();
}

void PaletteTabs::keepSpriteFilesWidth(int& Width) {
  // Only the address is kept: Width must outlive the splitter's use of it.
  spriteFilesWidth_ = &Width;
  applySpriteFilesWidth();
}

void PaletteTabs::applySpriteFilesWidth() {
  if (!spriteFilesWidth_) return;
  const int w = std::max(0, *spriteFilesWidth_);
  const QList<int> now = splitter->sizes();
  const int rest = now.size() > 1 ? std::max(now[1], 100) : 400;
  splitter->setSizes({w, rest});
}

void PaletteTabs::sync() {
  const auto& palettes = assets.palettes();
  dropTabsFrom(pcPalettes, palettes.size());
  // Starts at the current tab count, so existing tabs keep their widgets; the lists must therefore
  // change only at their end.
  for (std::size_t i = static_cast<std::size_t>(pcPalettes->count()); i < palettes.size(); ++i) {
    TPalette& p = *palettes[i];
    // The view holds a reference to chooseColour, so a chooser set later also reaches tabs that
    // already exist.
    auto* view = new PaletteView(p, chooseColour, nullptr);
    pcPalettes->addTab(framed(assets.givenFileName(i), view, pcPalettes),
                       QString::fromStdString(p.Name));
  }
  const auto& files = assets.spriteFiles();
  dropTabsFrom(pcSpriteFiles, files.size());
  for (std::size_t i = static_cast<std::size_t>(pcSpriteFiles->count()); i < files.size(); ++i) {
    auto* inner = new QTabWidget;
    for (int n = 0; n < files[i].SpriteCount; ++n) inner->addTab(new QWidget, QString::number(n));
    pcSpriteFiles->addTab(framed(files[i].FN, inner, pcSpriteFiles),
                          QString::fromStdString(files[i].Name));
  }
  if (setGraphicsVisible) setGraphicsVisible(assets.graphicsVisible());
}

}  // namespace tarn
