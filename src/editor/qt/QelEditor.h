#pragma once
// The source editor control: a widget that paints every pixel of its rows
// itself (margin columns, coloured tokens, selection, messages, fold marks,
// overlay, caret) over the headless document and view, and turns mouse,
// wheel and keys into the view's commands. The layout steps of the first
// paint run without painting (PrepareLayout), so tests measure the same
// geometry the widget paints with.
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorDocument.h"
#include "editor/EditorView.h"
#include "editor/KeyMap.h"
#include "editor/qt/QelScrollBar.h"
#include "editor/qt/QtClipboard.h"

class QPainter;

namespace tarn {

enum TUserEvent : uint8_t { ueDblClk, ueMouseDown, ueMouseMove, ueMouseUp };
enum TMouseSelState : uint8_t { mssNull, mssInChars, mssInMargin };

struct TMouseState {
  bool CapturedByUser = false;
  bool CapturedByUser2 = false;
  uint8_t Shift = 0;
  bool Left = false, Middle = false, Right = false;
  TVisibleField Field = vfVoid;
  int32_t MouseCharX = 0, MouseCharY = 0;
};

// One font setting: face, size and colour; the colour the rows paint with
// and the twelve syntax colours live in the view (TFixedFontColours), and
// SetTextFont and SetZoomFont copy Color there.
struct TFixedFont {
  std::string Name = "Courier New";
  int Size = 12;
  TColor Color = clWindowText;
  TColor SelColor = clHighlightText;
  TColor SelBkGnd = clHighlight;
};

// The widget font for a setting: the named face, falling back through
// fontconfig to a fixed-pitch face that Debian has.
QFont MakeEditorFont(const TFixedFont& F);

class TQelEditor : public QWidget {
 public:
  explicit TQelEditor(QWidget* Parent = nullptr);
  ~TQelEditor() override;

  EditorDocument Doc;
  EditorView View{Doc};
  EditorKeyMap KeyMap;
  QtClipboard Clip;
  TQelScrollBar* HSB;
  TQelScrollBar* VSB;

  // ---- Fonts and colours -------------------------------------------------
  TFixedFont FTextFont, FZoomFont;
  void SetTextFont(const TFixedFont& F);
  void SetZoomFont(const TFixedFont& F);
  // The change notification of both font settings and of their syntax
  // colours; nothing before the first paint.
  void FontChanged();
  // The font settings' writers (F is FTextFont or FZoomFont): a value that
  // differs is stored and raises the setting's change.
  void SetFontName(TFixedFont& F, const std::string& Name);
  void SetFontSize(TFixedFont& F, int Size);
  void SetFontColor(TFixedFont& F, TColor C);
  void SetSelColor(TFixedFont& F, TColor C);
  void SetSelBkGnd(TFixedFont& F, TColor C);
  // The writers of one of the twelve syntax colours of View.TextFont or
  // View.ZoomFont. A new own colour notifies only while the setting's
  // colour is not used in its place; switching to the setting's colour
  // notifies when that differs from the own one, switching back never.
  void SetOverrideColor(TColorOverride& O, TColor C);
  void SetOverrideParentColor(TColorOverride& O, bool B);
  void SetOverrideBold(TColorOverride& O, bool B);
  void SetOverrideUnderline(TColorOverride& O, bool B);
  const TFixedFont& ActiveFont() const { return View.bZoomed() ? FZoomFont : FTextFont; }
  const TFixedFontColours& ActiveColours() const {
    return View.bZoomed() ? View.ZoomFont : View.TextFont;
  }
  TColor MarginColor = clBtnFace, MarginLineColor = clBtnHighlight, MarginLine2Color = clBtnShadow;
  void SetMarginColor(TColor C);
  void SetMarginLineColor(TColor C);
  void SetMarginLine2Color(TColor C);
  bool EraseBackGround = false;

  // ---- Cells and margin --------------------------------------------------
  int CharacterWidth = 8, PaddingXPerChar = 0, FCharacterWidthOnScreen = 8;
  void SetCharacterWidth(int W, bool Force);
  void SetPaddingXPerChar(int P);
  // Sets every column edge for Fields; 0 (and no change) before the first paint.
  int LayoutMarginColumns(TVisibleFields Fields);
  void SetMargin(int W);
  // Separator x per column, 0 for none (the date and time share vfDate's).
  std::array<int32_t, vfNone + 1> Delx{};
  int HSBSize = 16, VSBSize = 16;
  void SetHorzSize(int H);
  void SetVertSize(int W);
  int FBlinkTime = 500;
  void SetBlinkTime(int T);

  // The layout part of a paint: the first-paint steps, the cell metrics of
  // the active font, the text area, the scroll bars and their ranges.
  // Returns true when it ran the first-paint steps.
  bool PrepareLayout();
  TRect EditArea, LMargin;
  bool FbPaintZoomed = false;

  void VScrollEvent(TScrollCode Code, int& ScrollPos);
  void HScrollEvent(TScrollCode Code, int& ScrollPos);

