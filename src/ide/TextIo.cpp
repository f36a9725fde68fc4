/*
 * Converts between machine bytes and text lines, and queues both directions. Output bytes are
 * appended to a pending line that is flushed to the memo, while input is pulled from the memo one
 * line at a time and eaten from the front. EmuInput() relies on EmuInputAvailable() to load that
 * line.
 */
#include "ide/TextIo.h"

namespace tarn {

namespace {

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

}  // namespace

QString EmuOutputText(uint8_t b) {
  // 128 is the euro sign of the 8-bit Western code page the text was
  // written for; the rest of 32..127 is ASCII.
  if (b == 128) return QString(QChar(0x20AC));
  // "{" itself is written as "{7B}", so that it cannot be read as the start of a group.
  if (b >= 32 && b < 128 && b != '{') return QString(QChar(b));
  return QStringLiteral("{%1}").arg(b, 2, 16, QChar('0')).toUpper();
}

uint8_t EmuTakeInputByte(QString& line) {
  if (line.isEmpty()) return 0;
  if (line.size() >= 4 && line[0] == '{' && line[3] == '}') {
    const int hi = hexDigit(line[1]), lo = hexDigit(line[2]);
    // Both digits must be valid before anything is removed: "{0D}" gives 13 and loses four
    // characters, while "{0G}" gives up only its "{".
    if (hi >= 0 && lo >= 0) {
      line.remove(0, 4);
      return static_cast<uint8_t>(hi << 4 | lo);
    }
  }
  const uint8_t b = static_cast<uint8_t>(line[0].unicode() & 0xFF);
  line.remove(0, 1);
  return b;
}

void EmuTextIo::EmuOutputClear() {
  outputLine_.clear();
  outputMemo_.clear();
}

void EmuTextIo::EmuOutputFlush() {
  if (outputLine_.isEmpty()) return;
  outputMemo_.append(outputLine_);
  outputLine_.clear();
}

void EmuTextIo::EmuOutputAdd(uint8_t B) {
  outputLine_ += EmuOutputText(B);
  // The text is added before the test, so a CR's "{0D}" closes its own line. One byte adds up to
  // four characters, so a line can reach 204.
  if (B == 13 || outputLine_.size() > kEmuOutputLineLimit) EmuOutputFlush();
}

void EmuTextIo::EmuInputClear() {
  inputLine_.clear();
  mEmuInput.clear();
  cLine_ = 0;
}

// More than a query: when the current line is used up, it loads the next one and advances cLine_.
bool EmuTextIo::EmuInputAvailable() {
  if (!cbEmuInputEnable) return false;
  if (!inputLine_.isEmpty()) return true;
  if (cLine_ < 0 || cLine_ >= mEmuInput.size()) return false;
  inputLine_ = mEmuInput[cLine_];
  if (cbEmuInputAddCR) inputLine_ += QStringLiteral("{0D}");
  ++cLine_;
  return true;
}

uint8_t EmuTextIo::EmuInput() {
  if (!EmuInputAvailable()) return 0;
  return EmuTakeInputByte(inputLine_);
}

}  // namespace tarn
