/*
 * Interprets incoming characters as terminal output on a grid of coloured cells and turns mapped
 * keys into codes. WriteChar picks a writer by style, and the writers reduce each code to caret
 * moves, cell writes and row rotations, reported through changed and caretMoved. FEscExpect and
 * FEscIndex carry an escape sequence from one character to the next. Keys leave through sendKey,
 * which feeds them back into the model when OnKey is unset, so code that sends keys can be
 * re-entered. In VT52 style a stopped screen diverts input to a ring until ReleaseHold replays it.
 */
#include "ide/QelConsoleModel.h"

#include <algorithm>

namespace tarn {

// A single miss does not end the search, since a larger size may fit again. If 14 is the last fit,
// sizes 15 to 24 miss and 14 is returned.
int SearchFontSize(const std::function<bool(int Size)>& fits) {
  int best = 0;
  int misses = 0;
  for (int size = 1; size <= 127 && misses < 10; ++size) {
    if (fits(size)) {
      best = size;
      misses = 0;
    } else {
      ++misses;
    }
  }
  return best;
}

namespace {
// A grid side beyond any screen; larger requests are cut to it, so a bad size
// never costs more memory than this.
constexpr int kMaxGridSide = 1024;
}  // namespace

QelConsoleModel::QelConsoleModel() {
  FcAttr = MakeAttr(clBlack, clBtnFace);
  FcWidth = 80;
  FcHeight = 25;
  createGrid();
}

void QelConsoleModel::changed(const CellRect& r) {
  if (OnChanged) OnChanged(r);
}

void QelConsoleModel::caretMoved() {
  if (OnCaret) OnCaret();
}

void QelConsoleModel::createGrid() {
  if (FcWidth > 0 && FcHeight > 0)
    FLines.assign(FcHeight, std::vector<TChar>(FcWidth, TChar{u' ', FcAttr}));
  else
    FLines.clear();
  // A smaller grid keeps the caret on it.
  FCaretX = std::clamp(FCaretX, 0, std::max(FcWidth - 1, 0));
  FCaretY = std::clamp(FCaretY, 0, std::max(FcHeight - 1, 0));
  Clear();
}

void QelConsoleModel::setcWidth(int Value) {
  Value = std::clamp(Value, 0, kMaxGridSide);
  if (Value == FcWidth) return;
  FcWidth = Value;
  createGrid();
}

void QelConsoleModel::setcHeight(int Value) {
  Value = std::clamp(Value, 0, kMaxGridSide);
  if (Value == FcHeight) return;
  FcHeight = Value;
  createGrid();
}

void QelConsoleModel::setcAttr(TAttr Value) {
  FcAttr = Value;
  Clear();
}

// Affects later writes and blanks only; unlike setcAttr it leaves the cells on the grid alone. It
// also replaces a highlight foreground that an escape sequence had selected.
void QelConsoleModel::setclNormalForeground(TColor c) {
  FclNormalForeground = c;
  FcAttr.Fore = c;
}

void QelConsoleModel::setclNormalBackground(TColor c) {
  FclNormalBackground = c;
  FcAttr.Back = c;
}

void QelConsoleModel::setbCursorVisible(bool Value) {
  FbCursorVisible = Value;
  caretMoved();
}

// Choosing the current style changes nothing, so a pending sequence or hold survives. A real
// change forces 80 x 24, which clears a grid of another size, such as the initial 80 x 25.
void QelConsoleModel::setStyle(TStyle Value) {
  if (Value == FStyle) return;
  // A sequence begun in the old style must not be completed by characters of the new one.
  FEscExpect = 0;
  FEscIndex = 0;
  if (Value == sVT52) {
    FbVT52_HoldCount = -1;
    FbVT52_GraphicsMode = false;
    // Nothing held stays behind once hold screen is off.
    FQueuepIn = FQueuepOut = 0;
    heldLineFeed_ = false;
  }
  if (FcWidth != 80 || FcHeight != 24) {
    FcWidth = 80;
    FcHeight = 24;
    createGrid();
  }
  FStyle = Value;
}

void QelConsoleModel::blankRow(int Y) {
  std::fill(FLines[Y].begin(), FLines[Y].end(), TChar{u' ', FcAttr});
}

// Works apart from the caret and the current attribute. Text wraps at the right edge and is
// dropped past the last row, without scrolling; control codes are stored like other characters.
void QelConsoleModel::WriteString(int X, int Y, const std::u16string& S, TAttr A) {
  if (FcWidth <= 0 || Y < 0 || Y >= FcHeight) return;
  while (X >= FcWidth) {
    X -= FcWidth;
    ++Y;
  }
  // A lastRow above firstRow means that nothing was written, which suppresses the report.
  int firstRow = Y, lastRow = Y - 1;
  int minCol = FcWidth, maxCol = 0;
  for (char16_t ch : S) {
    if (X >= FcWidth) {
      X = 0;
      ++Y;
    }
    if (Y >= FcHeight) break;
    if (X >= 0) {
      FLines[Y][X] = TChar{ch, A};
      lastRow = Y;
      minCol = std::min(minCol, X);
      maxCol = std::max(maxCol, X + 1);
    }
    ++X;
  }
  if (lastRow >= firstRow) {
    if (lastRow > firstRow) minCol = 0, maxCol = FcWidth;
    changed({minCol, firstRow, maxCol, lastRow + 1});
  }
}

void QelConsoleModel::Write(const std::u16string& S) {
  for (char16_t c : S) WriteChar(c);
}

void QelConsoleModel::LocalKeyPress(char16_t C) {
  WriteChar(C);
  if (C == 13) {
    MoveCursorDown();
    ClearLine(FCaretY);
    // The typed line is now one row above the caret, even after a scroll: on row 24 of 25 the
    // caret stays at 24 while the line moves to 23. The new row is cleared first, so output of the
    // handler starts on a blank one.
    if (OnCommand) OnCommand(ReadScreenLine(FCaretY - 1));
  }
}

std::string QelConsoleModel::ReadScreenLine(int Y) const {
  if (Y < 0 || Y >= FcHeight) return {};
  std::string s;
  for (const TChar& c : FLines[Y]) s += static_cast<char>(c.Char & 0xFF);
  // For a blank row find_last_not_of gives npos, and adding one wraps it to 0, so the whole string
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void QelConsoleModel::Clear() {
  for (int y = 0; y < FcHeight; ++y) blankRow(y);
  changedAll();
}

void QelConsoleModel::GotoXY(int X, int Y) {
  FCaretX = std::clamp(X, 0, std::max(FcWidth - 1, 0));
  FCaretY = std::clamp(Y, 0, std::max(FcHeight - 1, 0));
  caretMoved();
}

void QelConsoleModel::WriteAtCursor(char16_t C) {
  if (!inGrid(FCaretX, FCaretY)) return;
  FLines[FCaretY][FCaretX] = TChar{C, FcAttr};
  changed({FCaretX, FCaretY, FCaretX + 1, FCaretY + 1});
}

void QelConsoleModel::MoveCursorUp() {
  if (FCaretY > 0)
    --FCaretY;
  else
    ScrollDown();
  caretMoved();
}

// On the last row the caret stays and the contents scroll up instead, losing the top row;
// MoveCursorUp mirrors this on the first row.
void QelConsoleModel::MoveCursorDown() {
  if (FCaretY < FcHeight - 1)
    ++FCaretY;
  else
    ScrollUp();
  caretMoved();
}

void QelConsoleModel::MoveCursorLeft() {
  if (FCaretX > 0) {
    --FCaretX;
    caretMoved();
  } else {
    // Column 0 wraps to the end of the row above, and MoveCursorUp sends the caret report. From
    // the top left corner this scrolls the grid down.
    FCaretX = std::max(FcWidth - 1, 0);
    MoveCursorUp();
  }
}

void QelConsoleModel::MoveCursorRight() {
  if (FCaretX < FcWidth - 1) {
    ++FCaretX;
    caretMoved();
  } else {
    FCaretX = 0;
    MoveCursorDown();
  }
}

void QelConsoleModel::MoveCursorCRET() {
  FCaretX = 0;
  caretMoved();
}

void QelConsoleModel::MoveCursorHome() {
  GotoXY(0, 0);
}

void QelConsoleModel::MoveCursorBS() {
  // The step comes first so that the cell before the caret is blanked, not the one under it.
  MoveCursorLeft();
  WriteAtCursor(u' ');
}

void QelConsoleModel::MoveCursorDel() {
  deleteAtCaret();
}

void QelConsoleModel::MoveCursorIns() {
  MoveCursorHome();
}

void QelConsoleModel::ScrollUp() {
  if (FcHeight <= 0) return;
  std::rotate(FLines.begin(), FLines.begin() + 1, FLines.end());
  blankRow(FcHeight - 1);
  changedAll();
}

void QelConsoleModel::ScrollDown() {
  if (FcHeight <= 0) return;
  std::rotate(FLines.rbegin(), FLines.rbegin() + 1, FLines.rend());
  blankRow(0);
  changedAll();
}

void QelConsoleModel::InsertLine(int Line) {
  if (Line < 0 || Line >= FcHeight) return;
  std::rotate(FLines.begin() + Line, FLines.end() - 1, FLines.end());
  blankRow(Line);
  changedAll();
}

void QelConsoleModel::DeleteLine(int Line) {
  if (Line < 0 || Line >= FcHeight) return;
  std::rotate(FLines.begin() + Line, FLines.begin() + Line + 1, FLines.end());
  blankRow(FcHeight - 1);
  changedAll();
}

// Shifts part of row StartY by one cell, in a direction set by the order of the columns. In a
// four-column row "abcd", 1 to 3 deletes a cell and gives "acd ", while 3 to 1 opens a blank and
// gives "a bc".
void QelConsoleModel::ScrollRegion(int StartX, int EndX, int StartY, int /*EndY*/) {
  if (FcWidth <= 0 || FcHeight <= 0) return;
  int y = std::clamp(StartY, 0, FcHeight - 1);
  StartX = std::clamp(StartX, 0, FcWidth - 1);
  EndX = std::clamp(EndX, 0, FcWidth - 1);
  if (StartX == EndX) return;
  auto& row = FLines[y];
  if (StartX < EndX)
    for (int x = StartX; x < EndX; ++x) row[x] = row[x + 1];
  else
    for (int x = StartX; x > EndX; --x) row[x] = row[x - 1];
  row[EndX] = TChar{u' ', FcAttr};
  changed({0, y, FcWidth, y + 1});
}

void QelConsoleModel::ClearLine(int Y) {
  if (Y < 0 || Y >= FcHeight) return;
  blankRow(Y);
  changed({0, Y, FcWidth, Y + 1});
}

void QelConsoleModel::ClearToEndOfLine(int StartX, int Y) {
  if (Y < 0 || Y >= FcHeight) return;
  for (int x = std::max(StartX, 0); x < FcWidth; ++x) FLines[Y][x] = TChar{u' ', FcAttr};
  changed({0, Y, FcWidth, Y + 1});
}

void QelConsoleModel::sendKey(char16_t Code) {
  if (OnKey)
    OnKey(Code);
  else
    LocalKeyPress(Code);
}

// Only the low byte counts. While a VT52 hold has stopped the screen, characters are queued
// undecoded, so escape sequences are replayed intact later. VT100 style discards its input.
void QelConsoleModel::WriteChar(char16_t C) {
  unsigned c = C & 0xFF;
  switch (FStyle) {
    case sNormal:
      if (bSupportEscapes)
        writeKaypro(c);
      else
        writeSimple(c);
      break;
    case sADM3A:
      writeADM3A(c);
      break;
    case sVT52:
      if (FbVT52_HoldCount == 0)
        queueChar(c);
      else
        writeVT52(c);
      break;
    case sVT100:
      break;
  }
}

void QelConsoleModel::writeSimple(unsigned c) {
  switch (c) {
    case 1:
      MoveCursorUp();
      break;
    case 2:
    case 10:
      MoveCursorDown();
      break;
    case 3:
      MoveCursorLeft();
      break;
    case 4:
      MoveCursorRight();
      break;
    case 5:
      ScrollRegion(FcWidth - 1, FCaretX, FCaretY, FCaretY);
      break;
    case 8:
      MoveCursorBS();
      break;
    case 12:
    case 128:
      Clear();
      MoveCursorHome();
      break;
    case 13:
      MoveCursorCRET();
      break;
    case 15:
    case 22:
      deleteAtCaret();
      break;
    case 23: {
      if (!inGrid(0, FCaretY)) break;
      // Finds the column after the last character that is not a space; a full row gives FcWidth,
      // hence the limit to the last column below.
      int x = FcWidth;
      while (x > 0 && FLines[FCaretY][x - 1].Char == u' ') --x;
      GotoXY(std::min(x, FcWidth - 1), FCaretY);
      break;
    }
    case 27:
      ClearLine(FCaretY);
      MoveCursorCRET();
      break;
    default:
      if (c >= 32 && c <= 127) {
        WriteAtCursor(static_cast<char16_t>(c));
        MoveCursorRight();
      }
  }
}

void QelConsoleModel::writeKaypro(unsigned c) {
  if (FEscExpect) return collectEscape(c);
  switch (c) {
    case 7:
      MoveCursorLeft();
      break;
    case 8:
      MoveCursorBS();
      break;
    case 10:
      MoveCursorDown();
      break;
    case 11:
      MoveCursorUp();
      break;
    case 12:
      MoveCursorRight();
      break;
    case 13:
      MoveCursorCRET();
      break;
    case 15:
      deleteAtCaret();
      break;
    case 24:
      ClearToEndOfLine(FCaretX, FCaretY);
      break;
    case 26:
    case 128:
      Clear();
      MoveCursorHome();
      break;
    case 27:
      FEscExpect = 1;
      FEscIndex = 0;
      break;
    default:
      WriteAtCursor(static_cast<char16_t>(c));
      MoveCursorRight();
  }
}

void QelConsoleModel::writeADM3A(unsigned c) {
  if (FEscExpect) return collectEscape(c);
  switch (c) {
    case 8:
      MoveCursorBS();
      break;
    case 10:
      MoveCursorDown();
      break;
    case 11:
      MoveCursorUp();
      break;
    case 12:
      MoveCursorRight();
      break;
    case 13:
      MoveCursorCRET();
      break;
    case 26:
      Clear();
      MoveCursorHome();
      break;
    case 27:
      FEscExpect = 1;
      FEscIndex = 0;
      break;
    case 30:
      MoveCursorHome();
      break;
    default:
      if (c >= 32 && c <= 127) {
        WriteAtCursor(static_cast<char16_t>(c));
        MoveCursorRight();
      }
  }
}

void QelConsoleModel::writeVT52(unsigned c) {
  if (FEscExpect) return collectEscape(c);
  switch (c) {
    case 8:
      if (FCaretX >= 1) MoveCursorLeft();
      break;
    // From column 5 the caret goes to (5 + 4) & ~3 = 8. From 79 the result is 80, which GotoXY
    // cuts to 79 on an 80-column grid.
    case 9:
      // Tab stops every four columns, kept on the grid.
      GotoXY((FCaretX + 4) & ~3, FCaretY);
      break;
    case 10:
      vt52LineFeed();
      break;
    case 12:
      Clear();
      GotoXY(0, 23);
      break;
    case 13:
      MoveCursorCRET();
      break;
    case 27:
      FEscExpect = 1;
      FEscIndex = 0;
      break;
    default:
      if (c >= 32 && c <= 127) {
        WriteAtCursor(static_cast<char16_t>(c));
        MoveCursorRight();
      }
  }
}

void QelConsoleModel::vt52LineFeed() {
  if (FCaretY < FcHeight - 1) {
    ++FCaretY;
    caretMoved();
    return;
  }
  // The count is -1 with hold off and 0 while the screen is stopped. A positive count falls with
  // each line feed on the last row, so at 1 the next one stops the screen.
  if (FbVT52_HoldCount > 0 && --FbVT52_HoldCount == 0) {
    // The screen stops here: this line feed waits at the head of the ring
    // for the release that lets it scroll.
    ungetChar(10);
    heldLineFeed_ = true;
    // Sent last because without OnKey the 19 comes back through WriteChar, where the count of 0
    // queues it behind the held line feed.
    sendKey(19);
    return;
  }
  ScrollUp();
}

// Each sequence starts with an expected length of 1, and its first byte decides whether to extend
// it. After '=' the length becomes 3, so two more bytes are collected before anything happens.
void QelConsoleModel::collectEscape(unsigned c) {
  FEscBytes[FEscIndex] = static_cast<uint8_t>(c);
  ++FEscIndex;
  if (FEscIndex < FEscExpect) return;
  if (FEscIndex == 1) {
    bool kaypro = FStyle == sNormal;
    if ((c == '=' && FStyle != sVT52) || (c == 'Y' && FStyle == sVT52)) {
      FEscExpect = 3;
      return;
    }
    if (kaypro && (c == 'B' || c == 'C')) {
      FEscExpect = 2;
      return;
    }
  }
  actOnEscape();
}

void QelConsoleModel::actOnEscape() {
  // The sequence ends before it acts: an action may send keys that the
  // console writes back to itself.
  uint8_t n = FEscIndex;
  FEscExpect = 0;
  FEscIndex = 0;
  const uint8_t first = FEscBytes[0];
  if (n == 3) {
    // The row comes before the column, each offset by 32: '=' followed by 37 and 42 goes to row 5,
    // column 10.
    GotoXY(FEscBytes[2] - 32, FEscBytes[1] - 32);
    return;
  }
  if (FStyle == sNormal) {
    const uint8_t second = FEscBytes[1];
    if (n == 1) {
      if (first == 'E') InsertLine(FCaretY);
      if (first == 'R') DeleteLine(FCaretY);
    } else if (first == 'B') {
      if (second == '0') FcAttr.Back = FclHighlightBackground;
      if (second == '1') FcAttr.Fore = FclHighlightForeground;
      if (second == '4') setbCursorVisible(true);
    } else if (first == 'C') {
      if (second == '0') FcAttr.Back = FclNormalBackground;
      if (second == '1') FcAttr.Fore = FclNormalForeground;
      if (second == '4') setbCursorVisible(false);
    }
    return;
  }
  if (FStyle != sVT52) return;
  switch (first) {
    case 'A':
    case 'I':
      MoveCursorUp();
      break;
    case 'B':
      MoveCursorDown();
      break;
    case 'C':
      MoveCursorRight();
      break;
    case 'D':
      MoveCursorLeft();
      break;
    case 'F':
      FbVT52_GraphicsMode = true;
      break;
    case 'G':
      FbVT52_GraphicsMode = false;
      break;
    case 'H':
      GotoXY(0, 0);
      break;
    case 'Z':
      sendKey(27);
      sendKey(u'/');
      sendKey(u'K');
      break;
    case '[':
      FbVT52_HoldCount = 1;
      break;
    case '\\':
      FbVT52_HoldCount = -1;
      break;
    default:
      break;
  }
}

// One slot stays unused so that equal indices can mean empty, which limits the ring to 255
// entries.
void QelConsoleModel::queueChar(unsigned c) {
  int next = (FQueuepIn + 1) % 256;
  if (next == FQueuepOut) return;  // full: dropped
  FQueue[FQueuepIn] = static_cast<uint16_t>(c);
  FQueuepIn = next;
}

// Puts a character ahead of the oldest entry. ReleaseHold removes an entry before replaying it,
// which leaves a free slot if that entry stops the screen again.
void QelConsoleModel::ungetChar(unsigned c) {
  int prev = (FQueuepOut + 255) % 256;
  if (prev == FQueuepIn) return;
  FQueuepOut = prev;
  FQueue[FQueuepOut] = static_cast<uint16_t>(c);
}

void QelConsoleModel::ReleaseHold() {
  if (FStyle != sVT52 || FbVT52_HoldCount != 0) return;
  // The held line feed scrolls directly instead of through vt52LineFeed, so it does not use up
  // this count. The next line feed on the last row therefore stops the screen again.
  FbVT52_HoldCount = 1;
  if (heldLineFeed_ && FQueuepOut != FQueuepIn) {
    // The line that stopped the screen is the one released.
    heldLineFeed_ = false;
    FQueuepOut = (FQueuepOut + 1) % 256;
    ScrollUp();
  }
  while (FQueuepOut != FQueuepIn && FbVT52_HoldCount != 0) {
    unsigned c = FQueue[FQueuepOut];
    FQueuepOut = (FQueuepOut + 1) % 256;
    writeVT52(c);
  }
  // The 17 that answers the 19 goes out only once the ring has drained; if the replay stopped
  // again, vt52LineFeed has sent another 19.
  if (FbVT52_HoldCount != 0) sendKey(17);
}

// Keys sent as one code return false, and KeyEvent then keeps their text from following. The VT52
// sequences are ones actOnEscape understands, so without OnKey the arrow keys move the caret here.
bool QelConsoleModel::KeyDown(WidgetKey Key) {
  auto send = [this](char16_t code) {
    sendKey(code);
    return false;
  };
  auto escape = [this](char16_t code) {
    sendKey(27);
    sendKey(code);
    return true;
  };
  if (Key >= WidgetKey::F1 && Key <= WidgetKey::F12) return send(FunctionKeyCode(Key));
  if (Key == WidgetKey::Backspace) return send(8);
  switch (FStyle) {
    case sNormal:
      if (const char16_t code = NavigationKeyCode(Key)) return send(code);
      return false;
    case sADM3A:
      if (Key == WidgetKey::Home) return send(30);
      if (Key == WidgetKey::Delete) return send(8);
      return false;
    case sVT52:
      switch (Key) {
        case WidgetKey::Home:
          return escape(u'H');
        case WidgetKey::Left:
          return escape(u'D');
        case WidgetKey::Up:
          return escape(u'A');
        case WidgetKey::Right:
          return escape(u'C');
        case WidgetKey::Down:
          return escape(u'B');
        case WidgetKey::Delete:
          return send(8);
        case WidgetKey::ScrollLock:
          ReleaseHold();
          return true;
        default:
          return false;
      }
    case sVT100:
      return false;
  }
  return false;
}

void QelConsoleModel::KeyEvent(WidgetKey Key, char16_t Text, bool HasText) {
  if (KeyDown(Key)) return;
  // Only keys that type a character reach the key-press path; Backspace
  // has sent its code already.
  if (!HasText || (Key != WidgetKey::Other && Key != WidgetKey::Enter)) return;
  sendKey(Text);
}

}  // namespace tarn
