#pragma once
// The emulator text I/O page: the output memo and the line being collected,
// the input memo and the rest of the line being read, and their buttons and
// boxes. The EmuTextIo object holds the state; this page shows and edits it.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "ide/TextIo.h"

namespace tarn {

class TextIoPage : public QWidget {
 public:
  explicit TextIoPage(QWidget* Parent = nullptr);

  EmuTextIo& io() { return io_; }
  // The machine's output byte (port 1), shown at the next refresh.
  void EmuOutputAdd(uint8_t B) { io_.EmuOutputAdd(B); }
  bool EmuInputAvailable();
  uint8_t EmuInput();
  // Brings the widgets up to date with the object (at the end of a slice).
  void refresh();

  QPlainTextEdit* mEmuOutput;
  QLineEdit* eEmuOutputLine;
  QPlainTextEdit* mEmuInput;
  QLineEdit* eEmuInputLine;
  QCheckBox* cbEmuInputEnable;
  QCheckBox* cbEmuInputAddCR;
  QPushButton* btnEmuOutputClear;
  QPushButton* btnEmuOutputFlush;
  QPushButton* btnEmuInputRewind;

 private:
  EmuTextIo io_;
  qsizetype outputShown_ = 0;  // memo lines already in mEmuOutput
};

}  // namespace tarn
