/*
 * Keeps a window of memory bytes as hex and text characters with a colour pair per byte, and moves
 * its start address in answer to keys, wheel and drags. Layout sizes the buffers from the cell
 * size and the control height. Refresh asks the provider for the bytes and converts what changed,
 * and rowRuns cuts the result into coloured pieces for painting. Moves and layout changes reach
 * the owner through callbacks. Addresses are unsigned 32-bit sums, so a move past either end wraps
 * around.
 */
#include "ide/QelHexPanelModel.h"

#include <algorithm>
#include <cmath>

namespace tarn {

void appendHexByte(std::string& s, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  s += kDigits[b >> 4];
  s += kDigits[b & 15];
}

namespace {
constexpr uint32_t kMaxBytesPerLine = 4096;
constexpr long long kMaxBytesShown = 1 << 20;
}  // namespace

QelHexPanelModel::QelHexPanelModel() {
  // Until an owner gives one, the panel shows a test pattern.
  DataProvider = [this](uint32_t, uint32_t Length, Data* out) {
    // The pattern is the low byte of each address, with age 0: from 0x1FE on it runs FE, FF, 00.
    for (uint32_t i = 0; i < Length; ++i)
      out[i] = Data{static_cast<uint8_t>(FDataStartAddr + i), 0};
  };
  BuildFadeTable();
}

void QelHexPanelModel::changed() {
  if (OnChanged) OnChanged();
}

// Without an owner to choose a font, the height is rebuilt from the line count. Layout rounds up,
// so the count stays the same: 10 lines of 8 pixels give 80, and (7 + 80) / 8 is 10 again.
void QelHexPanelModel::refit() {
  if (OnRefit)
    OnRefit();
  else
    Layout(cw_, ch_, FNumberOfLines * ch_);
  changed();
}

void QelHexPanelModel::setDataStartAddr(uint32_t v) {
  FDataStartAddr = v;
  // The held bytes belong to the old address, so the next Refresh converts the whole buffer
  // instead of comparing.
  FbCurrDataValid = false;
  changed();
}

void QelHexPanelModel::setDataBytesPerLine(uint32_t v) {
  // A row width comes from a source statement; one beyond any window is cut.
  FDataBytesPerLine = std::min<uint32_t>(v, kMaxBytesPerLine);
  refit();
}

void QelHexPanelModel::setAddrDigits(uint32_t v) {
  FAddrDigits = v;
  refit();
}

void QelHexPanelModel::setbShowAddr(bool v) {
  FbShowAddr = v;
  refit();
}

void QelHexPanelModel::setbShowText(bool v) {
  FbShowText = v;
  refit();
}

void QelHexPanelModel::setDataStride(int v) {
  FDataStride = v;
  changed();
}

void QelHexPanelModel::SetDatapSource(void* v) {
  FDatapSource = v;
  changed();
}

void QelHexPanelModel::setColAddrFore(TColor c) {
  FAddrForeColor = c;
  changed();
}

void QelHexPanelModel::setColAddrBack(TColor c) {
  FAddrBackColor = c;
  changed();
}

void QelHexPanelModel::setColDataFore(TColor c) {
  FDataForeColor = c;
  BuildFadeTable();
}

void QelHexPanelModel::setColDataBack(TColor c) {
  FDataBackColor = c;
  BuildFadeTable();
}

void QelHexPanelModel::setColNewDataFore(TColor c) {
  FDataNewForeColor = c;
  BuildFadeTable();
}

void QelHexPanelModel::setColNewDataBack(TColor c) {
  FDataNewBackColor = c;
  BuildFadeTable();
}

// Entry 255 holds the old-data colours and lower entries lean towards the new ones, each 8-bit
// channel being blended by itself. With 255 states, old 0x000080 and new 0xFF0000, entry 204 is
// step 51: the low channel falls from 128 to 102 and the high one rises to 51, which gives
// 0x330066.
void QelHexPanelModel::BuildFadeTable() {
  auto fade = [this](TColor oldC, TColor newC, int i) {
    TColor r = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const double o = (oldC >> shift) & 0xFF, n = (newC >> shift) & 0xFF;
      const double step = (n - o) / FFadeStates;
      r |= static_cast<TColor>(std::lround(o + i * step)) << shift;
    }
    return r;
  };
  for (int i = 0; i <= FFadeStates && i <= 255; ++i)
    LUA_[255 - i] = TAttr{fade(FDataForeColor, FDataNewForeColor, i),
                          fade(FDataBackColor, FDataNewBackColor, i)};
}

