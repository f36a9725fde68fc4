/*
 * Lays out the GIF recording controls and keeps them in step with two models: interleave, delay
 * and path live in WindowModel, the other values in GifCapture. User edits flow in through take,
 * which copies all the edit fields at once; presets flow back through refresh, which silences the
 * edits while it fills them. Start, Pause and Stop call the recorder and then showButtons, because
 * the recorder decides which buttons are enabled.
 */
#include "ide/GifCaptureBox.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ide/GifCapture.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

// Puts the label at column and the box at column + 1, so one call fills two grid columns; parent
// owns both widgets. The range also clamps values set from code: a delay of 0 would show as 1.
QDoubleSpinBox* edit(QGridLayout* grid, int row, int column, const char* label, double low,
                     double high, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setDecimals(0);
  grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, column);
  grid->addWidget(box, row, column + 1);
  return box;
}

}  // namespace

GifCaptureBox::GifCaptureBox(GifCapture& gif, WindowModel& model, QWidget* parent)
    : QGroupBox(QStringLiteral("GIF Options (saving video with huge files)"), parent),
      gif_(gif),
      model_(model) {
  auto* grid = new QGridLayout(this);
  btnStartGIF = new QPushButton(QStringLiteral("Start GIF"), this);
  btnPauseGIF = new QPushButton(QStringLiteral("Pause GIF"), this);
  btnStopGIF = new QPushButton(QStringLiteral("Stop GIF"), this);
  grid->addWidget(btnStartGIF, 0, 0);
  grid->addWidget(btnPauseGIF, 0, 1);
  grid->addWidget(btnStopGIF, 0, 2);
  jceGIFFrameInterleave = edit(grid, 1, 0, "Interleaved frames:", 1, 100, this);
  jceGIFDelay = edit(grid, 2, 0, "GIF delay:", 1, 1000, this);
  jceGIF_Scale = edit(grid, 3, 0, "GIF scale factor:", 1, 5, this);
  // Right and bottom are exclusive: they reach one past the last pixel.
  jceGIF_Left = edit(grid, 1, 2, "Left:", -32, 800, this);
  // The low limit of -32 admits the Spectrum border left of and above the paper; 800 and 600 are
  // the Nubrin's exclusive right and bottom.
  jceGIF_Right = edit(grid, 2, 2, "Right:", -32, 800, this);
  jceGIF_Top = edit(grid, 3, 2, "Top:", -32, 600, this);
  jceGIF_Bottom = edit(grid, 4, 2, "Bottom:", -32, 600, this);
  grid->addWidget(new QLabel(QStringLiteral("Filepath:"), this), 5, 0);
  eGIF_Path = new QLineEdit(this);
  grid->addWidget(eGIF_Path, 5, 1, 1, 3);
  auto* noBorder = new QPushButton(QStringLiteral("No Borders"), this);
  auto* thin = new QPushButton(QStringLiteral("Thin "), this);
  auto* full = new QPushButton(QStringLiteral("Full Screen"), this);
  grid->addWidget(noBorder, 6, 0);
  grid->addWidget(thin, 6, 1);
  grid->addWidget(full, 6, 2);
  // Needs the edits and buttons above to exist, and fills them before take is connected.
  refresh();

  connect(noBorder, &QPushButton::clicked, this, [this] {
    gif_.btnNoBorderGIFClick();
    refresh();
  });
  connect(thin, &QPushButton::clicked, this, [this] {
    gif_.btnPartialBorderGIFClick();
    refresh();
  });
  connect(full, &QPushButton::clicked, this, [this] {
    gif_.btnFullScreenGIFClick();
    refresh();
  });
  for (QDoubleSpinBox* box : {jceGIFFrameInterleave, jceGIFDelay, jceGIF_Scale, jceGIF_Left,
                              jceGIF_Right, jceGIF_Top, jceGIF_Bottom})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { take(); });
  // textEdited fires for the user's typing but not for setText.
  connect(eGIF_Path, &QLineEdit::textEdited, this, [this] { take(); });
  connect(btnStartGIF, &QPushButton::clicked, this, [this] {
    gif_.btnStartGIFClick();
    // An error here belongs to the previous recording, which Start saves first if it is running.
    if (!gif_.lastError().empty())
      QMessageBox::warning(this, QStringLiteral("GIF"), QString::fromStdString(gif_.lastError()));
    showButtons();
  });
  connect(btnPauseGIF, &QPushButton::clicked, this, [this] {
    gif_.btnPauseGIFClick();
    showButtons();
  });
  connect(btnStopGIF, &QPushButton::clicked, this, [this] {
    if (!gif_.btnStopGIFClick())
      QMessageBox::warning(this, QStringLiteral("GIF"), QString::fromStdString(gif_.lastError()));
    showButtons();
  });
}

void GifCaptureBox::refresh() {
  // Without the blockers the first box to change would run take, which would write the stale boxes
  // over the model. After No Borders on a full Spectrum clip, Left going from -32 to 0 would put
  // the old Right of 288 back over the new 256.
  const QSignalBlocker a(jceGIFFrameInterleave), b(jceGIFDelay), c(jceGIF_Scale), d(jceGIF_Left),
      e(jceGIF_Right), f(jceGIF_Top), g(jceGIF_Bottom), h(eGIF_Path);
  jceGIFFrameInterleave->setValue(model_.jceGIFFrameInterleave);
  jceGIFDelay->setValue(model_.jceGIFDelay);
  jceGIF_Scale->setValue(gif_.jceGIF_Scale);
  jceGIF_Left->setValue(gif_.jceGIF_Left);
  jceGIF_Right->setValue(gif_.jceGIF_Right);
  jceGIF_Top->setValue(gif_.jceGIF_Top);
  jceGIF_Bottom->setValue(gif_.jceGIF_Bottom);
  eGIF_Path->setText(QString::fromStdString(model_.eGIF_Path));
  showButtons();
}

// Copies all the fields whichever one changed, so a value that a box clamped in refresh enters the
// model with the next edit of any field.
void GifCaptureBox::take() {
  model_.jceGIFFrameInterleave = jceGIFFrameInterleave->value();
  model_.jceGIFDelay = jceGIFDelay->value();
  gif_.jceGIF_Scale = jceGIF_Scale->value();
  gif_.jceGIF_Left = jceGIF_Left->value();
  gif_.jceGIF_Right = jceGIF_Right->value();
  gif_.jceGIF_Top = jceGIF_Top->value();
  gif_.jceGIF_Bottom = jceGIF_Bottom->value();
  model_.eGIF_Path = eGIF_Path->text().toStdString();
}

void GifCaptureBox::showButtons() {
  btnStartGIF->setEnabled(gif_.btnStartGIFEnabled);
  btnPauseGIF->setEnabled(gif_.btnPauseGIFEnabled);
  btnPauseGIF->setText(QString::fromStdString(gif_.btnPauseGIFCaption));
  btnStopGIF->setEnabled(gif_.btnStopGIFEnabled);
}

}  // namespace tarn
