/*
 * Builds the two panel pages and passes their events to a LoaderChars and a FontEditor, both made
 * on first use over the window's memory image. Clicks on the emulated screen come in through
 * screenMouseDown and go to one of the two, after which the generated text or the screen is
 * refreshed. The font editor is given the capture's cursor, so both pages work from the same last
 * cell.
 */
#include "ide/LoaderCharsPages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/ScrFiles.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {
namespace {

// The font picture: a press selects the character under it.
class FontLabel : public QLabel {
 public:
  explicit FontLabel(std::function<void(int, int)> pressed) : pressed_(std::move(pressed)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    // Presses outside the font picture are dropped, so the handler gets only coordinates inside
    // it.
    if (p.x() >= 0 && p.x() < FontEditor::kWidth && p.y() >= 0 && p.y() < FontEditor::kHeight)
      pressed_(p.x(), p.y());
  }

 private:
  std::function<void(int, int)> pressed_;
};

}  // namespace

LoaderCharsPages::LoaderCharsPages(WindowServices& window, std::function<MemoryImage&()> memory)
    : window_(window), memory_(std::move(memory)) {
  tsTapeMode4Stuff = new QWidget;
  tsTapeMode4Stuff->setObjectName("tsTapeMode4Stuff");
  auto* layout = new QVBoxLayout(tsTapeMode4Stuff);
  auto* group = new QGroupBox("Capture screen parameters", tsTapeMode4Stuff);
  auto* grid = new QVBoxLayout(group);
  auto* loadRow = new QHBoxLayout;
  auto* load = new QPushButton("Load Screen", group);
  // The stored name fills the field once, here; btnLoadEmulatorScreenClick writes the edited name
  // back to the model.
  eLoadSpectrumScreen =
      new QLineEdit(QString::fromStdString(window_.model().eLoadSpectrumScreen), group);
  eLoadSpectrumScreen->setObjectName("eLoadSpectrumScreen");
  loadRow->addWidget(load);
  loadRow->addWidget(eLoadSpectrumScreen, 1);
  grid->addLayout(loadRow);
  auto* buttons = new QHBoxLayout;
  auto* reset = new QPushButton("Reset", group);
  cbMode4MouseCapture = new QCheckBox("Mouse Enabled", group);
  cbMode4MouseCapture->setObjectName("cbMode4MouseCapture");
  auto* generate = new QPushButton("Generate", group);
  buttons->addWidget(reset);
  buttons->addWidget(cbMode4MouseCapture);
  buttons->addWidget(generate);
  grid->addLayout(buttons);
  layout->addWidget(group);
  mMode4 = new QPlainTextEdit(tsTapeMode4Stuff);
  mMode4->setObjectName("mMode4");
  QFont courier("Courier New");
  courier.setPixelSize(13);
  mMode4->setFont(courier);
  layout->addWidget(mMode4, 1);

  // The lambdas capture this and go with their buttons, which the destructor deletes along with
  // the page.
  QObject::connect(load, &QPushButton::clicked, [this] { btnLoadEmulatorScreenClick(); });
  QObject::connect(reset, &QPushButton::clicked, [this] {
    loaderChars().btnMode4ResetClick();
    // Emits toggled only if the box was clear; the handler below then stores the same true that
    // the reset has already set.
    cbMode4MouseCapture->setChecked(true);
  });
  QObject::connect(generate, &QPushButton::clicked, [this] {
    // Shown straight from the return value: the button leaves the stored mMode4() text as the last
    // captured click made it.
    mMode4->setPlainText(QString::fromStdString(loaderChars().btnMode4GenerateClick()));
  });
  QObject::connect(cbMode4MouseCapture, &QCheckBox::toggled,
                   [this](bool on) { loaderChars().cbMode4MouseCapture = on; });

  tsEPC_Edit = new QWidget;
  tsEPC_Edit->setObjectName("tsEPC_Edit");
  auto* editLayout = new QVBoxLayout(tsEPC_Edit);
  editLayout->addWidget(new QLabel("Font. (Assign with tarneditfontbase equ xxxx)", tsEPC_Edit));
  // The editor is looked up at each press, so building the page creates neither the editor nor the
  // memory image.
  iEditFont = new FontLabel([this](int x, int y) { fontEditor().iEditFontMouseDown(x, y); });
  iEditFont->setObjectName("iEditFont");
  iEditFont->setFixedSize(FontEditor::kWidth, FontEditor::kHeight);
  editLayout->addWidget(iEditFont);
  editLayout->addStretch(1);
}

LoaderCharsPages::~LoaderCharsPages() {
  // A page its panel has already deleted has left a null QPointer, and deleting null does nothing.
  // One that is still alive takes itself out of its parent as it is deleted.
  delete tsTapeMode4Stuff;
  delete tsEPC_Edit;
}

LoaderChars& LoaderCharsPages::loaderChars() {
  // memory_() is asked once here and LoaderChars keeps the reference, so the image must stay in
  // place for as long as this object is used.
  if (!chars_) chars_ = std::make_unique<LoaderChars>(memory_());
  return *chars_;
}

FontEditor& LoaderCharsPages::fontEditor() {
  // Asking for the cursor creates the LoaderChars first if need be. It is declared before font_
  // and so is destroyed after it.
  if (!font_) font_ = std::make_unique<FontEditor>(memory_(), loaderChars().cursor);
  return *font_;
}

void LoaderCharsPages::screenMouseDown(int x, int y, bool shift, bool editScreenShown) {
  // While the edit page shows, the tick box is not consulted. With neither in force the click is
  // ignored.
  if (editScreenShown) {
    fontEditor().Mode4EditMouseDown(x, y, shift);
    window_.UpdateSpectrumScreenPrimitive();
  } else if (cbMode4MouseCapture->isChecked()) {
    loaderChars().Mode4MouseDown(x, y, shift);
    showMode4Text();
  }
}

void LoaderCharsPages::GetEditorFont(uint32_t Base, int Count) {
  fontEditor().GetEditorFont(static_cast<int32_t>(Base), Count);
  showFont();
}

void LoaderCharsPages::btnLoadEmulatorScreenClick() {
  const std::string name = eLoadSpectrumScreen->text().toStdString();
  // Stored before the load, so the name is kept whatever becomes of the file.
  window_.model().eLoadSpectrumScreen = name;
  LoadScreenFile(memory_(), window_, name);
  fontEditor().Mode4EditorChar = 0;
}

void LoaderCharsPages::showMode4Text() {
  mMode4->setPlainText(QString::fromStdString(loaderChars().mMode4()));
}

void LoaderCharsPages::showFont() {
  const auto& pixels = fontEditor().picture();
  QImage image(FontEditor::kWidth, FontEditor::kHeight, QImage::Format_RGB32);
  for (int y = 0; y < FontEditor::kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Format_RGB32 expects $FF in the top byte, so it is set whatever the picture holds there. The
    // pixels lie row by row: (3, 2) comes from index 2 * kWidth + 3.
    for (int x = 0; x < FontEditor::kWidth; ++x)
      line[x] = 0xFF000000u | pixels[static_cast<std::size_t>(y * FontEditor::kWidth + x)];
  }
  // The label holds a copy, so a later change to the font picture shows only after another call of
  // showFont.
  iEditFont->setPixmap(QPixmap::fromImage(image));
}

}  // namespace tarn
