#pragma once
// Breakpoints in the source editors' margin: each line's breakpoint value
// (the low four bits of its user flags: 15 unconditional, 1..9 condition
// program n, 0 none) is drawn in the second user column and set by clicks
// there; a Shift-drag picks the program number. A change goes into the
// line's memory cell at once, so it acts without a new assembly.
#include <cstdint>

#include "editor/qt/QelEditor.h"

class QPainter;

namespace tarn {

struct TMemCell;

// The line's user flags with breakpoint value Value; every other bit kept.
constexpr uint16_t WithBreakpointValue(uint16_t UserFlags, int Value) {
  return static_cast<uint16_t>((UserFlags & 0xFFF0) | (Value & 15));
}

// What the margin shows for a line.
enum class BreakpointMark { None, CodeDot, ProgramDigit, ProgramOnCode, Ring, Disc };
BreakpointMark MarkFor(int Value, bool bCode);

class EditorBreakpoints {
 public:
  // Gives the editor the margin painter and mouse handler.
  void attach(TQelEditor& Editor);

  void DrawUserArea(TQelEditor& Editor, int Line, QPainter& Canvas, const TRect& R, bool& ShowText);
  void UserMouseEvent(TQelEditor& Editor, int Line, uint8_t Shift, TUserEvent Event, bool& Captured,
                      int X, int Y);

  // The breakpoint value of a line and setting it (with its cell).
  static int lineValue(const TQelEditor& Editor, int Line);
  static void setLineValue(TQelEditor& Editor, int Line, int Value);
  static TMemCell* lineCell(const TQelEditor& Editor, int Line);

  int MouseCapturedLine = 0;
  int MouseCapturedX = 0;
  int MouseCapturedY = 0;
};

}  // namespace tarn