void QelHexPanelModel::Layout(int CW, int CH, int ControlHeight) {
  static constexpr uint32_t kMasks[] = {0, 0xF, 0xFF, 0xFFF, 0xFFFF, 0xFFFFF, 0xFFFFFF, 0xFFFFFFF};
  if (FAddrDigits >= 1 && FAddrDigits <= 7) {
    // The mask cuts the shown address to its digits: with 4 digits, 0x12345 appears as 2345. A
    // digit count outside 1..7 becomes 8.
    FHexAddrMask = kMasks[FAddrDigits];
  } else {
    FHexAddrMask = 0xFFFFFFFF;
    FAddrDigits = 8;
  }
  // A byte takes three cells in the hex area (two digits and a space) and one in the text area. 16
  // bytes with a 4-digit address and text make 48 + 5 + 16 = 69.
  FNumberOfChars = 3 * static_cast<int>(FDataBytesPerLine) + addrColumns() +
                   (FbShowText ? static_cast<int>(FDataBytesPerLine) : 0);
  cw_ = CW > 0 ? CW : 1;
  ch_ = CH < 1 ? 8 : CH;
  // Rounds up, so a partly visible last row counts: height 100 with cells of 16 gives 115 / 16 = 7
  // rows.
  FNumberOfLines = std::max(0, (ch_ - 1 + ControlHeight) / ch_);
  const long long count = static_cast<long long>(FNumberOfLines) * FDataBytesPerLine;
  // A panel taller than any memory needs no more bytes than this.
  const int bytes = static_cast<int>(std::min<long long>(count, kMaxBytesShown));
  if (bytes != FNumberOfBytes) {
    // Growing adds entries that were never converted, so the next Refresh has to rebuild. After
    // shrinking, the remaining entries still match their bytes.
    if (bytes > FNumberOfBytes) FbCurrDataValid = false;
    FNumberOfBytes = bytes;
    FCurrData.resize(bytes);
    FNewData.resize(bytes);
    FCurrHexChars.resize(3 * static_cast<size_t>(bytes), ' ');
    FCurrTextChars.resize(bytes, '.');
    FCurrAttrs.resize(bytes, LUA_[255]);
  }
  laidOut_ = true;
  changed();
}

