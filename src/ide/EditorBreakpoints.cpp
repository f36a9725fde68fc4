/*
 * Draws the breakpoint marks in the editor margin, changes them by mouse and keeps them in step
 * with the memory image. The low four bits of a line's UserFlags hold the value: 0 for none, 1 to
 * 9 for a program, 15 for a plain breakpoint. The line is the master copy, and the low half of a
 * cell's BreakpointByte repeats it. LinkEditorLinesToCells joins lines to cells; after that,
 * setLineValue updates both sides at once.
 */
#include "ide/EditorBreakpoints.h"

#include <QPainter>
#include <cmath>

#include "ide/EmulatorHost.h"
#include "ide/LineBreakpoints.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {
// 0x00BBGGRR, as the margin's colours are given.
QColor bgr(uint32_t c) {
  // Red sits in the lowest byte, so 0x800000 gives red 0, green 0 and blue 128.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}
constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kLightMagenta = 0xFF80FF;
constexpr uint32_t kPalePink = 0xFFC0FF;
constexpr uint32_t kFuchsia = 0xFF00FF;
}  // namespace

BreakpointMark MarkFor(int Value, bool bCode) {
  if (Value == 15) return bCode ? BreakpointMark::Disc : BreakpointMark::Ring;
  if (Value >= 1 && Value <= 9)
    return bCode ? BreakpointMark::ProgramOnCode : BreakpointMark::ProgramDigit;
  // 0 and the programs that no line carries (10..14).
  return bCode ? BreakpointMark::CodeDot : BreakpointMark::None;
}

// The handlers keep a pointer to this object, so it must live as long as the editor can call them.
void EditorBreakpoints::attach(TQelEditor& Editor) {
  Editor.OnShowUser2 = [this](TQelEditor& e, int Line, QPainter& p, const TRect& r, bool& show) {
    DrawUserArea(e, Line, p, r, show);
  };
  Editor.OnUser2Event = [this](TQelEditor& e, int Line, uint8_t Shift, TUserEvent Event,
                               bool& Captured, int X,
                               int Y) { UserMouseEvent(e, Line, Shift, Event, Captured, X, Y); };
}

// The line's user pointer is untyped; the cast holds because LinkEditorLinesToCells stores cell
// addresses there. It is null for a line that produced no memory.
TMemCell* EditorBreakpoints::lineCell(const TQelEditor& Editor, int Line) {
  return static_cast<TMemCell*>(Editor.Doc.GetLineUser(Line));
}

int EditorBreakpoints::lineValue(const TQelEditor& Editor, int Line) {
  if (!Editor.Doc.IsValidLine(Line)) return 0;
  return Editor.Doc.LineRec(Line).UserFlags & 15;
}

void EditorBreakpoints::setLineValue(TQelEditor& Editor, int Line, int Value) {
  if (!Editor.Doc.IsValidLine(Line)) return;
  TLine& l = Editor.Doc.LineRec(Line);
  l.UserFlags = WithBreakpointValue(l.UserFlags, Value);
  // Only the low half of the byte is replaced: 0x30 with value 15 becomes 0x3F. A line without a
  // cell keeps its value in UserFlags, and the next linking hands it on.
  if (TMemCell* cell = lineCell(Editor, Line))
    cell->BreakpointByte = static_cast<uint8_t>((l.UserFlags & 15) | (cell->BreakpointByte & 0xF0));
  Editor.update();
}

void EditorBreakpoints::DrawUserArea(TQelEditor& Editor, int Line, QPainter& Canvas, const TRect& R,
                                     bool& ShowText) {
  ShowText = false;
  const int cx = (R.Left + R.Right) / 2;
  const int cy = (R.Top + R.Bottom) / 2;
  const int w = R.Right - R.Left;
  const int h = R.Bottom - R.Top;
  const TMemCell* cell = lineCell(Editor, Line);
  const bool code = cell && cell->Executable;
  const int n = lineValue(Editor, Line);
  // Paired with the restore at the end, so pen, brush and font changes do not leak into the
  // editor's own drawing.
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, true);
  const auto ellipse = [&](int r) { Canvas.drawEllipse(QRect(cx - r, cy - r, 2 * r, 2 * r)); };
  const auto digit = [&](uint32_t colour) {
    Canvas.setPen(bgr(colour));
    QFont f = Canvas.font();
    f.setPixelSize(12);
    Canvas.setFont(f);
    Canvas.drawText(QRect(cx - 3, cy - 8, 12, 16), Qt::AlignLeft | Qt::AlignTop,
                    QString::number(n));
  };
  switch (MarkFor(n, code)) {
    case BreakpointMark::None:
      break;
    case BreakpointMark::CodeDot:
      Canvas.setPen(bgr(kNavy));
      Canvas.setBrush(bgr(kNavy));
      ellipse(2);
      break;
    case BreakpointMark::ProgramDigit:
      digit(kLightMagenta);
      break;
    case BreakpointMark::ProgramOnCode:
      Canvas.setPen(QPen(bgr(kPalePink), 2));
      Canvas.setBrush(bgr(kPalePink));
      // Halving and doubling makes the sides even, so the box stays centred: a width of 15 gives
      // 14, with 7 on each side.
      Canvas.drawRect(QRect(cx - w / 2, cy - h / 2, w / 2 * 2, h / 2 * 2));
      digit(kFuchsia);
      break;
    case BreakpointMark::Ring:
      Canvas.setPen(QPen(bgr(kRed), 2));
      Canvas.setBrush(Editor.palette().color(QPalette::Button));
      ellipse(6);
      break;
    case BreakpointMark::Disc:
      Canvas.setPen(QPen(bgr(kRed), 2));
      Canvas.setBrush(bgr(kRed));
      ellipse(6);
      break;
  }
  Canvas.restore();
}