  // ---- Mouse -------------------------------------------------------------
  void ProcessMouseDown(Qt::MouseButton Button, uint8_t Shift, int X, int Y);
  void ProcessMouseMove(uint8_t Shift, int X, int Y);
  void ProcessMouseUp(Qt::MouseButton Button, uint8_t Shift, int X, int Y);
  void ProcessDblCLick(uint8_t Shift, int X, int Y);
  void ProcessWheel(uint8_t Shift, int WheelDelta, int X, int Y);
  void WordAtColumn(int Line, int Col, std::string& S, bool FromStart, int& Start) const;
  int MouseX = 0, MouseY = 0;
  bool MouseLeft = false, MouseMiddle = false, MouseRight = false;
  TMouseSelState MouseSelState = mssNull;
  bool DblClickF = false;
  int AutoSelX = 0, AutoSelY = 0, AutoMode = 0;
  int MouseDelta = 0, MouseWheel = 0;
  bool FbMouseWheelPageModeFixedLines = false;
  int FMouseWheelPageModeFixedLineCount = 3;
  double FbMouseWheelPageModeFraction = 0.5;
  // Lines per notch as the system sets it; below 1 means by pages.
  int WheelScrollLines = 3;
  std::string MouseStr, MouseStrLine;
  int MouseCol = 0, MouseLine = 0, OverlayX = 0, OverlayY = 0;
  TMouseState FMouseState;
  using UserEvent = std::function<void(TQelEditor&, int Line, uint8_t Shift, TUserEvent Event,
                                       bool& Captured, int X, int Y)>;
  UserEvent OnUserEvent, OnUser2Event;

  // ---- Host mouse events -------------------------------------------------
  // Each notification records the pointer first; an assigned event then
  // takes the place of the editor's own processing of that notification.
  using TMouseEvent =
      std::function<void(TQelEditor&, Qt::MouseButton Button, uint8_t Shift, int X, int Y)>;
  using TMouseMoveEvent = std::function<void(TQelEditor&, uint8_t Shift, int X, int Y)>;
  using TMouseWheelEvent = std::function<void(TQelEditor&, uint8_t Shift, int WheelDelta,
                                              QPoint MousePos, bool& Handled)>;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove, OnClick, OnDblClick;
  TMouseWheelEvent OnMouseWheel;
  // MousePos in screen coordinates; true when the wheel was handled.
  bool DoMouseWheel(uint8_t Shift, int WheelDelta, QPoint MousePos);

  // ---- Caret -------------------------------------------------------------
  int CaretX = 2, CaretY = 16;
  bool FFocused = false;
  void SetCaretSize(int W, int H);
  void SetCaretFromFont();
  void UpdateCaret();
  QRect CaretRect() const;

  // ---- Host painting ----------------------------------------------------
  std::function<void(TQelEditor&, QPainter&, int Line, const TRect&Area, bool&Handled)>
      OnDrawMargin, OnDrawLine;
  std::function<void(TQelEditor&, int Line, QPainter&, const TRect&Cell, bool&ShowText)> OnShowUser,
      OnShowUser2;
  std::function<std::string(TQelEditor&, int Line)> OnShowDebug;

  // ---- Timer ---------------------------------------------------------------
  QTimer Timer;
  void TimerEvent();

  // Loads text lines as a fresh document (the lines of a file).
  void LoadText(const std::string& Text);

  // ---- Repainting ----------------------------------------------------------
  // Asks for a repaint of what changed since the last request: the rows
  // whose content, selection or background differ, the caret and the
  // overlay box; the whole control when the first shown line, the scroll
  // column, the geometry or a colour changed. The view's repaint requests
  // gather here and are answered once per turn of the event loop. What a
  // host draws itself (its margin and row handlers, the user and debug
  // columns) repaints with update(), and after each user-column event.
  void RepaintChanged();

 protected:
  bool event(QEvent* E) override;
  void paintEvent(QPaintEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;

 private:
  void measure();
  void paintMarginRow(QPainter& P, int Line, int Y);
  void editTextRect(QPainter& P, const TRect& T, int X, int Line, int Y);
  void paintErrorText(QPainter& P, const TRect& T, int Line, int Y, TColor RowEnd);
  void paintOverlay(QPainter& P);
  void trackWord();
  void updateFlag();
  void recordButton(QMouseEvent* E, bool Down);
  QColor qc(TColor C) const;
  const QFont& styled(int Attr);
  TColor lineBackground(int Line) const;
  TFixedFontColours& coloursOf(const TFixedFont& F);
  TColor ownerColour(const TColorOverride& O) const;
  void queueRepaint();
  void userEvent(UserEvent& Event, int Line, uint8_t Shift, TUserEvent E, bool& Captured, int X,
                 int Y);

  // What the screen shows: a fingerprint of everything the rows, the caret
  // and the overlay are painted from.
  struct PaintedState {
    uint64_t Global = 0;
    std::vector<uint64_t> Rows;
    QRect Caret, Overlay;
    uint64_t OverlayText = 0;
  };
  PaintedState paintedState() const;
  PaintedState shown_;
  bool shownValid_ = false;
  bool repaintQueued_ = false;
  bool hostDrawn_ = false;
  bool pressedInside_ = false;

  QFont font_[4];  // the active font with styles none, bold, underline, both
  int fontAscent_ = 12;
  int fontHeight_ = 16;
  bool caretOn_ = true;
  QTimer blink_;
  int lastRowEndColour_ = 0;
};

}  // namespace tarn