void QelHexPanelModel::convertByte(int i) {
  const uint8_t b = FCurrData[i].Raw;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  FCurrHexChars[3 * i] = kDigits[b >> 4];
  FCurrHexChars[3 * i + 1] = kDigits[b & 15];
  FCurrHexChars[3 * i + 2] = ' ';
  FCurrTextChars[i] = (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
}

void QelHexPanelModel::Refresh() {
  if (FNumberOfBytes <= 0) return;
  if (DataProvider)
    DataProvider(FDataStartAddr, static_cast<uint32_t>(FNumberOfBytes), FNewData.data());
  if (FbCurrDataValid) {
    // Value and age are compared separately: a byte rewritten with the same value needs a new
    // colour but no new characters.
    for (int i = 0; i < FNumberOfBytes; ++i) {
      const bool rawChanged = FNewData[i].Raw != FCurrData[i].Raw;
      const bool ageChanged = FNewData[i].Age != FCurrData[i].Age;
      FCurrData[i] = FNewData[i];
      if (rawChanged) convertByte(i);
      if (ageChanged) FCurrAttrs[i] = LUA_[FCurrData[i].Age];
    }
  } else {
    FCurrData = FNewData;
    for (int i = 0; i < FNumberOfBytes; ++i) {
      convertByte(i);
      FCurrAttrs[i] = LUA_[FCurrData[i].Age];
    }
    FbCurrDataValid = true;
  }
}

std::vector<QelHexPanelModel::Run> QelHexPanelModel::rowRuns(int row) const {
  std::vector<Run> runs;
  const int bpl = static_cast<int>(FDataBytesPerLine);
  if (row < 0 || row >= FNumberOfLines) return runs;
  int col = 0;
  if (FbShowAddr) {
    const uint32_t addr =
        (FDataStartAddr + static_cast<uint32_t>(row) * FDataBytesPerLine) & FHexAddrMask;
    std::string s;
    for (int d = static_cast<int>(FAddrDigits) - 1; d >= 0; --d)
      s += "0123456789ABCDEF"[(addr >> (4 * d)) & 15];
    s += ' ';
    runs.push_back({0, s, TAttr{FAddrForeColor, FAddrBackColor}});
    col = addrColumns();
  }
  const int first = row * bpl;
  // The cap on the byte count can leave the last rows short or empty, so the end of a row is
  // limited to the bytes held.
  const int last = std::min(first + bpl, FNumberOfBytes);
  // Serves both areas with the same colours, so hex and text break at the same bytes. If only
  // bytes 4 and 5 of a row differ in colour, the hex runs start 0, 12 and 18 columns into the
  // area.
  auto cut = [&](int charsPerByte, const std::vector<char>& chars, int startCol) {
    int i = first;
    while (i < last) {
      const TAttr a = FCurrAttrs[i];
      int end = i + 1;
      while (end < last && FCurrAttrs[end].Fore == a.Fore) ++end;
      runs.push_back({startCol + (i - first) * charsPerByte,
                      std::string(chars.begin() + static_cast<long>(i) * charsPerByte,
                                  chars.begin() + static_cast<long>(end) * charsPerByte),
                      a});
      i = end;
    }
  };
  cut(3, FCurrHexChars, col);
  if (FbShowText && last > first) cut(1, FCurrTextChars, col + 3 * bpl);
  return runs;
}

void QelHexPanelModel::moveBy(uint32_t delta) {
  setDataStartAddr(FDataStartAddr + delta);
}

void QelHexPanelModel::sendKey(char16_t code) {
  if (OnKey)
    OnKey(code);
  else
    LocalKeyPress(code);
}

// KeyDown has already sent the codes of navigation and function keys, so their text is not sent a
// second time. Enter sets the address first and then sends its character.
void QelHexPanelModel::KeyEvent(WidgetKey Key, int hexDigit, char16_t Text, bool HasText) {
  KeyDown(Key, hexDigit);
  if (HasText && (Key == WidgetKey::Other || Key == WidgetKey::Enter)) sendKey(Text);
}

// Hex digits collect into an address that Enter jumps to: 8, 0, 0, 0, Enter goes to 0x8000. Past
// eight digits the oldest drop out. Navigation and function keys leave a pending entry alone,
// while another non-digit key clears it. Enter with nothing typed goes to address 0.
void QelHexPanelModel::KeyDown(WidgetKey Key, int hexDigit) {
  if (const char16_t code = NavigationKeyCode(Key)) return sendKey(code);
  if (Key == WidgetKey::Enter) {
    const uint32_t addr = HexEntryAddr_;
    HexEntryAddr_ = 0;
    return setDataStartAddr(addr);
  }
  if (Key >= WidgetKey::F1 && Key <= WidgetKey::F12) return sendKey(FunctionKeyCode(Key));
  if (hexDigit >= 0 && hexDigit < 16)
    HexEntryAddr_ = HexEntryAddr_ * 16 + static_cast<uint32_t>(hexDigit);
  else
    HexEntryAddr_ = 0;
}

void QelHexPanelModel::LocalKeyPress(char16_t C) {
  const uint32_t row = FDataBytesPerLine;
  switch (C) {
    case keycode::Up:
      // Moving back adds the two's complement: from address 0 with 16 bytes a row, Up leads to
      // 0xFFFFFFF0.
      return moveBy(0u - row);
    case keycode::Down:
      return moveBy(row);
    case keycode::Left:
      return moveBy(0u - 1u);
    case keycode::Right:
      return moveBy(1);
    case keycode::PageUp:
      return moveBy(0u - 8 * row);
    case keycode::PageDown:
      return moveBy(8 * row);
    default:
      return;
  }
}

// Rotation below a full notch is kept for later events: three deltas of 50 move one row and leave
// 30. A positive delta moves to lower addresses.
void QelHexPanelModel::ProcessWheel(int WheelDelta) {
  FMouseDelta += WheelDelta;
  const int n = FMouseDelta / 120;
  FMouseDelta %= 120;
  if (n != 0) moveBy(static_cast<uint32_t>(-n) * FDataBytesPerLine);
}

QelHexPanelModel::Area QelHexPanelModel::areaOf(int col) const {
  switch (ConvCharXYToCurType(col, 0)) {
    case cpData:
      return {3, addrColumns()};
    case cpText:
      return {1, addrColumns() + 3 * static_cast<int>(FDataBytesPerLine)};
    default:
      return {};
  }
}

// With a 4-digit address, 16 bytes and text, columns 0..4 are address, 5..52 hex and 53..68 text.
TCurPos QelHexPanelModel::ConvCharXYToCurType(int X, int /*Y*/) const {
  const int a = addrColumns();
  const int bpl = static_cast<int>(FDataBytesPerLine);
  if (X < 0) return cpUnk;
  if (X < a) return cpAddr;
  if (X < a + 3 * bpl) return cpData;
  if (FbShowText && X < a + 4 * bpl) return cpText;
  return cpUnk;
}

// Outside the hex and text areas this gives the first byte of the row. With hex starting at column
// 5, column 11 in row 2 of 16 bytes is the start address + 32 + 2.
uint32_t QelHexPanelModel::addrAt(int col, int row) const {
  const Area area = areaOf(col);
  return FDataStartAddr + static_cast<uint32_t>(row) * FDataBytesPerLine +
         static_cast<uint32_t>(area.charsPerByte ? (col - area.start) / area.charsPerByte : 0);
}

bool QelHexPanelModel::DblClick(int col, int row) {
  const TCurPos where = ConvCharXYToCurType(col, row);
  if (row < 0 || (where != cpData && where != cpText)) return false;
  SelectedAddr_ = addrAt(col, row);
  return true;
}

// Saves the start cell, the scales and the start address, from which MouseMove works out the whole
// drag. A start row of -1 means that no drag is running.
void QelHexPanelModel::MouseDown(int col, int row, bool hadFocus) {
  const Area area = areaOf(col);
  FDragStartX = col;
  FDragStartY = row;
  FDragXScale = area.charsPerByte;
  FDragYScale = static_cast<int>(FDataBytesPerLine);
  FDragStartAddr = FDataStartAddr;
  MouseAddr_ = addrAt(col, row);
  // The first click on an unfocused panel only focuses it.
  if (!hadFocus) FDragStartY = -1;
}

void QelHexPanelModel::MouseMove(int col, int row) {
  if (!dragging()) return;
  // Measured from the drag's start, not from the last move, so rounding does not add up. Dragging
  // up from row 5 to row 3 with 16 bytes a row moves the address forward by 32; in the hex area
  // three columns make one byte.
  const int dx = FDragXScale ? (FDragStartX - col) / FDragXScale : 0;
  setDataStartAddr(FDragStartAddr + static_cast<uint32_t>((FDragStartY - row) * FDragYScale) +
                   static_cast<uint32_t>(dx));
}

}  // namespace tarn