void EditorBreakpoints::UserMouseEvent(TQelEditor& Editor, int Line, uint8_t Shift,
                                       TUserEvent Event, bool& Captured, int X, int Y) {
  switch (Event) {
    case ueMouseDown: {
      MouseCapturedX = X;
      MouseCapturedY = Y;
      const bool had = lineValue(Editor, Line) != 0;
      // With SHIFT, the click sets program 1 and starts a drag that picks another. A plain click
      // toggles: any value is removed, and an empty line gets 15.
      if (Shift & ssShift) {
        setLineValue(Editor, Line, 1);
        // The drag keeps changing the clicked line even when the mouse moves over others.
        MouseCapturedLine = Line;
        Captured = true;
      } else {
        setLineValue(Editor, Line, had ? 0 : 15);
      }
      break;
    }
    case ueMouseMove: {
      if (!Captured) break;
      const double dx = X - MouseCapturedX;
      const double dy = Y - MouseCapturedY;
      // Every 16 pixels from the click pick the next program, 1 to 9 and round.
      const auto d = static_cast<int64_t>(std::nearbyint(std::sqrt(dx * dx + dy * dy) / 16));
      // The distance is rounded, so program 2 comes just past 8 pixels. A move of 30 by 40 is 50
      // pixels, 3.125 steps, and gives 4; at 144 pixels the ninth step is back at 1.
      setLineValue(Editor, MouseCapturedLine, static_cast<int>(d % 9) + 1);
      break;
    }
    case ueDblClk:
    case ueMouseUp:
      break;
  }
}

bool SetSourceLineBreakpoint(EmulatorHost& Host, int Source, int Line, int Value) {
  TQelEditor* e = Source >= 0 ? Host.editorOf(Source) : nullptr;
  if (!e || !e->Doc.IsValidLine(Line)) return false;
  EditorBreakpoints::setLineValue(*e, Line, Value);
  return true;
}

// One walk over the image: the line marks cleared and set again in the same
// step, and a cell written only when its marks change, so that the blank
// part of the image (most of it) is read, never written: writing it would
// make the system back every page of it at every stop.
void LinkEditorLinesToCells(EmulatorHost& Host, MemoryImage& Memory) {
  TMemCell* cells = Memory.MemCells.get();
  for (int s = 0; s < 256; ++s)
    if (TQelEditor* e = Host.editorOf(s))
      for (int l = 1; l <= e->Doc.FnLines(); ++l) e->Doc.SetLineUser(l, nullptr);
  int32_t file = -1;
  uint32_t line = 0;
  for (uint32_t i = 0; i < kMemCellCount; ++i) {
    TMemCell& c = cells[i];
    // Done ahead of the skip below, so old marks also vanish from cells inside a run.
    if (c.BreakpointByte & 0x0F) c.BreakpointByte &= 0xF0;
    // Neighbouring cells of the same source line form one run, and only its first cell is linked
    // and marked. A three-byte instruction thus carries its mark on its first byte.
    if (i > 0 && c.SourceFile == file && c.SourceLine == line) continue;
    file = c.SourceFile;
    line = c.SourceLine;
    if (file < 0) continue;
    TQelEditor* e = Host.editorOf(file);
    const int n = static_cast<int>(line);
    if (!e || !e->Doc.IsValidLine(n)) continue;
    // A line that fills several separate runs ends up linked to the first cell of the last run,
    // while the first cell of each run gets the mark.
    e->Doc.SetLineUser(n, &c);
    c.BreakpointByte |= static_cast<uint8_t>(e->Doc.LineRec(n).UserFlags & 15);
  }
}

}  // namespace tarn
