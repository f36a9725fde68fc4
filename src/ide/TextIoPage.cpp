/*
 * Lays out the text I/O widgets and ties them to the EmuTextIo object. Edits of the input memo and
 * the check boxes reach the object at once. Output takes the slower way: bytes collect in the
 * object and are drawn only when refresh() runs, which the Clear and Flush buttons do themselves.
 */
#include "ide/TextIoPage.h"

#include <QGridLayout>
#include <QLabel>

namespace tarn {

TextIoPage::TextIoPage(QWidget* Parent)
    : QWidget(Parent),
      mEmuOutput(new QPlainTextEdit(this)),
      eEmuOutputLine(new QLineEdit(this)),
      mEmuInput(new QPlainTextEdit(this)),
      eEmuInputLine(new QLineEdit(this)),
      cbEmuInputEnable(new QCheckBox("Input Enable", this)),
      cbEmuInputAddCR(new QCheckBox("Add CR", this)),
      btnEmuOutputClear(new QPushButton("Clear", this)),
      btnEmuOutputFlush(new QPushButton("Flush", this)),
      btnEmuInputRewind(new QPushButton("Rewind", this)) {
  mEmuOutput->setReadOnly(true);
  eEmuOutputLine->setReadOnly(true);
  eEmuInputLine->setReadOnly(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(mEmuOutput, 0, 0, 1, 3);
  grid->addWidget(eEmuOutputLine, 1, 0, 1, 3);
  grid->addWidget(btnEmuOutputClear, 2, 0);
  grid->addWidget(btnEmuOutputFlush, 2, 1);
  grid->addWidget(mEmuInput, 3, 0, 1, 3);
  grid->addWidget(eEmuInputLine, 4, 0, 1, 3);
  grid->addWidget(cbEmuInputEnable, 5, 0);
  grid->addWidget(cbEmuInputAddCR, 5, 1);
  grid->addWidget(btnEmuInputRewind, 5, 2);

  connect(btnEmuOutputClear, &QPushButton::clicked, this, [this] {
    io_.EmuOutputClear();
    refresh();
  });
  connect(btnEmuOutputFlush, &QPushButton::clicked, this, [this] {
    io_.EmuOutputFlush();
    refresh();
  });
  // Only the line counter changes, and no widget shows it, so no refresh is needed.
  connect(btnEmuInputRewind, &QPushButton::clicked, this, [this] { io_.EmuInputReset(); });
  connect(mEmuInput, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = mEmuInput->toPlainText();
    // Splitting an empty text would give one empty line, which would count as waiting input; an
    // empty list means none.
    io_.mEmuInput = text.isEmpty() ? QStringList{} : text.split('\n');
  });
  connect(cbEmuInputEnable, &QCheckBox::toggled, this,
          [this](bool on) { io_.cbEmuInputEnable = on; });
  connect(cbEmuInputAddCR, &QCheckBox::toggled, this,
          [this](bool on) { io_.cbEmuInputAddCR = on; });
}

// This can load a new line into the object without showing it; the next EmuInput() or refresh()
// does that.
bool TextIoPage::EmuInputAvailable() {
  return io_.EmuInputAvailable();
}

uint8_t TextIoPage::EmuInput() {
  const uint8_t b = io_.EmuInput();
  eEmuInputLine->setText(io_.eEmuInputLine());
  return b;
}

void TextIoPage::refresh() {
  const QStringList& memo = io_.mEmuOutput();
  // A memo shorter than what is shown has been cleared, so the widget starts again from nothing.
  // The Clear button refreshes straight away, before new lines could hide the drop.
  if (memo.size() < outputShown_) {
    mEmuOutput->clear();
    outputShown_ = 0;
  }
  // Appends just the new lines: with 5 shown and 8 in the memo, indexes 5 to 7 are added.
  for (; outputShown_ < memo.size(); ++outputShown_)
    mEmuOutput->appendPlainText(memo[outputShown_]);
  eEmuOutputLine->setText(io_.eEmuOutputLine());
  eEmuInputLine->setText(io_.eEmuInputLine());
}

}  // namespace tarn
