#pragma once
// The emulator text I/O page: the bytes a machine writes collect in an
// output line that moves to the output memo at a CR or when it grows long;
// the machine reads the input memo line by line, byte by byte. Bytes that
// are not plain printable text travel as brace groups "{hh}" both ways.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tarn {

// The output line moves to the memo once it is longer than this.
inline constexpr int kEmuOutputLineLimit = 200;

// The text of byte b in the output: the character for 32..128 except "{",
// otherwise "{hh}" with upper-case digits.
QString EmuOutputText(uint8_t b);

// Takes the next byte of an input line, brace groups included, and removes
// it from the line. A "{" that does not open a group of two hexadecimal
// digits is the byte "{" itself. An empty line gives 0.
uint8_t EmuTakeInputByte(QString& line);

class EmuTextIo {
 public:
  // Output ------------------------------------------------------------------
  const QString& eEmuOutputLine() const { return outputLine_; }
  const QStringList& mEmuOutput() const { return outputMemo_; }
  void EmuOutputClear();
  void EmuOutputFlush();
  void EmuOutputAdd(uint8_t B);

  // Input -------------------------------------------------------------------
  bool cbEmuInputEnable = false;
  bool cbEmuInputAddCR = false;
  QStringList mEmuInput;
  const QString& eEmuInputLine() const { return inputLine_; }
  int EmuInput_cLine() const { return cLine_; }
  void EmuInputClear();
  // "Rewind": the next line taken is the memo's first; a line partly read
  // is finished first.
  void EmuInputReset() { cLine_ = 0; }
  bool EmuInputAvailable();
  // The next input byte; 0 when none is waiting. A memo line that is empty
  // while "Add CR" is off has no byte: the next line's first is taken.
  uint8_t EmuInput();

 private:
  QString outputLine_;
  QStringList outputMemo_;
  QString inputLine_;
  int cLine_ = 0;
};

}  // namespace tarn
