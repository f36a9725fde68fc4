/*
 * Draws the document of an EditorView as rows of fixed-width cells beside a margin of columns, and
 * turns Qt's key, mouse, wheel and timer events into calls on that view. Painting starts with
 * PrepareLayout, which measures the font and hands cell sizes and counts to the view; rows, caret
 * and overlay are placed with these numbers. Input handlers change the view first and then call
 * RepaintChanged, which compares hashes of the visible rows with the last recorded ones and
 * updates the rows that differ. Requests from the view through OnRepaint are gathered into one
 * queued comparison. Font measuring and margin layout wait until the first paint sets
 * HadPaintMessageF.
 */
#include "editor/qt/QelEditor.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTime>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/VirtualKeys.h"

namespace tarn {

namespace {

// Keeps Shift, Alt and Ctrl and drops other modifiers such as Meta and the keypad flag, so that
// they cannot make two otherwise equal shift states differ.
uint8_t shiftOf(Qt::KeyboardModifiers M) {
  uint8_t s = 0;
  if (M & Qt::ShiftModifier) s |= ssShift;
  if (M & Qt::AltModifier) s |= ssAlt;
  if (M & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// The key map's key code (the PC's virtual key numbers) of a Qt key; 0 for
// a key the map cannot name.
uint16_t keyCode(const QKeyEvent& E) {
  return static_cast<uint16_t>(platform::VirtualKeyOfQtKey(
      E.key(), E.modifiers() & Qt::KeypadModifier, E.modifiers() & Qt::ShiftModifier));
}

// MS-DOS date and time of a stamp as "dd/mm/yyyy" and "hh:mm:ss"; false
// when the stamp is no real date.
bool stampText(int32_t Stamp, std::string& Date, std::string& Time) {
  // Unsigned, so that the shift by 25 brings in zeros: a stamp with its top bit set has a year
  // field of 64 or more, which is 2044 or later. As an example, 0x586F53CA holds year 44, month 3,
  // day 15, hour 10, minute 30 and 10 two-second units, giving 15/03/2024 and 10:30:20.
  const uint32_t s = static_cast<uint32_t>(Stamp);
  const QDate d(static_cast<int>((s >> 25) + 1980), static_cast<int>((s >> 21) & 15),
                static_cast<int>((s >> 16) & 31));
  const QTime t(static_cast<int>((s >> 11) & 31), static_cast<int>((s >> 5) & 63),
                static_cast<int>((s & 31) * 2));
  // On failure Date and Time keep what the caller put there. Month 0 fails, and so does a seconds
  // field of 30, which would be second 60.
  if (!d.isValid() || !t.isValid()) return false;
  Date = d.toString("dd/MM/yyyy").toStdString();
  Time = t.toString("hh:mm:ss").toStdString();
  return true;
}

// Takes edges, with R and B just outside the rectangle: from 0 to 10 covers the pixels 0 to 9.
QRect qr(int L, int T, int R, int B) {
  return QRect(L, T, R - L, B - T);
}

// Stores V when it differs; true when it did.
template <typename T>
bool store(T& Field, const T& V) {
  if (Field == V) return false;
  Field = V;
  return true;
}

// The shifted copies of H make the result depend on the order of the values, so two fields that
// swap their values normally still change the hash.
void mix(uint64_t& H, uint64_t V) {
  H ^= V + 0x9e3779b97f4a7c15ULL + (H << 6) + (H >> 2);
}
uint64_t hashOf(std::string_view S) {
  return std::hash<std::string_view>{}(S);
}
void mixOverride(uint64_t& H, const TColorOverride& O) {
  mix(H, O.Color);
  // Each flag has a bit of its own, so different combinations stay apart: bold with the parent's
  // colour gives 5.
  mix(H, (O.Bold ? 1u : 0u) | (O.Underline ? 2u : 0u) | (O.ParentColor ? 4u : 0u));
}

}  // namespace

QFont MakeEditorFont(const TFixedFont& F) {
  QFont f;
  f.setFamilies(
      {QString::fromStdString(F.Name), "Liberation Mono", "DejaVu Sans Mono", "monospace"});
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  // Qt refuses point sizes of 0 or less, hence the lower limit. Kerning is off because it would
  // shift letters by pairs and break the fixed cells.
  f.setPointSize(std::max(1, F.Size));
  f.setKerning(false);
  return f;
}

TQelEditor::TQelEditor(QWidget* Parent) : QWidget(Parent) {
  // Qt no longer fills the background before a paint, so paintEvent has to cover the pixels
  // itself. That is why it also fills the strips beside and below the rows and the corner between
  // the scroll bars.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Forced, so that the on-screen width and the margin are derived even if the field already holds
  // 8. The margin comes out as 0 here, since no paint has happened yet.
  SetCharacterWidth(8, true);
  FZoomFont.Size = FTextFont.Size / 2;
  View.Clipboard = &Clip;
  View.OnRepaint = [this] { queueRepaint(); };
  View.FEditLineColor = View.CalcEditLineColor();
  View.SetOverlayColor(clBtnHighlight);
  Doc.UpdateTimeDate();
  if (QGuiApplication::instance()) WheelScrollLines = QApplication::wheelScrollLines();
  Timer.setInterval(100);
  QObject::connect(&Timer, &QTimer::timeout, this, [this] { TimerEvent(); });
  blink_.setInterval(FBlinkTime);
  QObject::connect(&blink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    update(CaretRect());
  });
  HSB = new TQelScrollBar(this, sbHorz);
  VSB = new TQelScrollBar(this, sbVert);
  for (TQelScrollBar* b : {HSB, VSB}) {
    b->SetOptions(soFixedThumb | soEditor);
    b->SetScroll(1, 1, 1, 1);
    b->SetMinThumbSize(30);
    // A click on a scroll bar leaves the keyboard focus where it was, so typing goes on in the
    // editor.
    b->setFocusPolicy(Qt::NoFocus);
    b->SetThumbGlyph(ScrollThumbPicture(b->Kind()));
  }
  HSB->resize(HSB->width(), HSBSize);
  VSB->resize(VSBSize, VSB->height());
  HSB->OnScroll = [this](TQelScrollBar&, TScrollCode C, int& P) { HScrollEvent(C, P); };
  VSB->OnScroll = [this](TQelScrollBar&, TScrollCode C, int& P) { VScrollEvent(C, P); };
  View.AddLine("");
}

TQelEditor::~TQelEditor() = default;

// Symbolic colours are resolved first, by the host's hook if there is one. The result holds red in
// the lowest byte, then green, then blue: 0x0000FF becomes pure red, not blue.
QColor TQelEditor::qc(TColor C) const {
  const TColor v = View.ResolveColor ? View.ResolveColor(C) : DefaultSystemColor(C);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

// Replaces the whole document. Lines end at a line feed, and one carriage return before it is
// dropped, so both kinds of line end load alike. A line feed at the end of the text closes the
// last line and adds no empty one: "a\r\nb\n" gives the two lines a and b. An empty text gives one
// empty line.
void TQelEditor::LoadText(const std::string& Text) {
  Doc.FreeAllLines();
  size_t start = 0;
  bool first = true;
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!(end == Text.size() && line.empty() && !first)) Doc.AddLine(line);
    // The first line starts an empty history; the rest of the load is not recorded.
    Doc.UndoEnabled = false;
    first = false;
    start = end + 1;
  }
  if (Doc.FnLines() == 0) Doc.AddLine("");
  Doc.UndoClear();
  Doc.CompressAll(true);
  // The old scroll and cursor positions belong to lines that were just freed, so the view record
  // starts afresh before the first line becomes the current one.
  Doc.FView = TUndoViewRec{};
  Doc.FCurr = 1;
  View.UpdateView();
  update();
}

// ---- Fonts, colours, settings ---------------------------------------------

void TQelEditor::SetTextFont(const TFixedFont& F) {
  // Name, size and colour are taken from F; the selection colours stay as they were. The colour is
  // held twice, here and in the view's colour set, and painting reads the view's copy for entries
  // that use the parent's colour, so both must change together.
  FTextFont.Name = F.Name, FTextFont.Size = F.Size, FTextFont.Color = F.Color;
  View.TextFont.Color = F.Color;
  FontChanged();
  update();
}
void TQelEditor::SetZoomFont(const TFixedFont& F) {
  FZoomFont.Name = F.Name, FZoomFont.Size = F.Size, FZoomFont.Color = F.Color;
  View.ZoomFont.Color = F.Color;
  FontChanged();
  update();
}

// Before the first paint there is nothing to measure for: PrepareLayout does it then. Afterwards
// the cell size, the styled fonts and the caret are all derived again from the active font.
void TQelEditor::FontChanged() {
  if (!View.HadPaintMessageF) return;
  measure();
  SetCaretFromFont();
  update();
}

TFixedFontColours& TQelEditor::coloursOf(const TFixedFont& F) {
  // Decided by address, not by content: the setters have to be given FZoomFont or FTextFont
  // itself. A copy of the zoom font would change the text font's colours.
  return &F == &FZoomFont ? View.ZoomFont : View.TextFont;
}

void TQelEditor::SetFontName(TFixedFont& F, const std::string& Name) {
  if (store(F.Name, Name)) FontChanged();
}
void TQelEditor::SetFontSize(TFixedFont& F, int Size) {
  if (store(F.Size, Size)) FontChanged();
}
void TQelEditor::SetFontColor(TFixedFont& F, TColor C) {
  if (!store(F.Color, C)) return;
  coloursOf(F).Color = C;
  FontChanged();
}
void TQelEditor::SetSelColor(TFixedFont& F, TColor C) {
  if (store(F.SelColor, C)) FontChanged();
}
void TQelEditor::SetSelBkGnd(TFixedFont& F, TColor C) {
  if (store(F.SelBkGnd, C)) FontChanged();
}

// The colour of the setting that holds O.
TColor TQelEditor::ownerColour(const TColorOverride& O) const {
  const auto* p = reinterpret_cast<const char*>(&O);
  const auto* z = reinterpret_cast<const char*>(&View.ZoomFont);
  // The test asks whether O lies inside the ZoomFont structure in memory. O must therefore be a
  // member of one of the view's two colour sets; anything outside ZoomFont is taken as belonging
  // to TextFont.
  const bool zoom = p >= z && p < z + sizeof(TFixedFontColours);
  return zoom ? View.ZoomFont.Color : View.TextFont.Color;
}

void TQelEditor::SetOverrideColor(TColorOverride& O, TColor C) {
  // The new colour is stored even while ParentColor hides it, but then nothing on screen changes
  // and no repaint is asked for.
  if (store(O.Color, C) && !O.ParentColor) FontChanged();
}
void TQelEditor::SetOverrideParentColor(TColorOverride& O, bool B) {
  if (store(O.ParentColor, B) && B && ownerColour(O) != O.Color) FontChanged();
}
void TQelEditor::SetOverrideBold(TColorOverride& O, bool B) {
  if (store(O.Bold, B)) FontChanged();
}
void TQelEditor::SetOverrideUnderline(TColorOverride& O, bool B) {
  if (store(O.Underline, B)) FontChanged();
}

// Derives the cell and the four styled fonts from the active font. Widths come from the letter W,
// rounded to whole pixels and at least 1. An advance of 8.4 gives a width of 8; with a padding of
// 1 the cell is 9 pixels and the letter spacing 0.6.
void TQelEditor::measure() {
  const QFont base = MakeEditorFont(ActiveFont());
  const QFontMetricsF mf(base);
  const QFontMetrics m(base);
  fontAscent_ = m.ascent();
  fontHeight_ = m.height();
  const int w = std::max(1, static_cast<int>(std::lround(mf.horizontalAdvance(QLatin1Char('W')))));
  // Has to come before the spacing is worked out, since it sets FCharacterWidthOnScreen. Without
  // Force it does nothing for an unchanged width, so measuring on each paint does not lay out the
  // margin again.
  SetCharacterWidth(w, false);
  // Every character takes exactly one cell: the spacing makes up the
  // difference between the glyph's advance and the cell.
  const qreal extra = FCharacterWidthOnScreen - mf.horizontalAdvance(QLatin1Char('W'));
  // The index is a pair of bits, 1 for bold and 2 for underline, so font 3 has both. The painting
  // code builds its style numbers the same way and styled() looks them up.
  for (int a = 0; a < 4; ++a) {
    font_[a] = base;
    font_[a].setBold(a & 1);
    font_[a].setUnderline(a & 2);
    font_[a].setLetterSpacing(QFont::AbsoluteSpacing, extra);
  }
}

const QFont& TQelEditor::styled(int Attr) {
  return font_[Attr & 3];
}

void TQelEditor::SetMarginColor(TColor C) {
  MarginColor = C, update();
}
void TQelEditor::SetMarginLineColor(TColor C) {
  MarginLineColor = C, update();
}
void TQelEditor::SetMarginLine2Color(TColor C) {
  MarginLine2Color = C, update();
}

// The widths of margin columns are multiples of the cell width, so a new width lays the margin out
// again. Force does so for an equal width too, which is needed when the padding alone has changed.
void TQelEditor::SetCharacterWidth(int W, bool Force) {
  if (!Force && W == CharacterWidth) return;
  CharacterWidth = W;
  FCharacterWidthOnScreen = W + PaddingXPerChar;
  SetMargin(LayoutMarginColumns(View.FVisibleFields));
}

void TQelEditor::SetPaddingXPerChar(int P) {
  if (P == PaddingXPerChar) return;
  PaddingXPerChar = P;
  SetCharacterWidth(CharacterWidth, true);
  // The styled fonts carry the padding in their letter spacing, so they have to be built again or
  // the glyphs would no longer fill their cells.
  if (View.HadPaintMessageF) measure();
  update();
}

void TQelEditor::SetMargin(int W) {
  if (W == View.LMarg) return;
  View.LMarg = W;
  update();
}

void TQelEditor::SetHorzSize(int H) {
  if (H == HSBSize) return;
  HSB->resize(HSB->width(), H);
  HSBSize = H;
  update();
}
void TQelEditor::SetVertSize(int W) {
  if (W == VSBSize) return;
  VSB->resize(W, VSB->height());
  VSBSize = W;
  update();
}
void TQelEditor::SetBlinkTime(int T) {
  if (T == FBlinkTime) return;
  FBlinkTime = T;
  // An interval of 0 would fire on each pass of the event loop, so 1 millisecond is the least.
  blink_.setInterval(std::max(1, T));
  update();
}

// Places the shown columns from left to right and returns the margin's width in pixels, 0 before
// the first paint. It records each column's edges in MarginColumns and its separator in Delx,
// where 0 means no line. With a cell of 8 and the marker and line number columns shown, markers
// take 0 to 13 with a separator at 12, line numbers take 14 to 64, and the result is 67.
int TQelEditor::LayoutMarginColumns(TVisibleFields Fields) {
  if (!View.HadPaintMessageF) return 0;
  const int w = FCharacterWidthOnScreen;
  auto& col = View.MarginColumns;
  Delx.fill(0);
  auto on = [&](TVisibleField f) { return (Fields & FieldBit(f)) != 0; };
  // Whether any column right of f is shown (the text area does not count).
  auto anyRight = [&](TVisibleField f) {
    static constexpr TVisibleField kOrder[] = {vfAuthor, vfMarkers, vfDate, vfTime,  vfSession,
                                               vfLine,   vfError,   vfUser, vfDebug, vfUser2};
    bool after = false;
    for (TVisibleField g : kOrder) {
      // The debug column counts only with a handler, since without one it gets no width below.
      if (after && on(g) && (g != vfDebug || OnShowDebug)) return true;
      if (g == f) after = true;
    }
    return false;
  };
  int x = 0;
  auto grow = [&](TVisibleField f, int by) {
    col[f].lhs = x;
    x += by;
    col[f].rhs = x - 1;
    // Date and time are left out because the two share one separator, set below once both are
    // placed.
    if (f != vfDate && f != vfTime && anyRight(f)) Delx[f] = col[f].rhs - 1;
  };
  if (on(vfAuthor)) grow(vfAuthor, 5 * w + 6), col[vfAuthor].rhs = 5 * w + 5;
  if (on(vfMarkers)) grow(vfMarkers, w + 6);
  if (on(vfDate)) grow(vfDate, 5 * w + 3);
  if (on(vfDate) && on(vfTime)) x += 5;
  if (on(vfTime)) grow(vfTime, 4 * w + 5);
  if (on(vfDate) || on(vfTime)) {
    x += 5;
    // Asking for columns right of the time also works when the date alone is shown, as anyRight
    // goes by the order and not by whether its argument is visible. With a cell of 8 and both
    // shown first in the margin, x is 90 and the line stands at 89.
    if (anyRight(vfTime)) Delx[vfDate] = x - 1;
  }
  if (on(vfSession)) grow(vfSession, 4 * w + 6);
  if (on(vfLine)) grow(vfLine, 6 * w + 3);
  if (on(vfError)) grow(vfError, w + 5);
  if (on(vfUser)) grow(vfUser, View.FUserWidthChars * w);
  if (on(vfDebug) && OnShowDebug) {
    const std::string probe = OnShowDebug(*this, 0);
    grow(vfDebug, w * static_cast<int>(probe.size()) + 5);
  }
  if (on(vfUser2)) grow(vfUser2, View.FUser2Width);
  // Room for the two vertical lines that paintEvent draws at the margin's right edge.
  if (x > 0) x += 2;
  return x;
}

// ---- Layout ---------------------------------------------------------------

bool TQelEditor::PrepareLayout() {
  // The result tells paintEvent that this was the first layout. HadPaintMessageF must be set
  // before the calls below, because FontChanged and LayoutMarginColumns do nothing useful without
  // it.
  const bool first = !View.HadPaintMessageF;
  if (first) {
    View.HadPaintMessageF = true;
    measure();
    SetCaretFromFont();
    // measure() skips the margin when the font's width equals the starting one, so the first
    // layout is forced here.
    SetCharacterWidth(CharacterWidth, true);
  }
  // The zoomed and the normal view have fonts of their own. FbPaintZoomed remembers which one the
  // last layout used, so a switch measures font, caret and margin again before any row is placed.
  if (View.bZoomed() != FbPaintZoomed) {
    FbPaintZoomed = View.bZoomed();
    measure();
    SetCharacterWidth(CharacterWidth, true);
    SetCaretFromFont();
    SetMargin(LayoutMarginColumns(View.FVisibleFields));
  }
  measure();
  const int W = width(), H = height();
  LMargin = {0, 0, View.LMarg, H - HSBSize};
  EditArea = {View.LMarg, 0, W - VSBSize - 1, H - HSBSize - 1};
  HSB->setGeometry(0, H - HSBSize, W, HSBSize);
  VSB->setGeometry(W - VSBSize, 0, VSBSize, H - HSBSize);
  // The view's metrics: the same cell and row sizes and counts the rows use.
  const int sizeX = std::max(1, FCharacterWidthOnScreen);
  // Rows are a tenth higher than the font, in whole pixels: a height of 16 gives 17. Cell width
  // and row height are at least 1 because the counts below divide by them. With dual lines a row
  // takes two such heights.
  const int sizeY = std::max(1, fontHeight_ * 11 / 10);
  const int rowH = View.FbShowDualLine ? 2 * sizeY : sizeY;
  const int countX = std::max(0, EditArea.Right - EditArea.Left) / sizeX;
  const int countY = std::max(0, EditArea.Bottom - EditArea.Top) / rowH;
  if (first || View.FSizeX != sizeX || View.FSizeY != sizeY || View.CountX != countX ||
      View.CountY != countY) {
    // LMarg is saved around SetMetrics, so the margin stays the one LayoutMarginColumns measured.
    const int lmarg = View.LMarg;
    View.SetMetrics(sizeX, sizeY, countX, countY);
    View.LMarg = lmarg;
  }
  // Set on each call, since the comparison above does not look at the row height.
  View.FCombinedSizeY = rowH;
  View.CountX = countX, View.CountY = countY;
  // A quarter of the visible rows, 10 out of 40, unless the view uses a fixed scroll position.
  if (!View.FFixedScrollPos) View.FScrollThresh = countY / 4;
  if (first) View.CheckCursorDuringEditing();
  HSB->SetScroll(1, 1024, countX - 1, View.FView().Left);
  HSB->SetlChange(countX / 2 - 1);
  VSB->SetScroll(1, View.FnVisible, countY - 1, View.FView().VTop);
  VSB->SetlChange(countY / 2 - 1);
  if (!Timer.isActive()) Timer.start();
  if (first) {
    View.CursorRight();
    View.CursorLeft();
    HSB->SetPosition(0);
    update();
  }
  return first;
}

void TQelEditor::VScrollEvent(TScrollCode, int& ScrollPos) {
  int line = View.FPage;
  if (!View.IsValidLine(line)) return;
  int v = Doc.LineRec(line).VLineNo;
  while (v > ScrollPos && Doc.LineRec(line).PrevV != 0) line = Doc.LineRec(line).PrevV, --v;
  while (v < ScrollPos && Doc.LineRec(line).NextV != 0) line = Doc.LineRec(line).NextV, ++v;
  View.SetFirstSLine(line);
  update();
}

void TQelEditor::HScrollEvent(TScrollCode, int& ScrollPos) {
  // Left is the first column shown, counted from 1, so position 0 also means column 1.
  View.FView().Left = std::max(1, ScrollPos);
  update();
}

// ---- Painting -------------------------------------------------------------

void TQelEditor::paintEvent(QPaintEvent* E) {
  // A paint of every row shows the state as it is now.
  const bool first = PrepareLayout();
  if (first || E->region().contains(QRect(0, 0, width() - VSBSize, height() - HSBSize))) {
    // A partial paint must not record the state: rows outside its region may still show older
    // content and would then pass as up to date.
    shown_ = paintedState();
    shownValid_ = true;
  }
  const QRegion& region = E->region();
  QPainter p(this);
  const TFixedFontColours& fc = ActiveColours();
  const int lm = View.LMarg;
  if (lm > 0 && !OnDrawMargin) {
    p.fillRect(LMargin.q(), qc(MarginColor));
    p.fillRect(lm - 2, 0, 1, EditArea.Bottom, qc(MarginLineColor));
    p.fillRect(lm - 1, 0, 1, EditArea.Bottom, qc(MarginLine2Color));
  }
  const int sizeY = View.FSizeY, rowH = View.FCombinedSizeY;
  int line = View.FPage;
  int y = EditArea.Top;
  // The pixel where column 1 would start, left of the text area when the view is scrolled. With
  // the area at 67, a cell of 8 and Left at 5, X is 35, which puts column 5 at 67.
  const int X = EditArea.Left - (View.FView().Left - 1) * View.FSizeX;
  while (y < EditArea.Bottom && View.IsValidLine(line)) {
    // Rows outside the region asked for keep their pixels and are not
    // tokenized again.
    if (!region.intersects(QRect(0, y, width(), rowH))) {
      line = View.GetNextVLine(line);
      y += rowH;
      continue;
    }
    // Builds the row's tokens. It has to come before the drawing, as editTextRect takes its
    // colours from them.
    Doc.Compress(line, false);
    const TRect M{0, y, EditArea.Left, y + rowH};
    const TRect T{EditArea.Left, y, EditArea.Right, y + rowH};
    if (lm > 0) {
      if (OnDrawMargin) {
        bool handled = false;
        OnDrawMargin(*this, p, line, M, handled);
      } else {
        paintMarginRow(p, line, y);
      }
    }
    bool handled = false;
    if (OnDrawLine) OnDrawLine(*this, p, line, T, handled);
    if (!handled) {
      p.save();
      // The run that starts left of the area is drawn from its true position, so the clip keeps
      // half-scrolled text out of the margin.
      p.setClipRect(T.q());
      editTextRect(p, T, X, line, y);
      // Has to follow editTextRect, which leaves in lastRowEndColour_ the background that the
      // right end of this row got.
      paintErrorText(p, T, line, y, static_cast<TColor>(lastRowEndColour_));
      p.restore();
    }
    // Hidden lines follow when the next visible line is not the next line number, as when 9 comes
    // after 5. The mark is a thin line along the bottom of the row.
    if ((View.FEditOptions & eoShowCollapsed) && View.GetNextVLine(line) != line + 1)
      p.fillRect(T.Left, y + sizeY - 1, T.Right - T.Left, 1, qc(clBtnShadow));
    line = View.GetNextVLine(line);
    y += rowH;
  }
  for (TVisibleField f :
       {vfAuthor, vfMarkers, vfDate, vfSession, vfLine, vfError, vfUser, vfDebug}) {
    // The separators come after the rows because the fill of a margin cell can cover them: a
    // marker cell filled from pixel 0 to 12 would wipe out the lines at 11 and 12.
    const int d = Delx[f];
    if (d <= 0) continue;
    p.fillRect(d - 1, 0, 1, EditArea.Bottom, qc(MarginLine2Color));
    p.fillRect(d, 0, 1, EditArea.Bottom, qc(MarginLineColor));
  }
  if (y < EditArea.Bottom) {
    if (lm > 0) p.fillRect(qr(0, y, EditArea.Left, EditArea.Bottom), qc(View.FColor));
    p.fillRect(qr(std::min(X, EditArea.Left) < EditArea.Left ? EditArea.Left : X, y, EditArea.Right,
                  EditArea.Bottom),
               qc(View.FColor));
  }
  // The pixel column at the right edge and the row at the bottom of the
  // text area belong to no row: the background keeps them clean.
  p.fillRect(EditArea.Right, 0, 1, EditArea.Bottom + 1, qc(View.FColor));
  p.fillRect(0, EditArea.Bottom, EditArea.Right, 1, qc(View.FColor));
  if (width() - VSBSize > 0 && height() - HSBSize > 0) {
    // The corner between the two bars.
    p.fillRect(width() - VSBSize, height() - HSBSize, VSBSize, HSBSize, qc(clBtnFace));
  }
  // The overlay comes after the rows and the caret comes last, as each is painted over what is
  // already there.
  paintOverlay(p);
  UpdateCaret();
  if (FFocused && caretOn_) p.fillRect(CaretRect(), qc(fc.Color));
}

void TQelEditor::paintMarginRow(QPainter& P, int Line, int Y) {
  const TLine& l = Doc.LineRec(Line);
  const TFixedFontColours& fc = ActiveColours();
  const int sizeY = View.FSizeY;
  const QColor bg = qc(MarginColor);
  auto colour = [&](const TColorOverride& o) { return qc(o.ParentColor ? fc.Color : o.Color); };
  auto cellRect = [&](TVisibleField f) {
    // The fill stops one pixel before rhs, since a rectangle's right edge is exclusive.
    return TRect{View.MarginColumns[f].lhs, Y, View.MarginColumns[f].rhs, Y + sizeY};
  };
  // Clears the cell and writes S clipped to it. For a framed column the Underline setting means a
  // box around the cell instead of a line under the text, and the box is drawn for an empty S too.
  auto text = [&](TVisibleField f, const std::string& S, const TColorOverride& O, bool Frame) {
    const TRect c = cellRect(f);
    P.fillRect(c.q(), bg);
    if (S.empty() && !Frame) return;
    P.save();
    P.setClipRect(c.q());
    P.setFont(styled(Frame ? (O.Bold ? 1 : 0) : (O.Underline ? 2 : 0) + (O.Bold ? 1 : 0)));
    P.setPen(colour(O));
    P.drawText(c.Left + 2, Y + fontAscent_,
               QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size())));
    P.restore();
    if (Frame && O.Underline) {
      P.setPen(colour(O));
      P.drawRect(c.Left, c.Top, c.Right - c.Left - 1, c.Bottom - c.Top - 1);
    }
  };
  auto on = [&](TVisibleField f) { return (View.FVisibleFields & FieldBit(f)) != 0; };
  char buf[32];
  if (on(vfAuthor)) {
    // Padded to eight characters, of which the cell shows about five. Names longer than the buffer
    // are cut by snprintf.
    std::snprintf(buf, sizeof buf, "%-8s", l.Author.c_str());
    text(vfAuthor, buf, fc.OvLineNo, false);
  }
  if (on(vfMarkers)) {
    std::string s;
    // Marks 1 to 15 show as one hexadecimal digit, so 10 shows as A. Mark 16 shows as 0, no mark
    // leaves the cell empty, and other values show as M.
    if (l.Mark >= 1 && l.Mark <= 15)
      s = "0123456789ABCDEF"[l.Mark];
    else if (l.Mark == 16)
      s = "0";
    else if (l.Mark != 0)
      s = "M";
    text(vfMarkers, s, fc.OvMarker, true);
  }
  if (on(vfDate) || on(vfTime)) {
    // Shown for a line without a stamp. The date cell holds five characters, so of 15/03/2024 the
    // 15/03 is seen.
    std::string d = "xx-xx-xxxx", t = "xx-xx-xx";
    TLine& w = Doc.LineRec(Line);
    if (w.Stamp != 0 && !stampText(w.Stamp, d, t)) {
      // An impossible stamp is cleared in the document itself, so painting can change a line.
      // Later paints then go straight to the placeholders.
      w.Stamp = 0;
      d = "xx-xx-xxxx", t = "xx-xx-xx";
    }
    if (on(vfDate)) text(vfDate, d, fc.OvTime, false);
    if (on(vfTime)) text(vfTime, t, fc.OvTime, false);
  }
  if (on(vfSession)) {
    std::snprintf(buf, sizeof buf, "%3d", static_cast<int>(l.Session));
    text(vfSession, buf, fc.OvSession, false);
  }
  if (on(vfLine)) {
    std::snprintf(buf, sizeof buf, "%5d", Line);
    text(vfLine, buf, fc.OvLineNo, false);
  }
  if (on(vfError)) {
    std::string s;
    // The first character of a message gives its kind and is all that this column shows. A message
    // equal to ErrorMsgIgnore has been set aside by a click and shows as I.
    if (!l.ErrorMsg.empty()) s = l.ErrorMsg == l.ErrorMsgIgnore ? "I" : l.ErrorMsg.substr(0, 1);
    text(vfError, s, fc.OvError, true);
  }
  if (on(vfUser)) {
    bool show = true;
    const TRect c = cellRect(vfUser);
    P.fillRect(c.q(), bg);
    // The handler draws on the cleared cell and has to set show to false to keep its drawing,
    // because text() fills the cell again.
    if (OnShowUser) OnShowUser(*this, Line, P, c, show);
    if (show) {
      text(vfUser, l.UserMsg, fc.OvUser, false);
      // The second message goes into the lower half of the double row, so it needs a clip
      // rectangle of its own.
      if (View.FbShowDualLine) {
        const TRect c2{c.Left, Y + sizeY, c.Right, Y + View.FCombinedSizeY};
        P.save();
        P.setClipRect(c2.q());
        P.setFont(styled(0));
        P.setPen(QColor(255, 0, 0));
        P.drawText(c.Left + 2, Y + sizeY + fontAscent_, QString::fromLatin1(l.UserMsg2.c_str()));
        P.restore();
      }
    }
  }
  if (on(vfDebug) && OnShowDebug) text(vfDebug, OnShowDebug(*this, Line), fc.OvLineNo, false);
  if (on(vfUser2)) {
    bool show = true;
    const TRect c = cellRect(vfUser2);
    P.fillRect(c.q(), bg);
    if (OnShowUser2) OnShowUser2(*this, Line, P, c, show);
    if (show) text(vfUser2, l.UserMsg2, fc.OvUser2, false);
  }
}

// Walks the tokens from column 1 and joins neighbours of equal colour and style into runs, each
// drawn with one call per selection part. The rest of the row is then filled with the background.
// Columns count from 1, and the end column of a run is exclusive.
void TQelEditor::editTextRect(QPainter& P, const TRect& T, int X, int Line, int /*Y*/) {
  const TLine& l = Doc.LineRec(Line);
  const TFixedFontColours& fc = ActiveColours();
  const TFixedFont& ff = ActiveFont();
  const int cell = View.FSizeX;
  const TColor B = lineBackground(Line);
  auto pairOf = [&](const TColorOverride& o) {
    return std::pair<TColor, int>(o.ParentColor ? fc.Color : o.Color,
                                  (o.Underline ? 2 : 0) + (o.Bold ? 1 : 0));
  };
  const std::string& text = l.Text;
  const int len = static_cast<int>(text.size());
  const int bSel = l.bSel, eSel = l.eSel;
  // Both bounds 0 mean no selection. Otherwise eSel is exclusive: 3 and 6 select columns 3, 4 and
  // 5.
  const bool hasSel = !(bSel == 0 && eSel == 0);
  // Columns s .. e-1 at their pixels, split by the selection.
  auto drawRun = [&](int s, int e, std::pair<TColor, int> run, bool fill) {
    auto part = [&](int ps, int pe, bool sel) {
      if (pe <= ps) return;
      const int left = std::max(X + (ps - 1) * cell, T.Left);
      // Worked out in 64 bits and then cut to the row, since the filling run at the end reaches to
      // column 100000.
      const int right = std::min<int64_t>(int64_t{X} + int64_t{pe - 1} * cell, T.Right);
      if (right <= left) return;
      const QColor bg = sel ? qc(ff.SelBkGnd) : qc(B);
      P.fillRect(qr(left, T.Top, right, T.Bottom), bg);
      if (fill) return;
      // A run can end past the text, as when a token is longer than what is left of the line. The
      // background covers it, but only existing characters are drawn.
      const int te = std::min(pe, len + 1);
      if (te <= ps) return;
      P.setFont(styled(run.second));
      P.setPen(sel ? qc(ff.SelColor) : qc(run.first));
      P.drawText(X + (ps - 1) * cell, T.Top + fontAscent_,
                 QString::fromLatin1(text.data() + ps - 1, te - ps));
    };
    if (!hasSel || e <= bSel || s >= eSel) {
      part(s, e, false);
    } else {
      // A run of columns 1 to 9 with 4 to 6 selected is drawn as 1 to 3, 4 to 6 and 7 to 9. Empty
      // parts return at once.
      part(s, std::min(e, bSel), false);
      part(std::max(s, bSel), std::min(e, eSel), true);
      part(std::max(s, eSel), e, false);
    }
  };
  const auto& toks = l.Data.Tokens;
  std::pair<TColor, int> run = pairOf(fc.OvIdent);
  int s = 1, c = 1;
  size_t ti = 0;
  while (c <= len && X + (c - 1) * cell < T.Right) {
    std::pair<TColor, int> p;
    int w = 1;
    if (ti < toks.size()) {
      const TToken& t = toks[ti++];
      // At least 1, so that a token of length 0 cannot stop the loop from advancing.
      w = std::max<int>(1, static_cast<int>(std::min<uint32_t>(t.Length, 1u << 20)));
      switch (t.Kind) {
        case TTokenKind::Blanks:
          // Blanks take the colour of the run before them and no style. After plain text they join
          // the run, while after underlined text they start a new one and stay without the line.
          p = {run.first, 0};
          break;
        case TTokenKind::Integer:
        case TTokenKind::Float:
        case TTokenKind::String:
          p = pairOf(fc.OvConstant);
          break;
        case TTokenKind::Error:
          p = pairOf(fc.OvError);
          break;
        case TTokenKind::Comment:
          p = pairOf(fc.OvComment);
          break;
        case TTokenKind::Symbol:
          // A comment mark is shown in the comment's colour.
          p = pairOf((t.Value & kSymbolShownAsComment) ? fc.OvComment
                     : (t.Value & kSymbolKeyword)      ? fc.OvToken
                                                       : fc.OvIdent);
          break;
        default:
          p = pairOf(fc.OvIdent);
          break;
      }
    } else {
      // Characters after the last token are taken one by one in the font's own colour.
      p = {fc.Color, 0};
    }
    if (p != run) {
      drawRun(s, c, run, false);
      s = c;
      run = p;
    }
    c += w;
  }
  drawRun(s, c, run, false);
  s = c;
  // The colour the row's right end got: the line's or the selection's.
  lastRowEndColour_ = static_cast<int>(hasSel && eSel > len ? ff.SelBkGnd : B);
  // Goes through drawRun, so a selection that reaches past the text colours its cells beyond the
  // line's end as well.
  if (X + (s - 1) * cell < T.Right) drawRun(s, 100000, {B, 0}, true);
}

TColor TQelEditor::lineBackground(int Line) const {
  // Later tests win: the run line's colour goes over the current line's, and that goes over the
  // marked line's.
  TColor B = View.FColor;
  if (Line == View.FMarkedLine) B = View.FMarkedColor;
  if (Line == View.FCurr()) B = View.FEditLineColor;
  if (Line == View.FRunLine) B = View.FRunColor;
  return B;
}

// ---- Repainting what changed ------------------------------------------------

TQelEditor::PaintedState TQelEditor::paintedState() const {
  // Global gathers settings that concern the whole widget, and a difference in it repaints
  // everything. Rows holds one hash per visible row, so a difference there repaints that row. A
  // new setting that changes the picture has to be mixed into one of the two, or RepaintChanged
  // will not notice it.
  PaintedState s;
  uint64_t& g = s.Global;
  const TUndoViewRec& v = View.FView();
  for (int64_t x : std::initializer_list<int64_t>{View.FPage,
                                                  v.Left,
                                                  View.LMarg,
                                                  View.FSizeX,
                                                  View.FSizeY,
                                                  View.FCombinedSizeY,
                                                  EditArea.Left,
                                                  EditArea.Top,
                                                  EditArea.Right,
                                                  EditArea.Bottom,
                                                  width(),
                                                  height(),
                                                  View.bZoomed(),
                                                  View.FVisibleFields,
                                                  View.FEditOptions,
                                                  View.FColor,
                                                  View.FEditLineColor,
                                                  View.FRunColor,
                                                  View.FMarkedColor,
                                                  MarginColor,
                                                  MarginLineColor,
                                                  MarginLine2Color,
                                                  View.FbShowDualLine,
                                                  View.HadPaintMessageF,
                                                  FCharacterWidthOnScreen})
    mix(g, static_cast<uint64_t>(x));
  const TFixedFont& ff = ActiveFont();
  mix(g, hashOf(ff.Name));
  for (int64_t x : std::initializer_list<int64_t>{ff.Size, ff.Color, ff.SelColor, ff.SelBkGnd})
    mix(g, static_cast<uint64_t>(x));
  const TFixedFontColours& fc = ActiveColours();
  mix(g, fc.Color);
  for (const TColorOverride* o :
       {&fc.OvIdent, &fc.OvToken, &fc.OvError, &fc.OvConstant, &fc.OvComment, &fc.OvMarker,
        &fc.OvTime, &fc.OvSession, &fc.OvLineNo, &fc.OvUser, &fc.OvUser2, &fc.OvOverlay})
    mixOverride(g, *o);
  const int rowH = std::max(1, View.FCombinedSizeY);
  int line = View.FPage;
  // Steps through the rows exactly as paintEvent does, so that index r here and row r on screen
  // are the same row.
  for (int y = EditArea.Top; y < EditArea.Bottom && View.IsValidLine(line); y += rowH) {
    const TLine& l = Doc.LineRec(line);
    uint64_t h = static_cast<uint64_t>(line);
    for (const std::string* t :
         {&l.Text, &l.Author, &l.ErrorMsg, &l.ErrorMsgIgnore, &l.UserMsg, &l.UserMsg2})
      mix(h, hashOf(*t));
    // The next visible line belongs to the hash because collapsing the lines below adds the
    // collapsed mark to this row without changing its text.
    for (int64_t x : std::initializer_list<int64_t>{
             l.Mark, l.Stamp, l.Session, l.bSel, l.eSel, lineBackground(line), line == View.FCurr(),
             line == View.FRunLine, line == View.FMarkedLine, View.GetNextVLine(line)})
      mix(h, static_cast<uint64_t>(x));
    s.Rows.push_back(h);
    line = View.GetNextVLine(line);
  }
  // Without focus the rectangle stays empty, so gaining or losing the focus counts as a caret
  // change.
  if (FFocused) s.Caret = CaretRect();
  if (!View.FOverlayStr.empty()) {
    s.Overlay = QRect(OverlayX, OverlayY, View.FOverlayW, View.FOverlayH);
    s.OverlayText = hashOf(View.FOverlayStr);
    mix(s.OverlayText, View.FOverlayColor);
  }
  return s;
}

void TQelEditor::queueRepaint() {
  // Several requests during one event lead to a single comparison, run when control is back in the
  // event loop. The call is bound to this widget, and Qt drops it if the widget is destroyed
  // first.
  if (repaintQueued_) return;
  repaintQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { RepaintChanged(); }, Qt::QueuedConnection);
}

void TQelEditor::RepaintChanged() {
  // Cleared first, so that a request made from here on queues a new comparison.
  repaintQueued_ = false;
  PaintedState now = paintedState();
  // Row hashes are of use only against a recorded state with the same global settings. Before the
  // first paint, after the host has drawn in its columns or after a global change, the whole
  // widget is updated.
  if (!shownValid_ || !View.HadPaintMessageF || hostDrawn_ || now.Global != shown_.Global) {
    hostDrawn_ = false;
    update();
  } else {
    const int rowH = std::max(1, View.FCombinedSizeY);
    // The longer list counts: a row that only one of the two states has is treated as changed.
    const size_t rows = std::max(now.Rows.size(), shown_.Rows.size());
    for (size_t r = 0; r < rows; ++r) {
      const bool same =
          r < now.Rows.size() && r < shown_.Rows.size() && now.Rows[r] == shown_.Rows[r];
      if (same) continue;
      const int y = EditArea.Top + static_cast<int>(r) * rowH;
      // A row that left the end of the document clears down to the bottom.
      const int bottom = r < now.Rows.size() ? y + rowH : height();
      update(QRect(0, y, width(), bottom - y));
    }
    if (now.Caret != shown_.Caret) {
      // Both places are updated, the old one to remove the caret and the new one to show it.
      update(shown_.Caret);
      update(now.Caret);
    }
    if (now.Overlay != shown_.Overlay || now.OverlayText != shown_.OverlayText) {
      // The box covers rows: those under the old box show through again.
      update(shown_.Overlay);
      update(now.Overlay);
    }
  }
  // Recorded before the paint has happened. That works because Qt keeps the updated regions until
  // it paints them, so the next comparison needs to add only what changed since.
  shown_ = std::move(now);
  shownValid_ = true;
}

void TQelEditor::paintErrorText(QPainter& P, const TRect& T, int Line, int Y, TColor RowEnd) {
  const TLine& l = Doc.LineRec(Line);
  // The message appears in the text area only while the error column is shown and eoErrorOverwrite
  // is set.
  if (!(View.FVisibleFields & FieldBit(vfError)) || l.ErrorMsg.empty() ||
      !(View.FEditOptions & eoErrorOverwrite))
    return;
  const TFixedFontColours& fc = ActiveColours();
  const QColor ec = qc(fc.OvError.ParentColor ? fc.Color : fc.OvError.Color);
  // Sets the message against the right edge: with the edge at 800, a cell of 8 and ten characters
  // it starts at 717. A message too long for the area starts at the margin.
  int xe = EditArea.Right - FCharacterWidthOnScreen * static_cast<int>(l.ErrorMsg.size()) - 3;
  xe = std::max(xe, View.LMarg);
  // On the current line the text goes first: if it reaches the place of the message, the message
  // is left out. The right side is the pixel after the last character; 20 characters from column 1
  // with a cell of 8 and a margin of 67 give 227.
  const bool covers =
      Line == View.FCurr() &&
      xe <= (static_cast<int>(l.Text.size()) - View.FView().Left + 1) * View.FSizeX + View.LMarg;
  if (l.ErrorMsg != l.ErrorMsgIgnore && !covers) {
    // The first character is the kind, which the error column already shows. An empty message has
    // returned above, so there is a character to skip.
    const std::string msg = l.ErrorMsg.substr(1);
    P.fillRect(xe, Y, FCharacterWidthOnScreen * static_cast<int>(msg.size()), View.FSizeY,
               qc(RowEnd));
    P.setFont(styled(fc.OvError.Bold ? 1 : 0));
    P.setPen(ec);
    P.drawText(xe, Y + fontAscent_,
               QString::fromLatin1(msg.data(), static_cast<qsizetype>(msg.size())));
  }
  // Drawn for ignored and covered messages too, so the line stays recognizable as one with an
  // error.
  if (View.FEditOptions & eoErrorLine) {
    QPen pen(ec);
    pen.setStyle(Qt::DotLine);
    P.setPen(pen);
    P.drawLine(T.Left, Y + View.FSizeY - 1, T.Right - 1, Y + View.FSizeY - 1);
  }
}

void TQelEditor::paintOverlay(QPainter& P) {
  const std::string& s = View.FOverlayStr;
  if (s.empty()) return;
  const TFixedFontColours& fc = ActiveColours();
  const QColor tc = qc(fc.OvOverlay.ParentColor ? fc.Color : fc.OvOverlay.Color);
  const int w = View.FOverlayW, h = View.FOverlayH;
  P.fillRect(OverlayX, OverlayY, w, h, qc(View.FOverlayColor));
  P.setPen(tc);
  // Leaves one pixel of the box's background outside the frame on all four sides.
  P.drawRect(OverlayX + 1, OverlayY + 1, w - 3, h - 3);
  P.setFont(styled(0));
  size_t start = 0;
  // Carriage returns part the lines, and k counts empty pieces as well. In "a\r\rb" the b is drawn
  // in the third row.
  for (int k = 0; start < s.size(); ++k) {
    size_t end = s.find('\r', start);
    if (end == std::string::npos) end = s.size();
    const std::string piece = s.substr(start, end - start);
    if (!piece.empty()) {
      const int px = OverlayX + 3, py = OverlayY + 3 + k * View.FSizeY;
      P.fillRect(px, py, FCharacterWidthOnScreen * static_cast<int>(piece.size()), View.FSizeY,
                 qc(View.FOverlayColor));
      P.drawText(px, py + fontAscent_, QString::fromLatin1(piece.c_str()));
    }
    start = end + 1;
  }
}

// ---- Caret ----------------------------------------------------------------

void TQelEditor::SetCaretSize(int W, int H) {
  CaretX = std::max(1, W);
  CaretY = std::max(1, H);
  blink_.setInterval(std::max(1, FBlinkTime));
  update();
}

void TQelEditor::SetCaretFromFont() {
  const QFontMetrics m(MakeEditorFont(ActiveFont()));
  // The height follows the same rule as the row height, and the width is a sixth of the font's: a
  // font 18 high gives a caret of 3 by 19.
  SetCaretSize(m.height() / 6, m.height() * 11 / 10);
}

QRect TQelEditor::CaretRect() const {
  // Column and Left both count from 1, so the caret stands at the left edge of its column: column
  // 5 with Left at 1, a cell of 8 and a margin of 67 gives 99.
  const int x = (View.FView().Column - View.FView().Left) * View.FSizeX + View.LMarg;
  const int y = (View.FView().VRow - View.FView().VTop) * View.FCombinedSizeY;
  return QRect(x, y, CaretX, CaretY);
}

void TQelEditor::UpdateCaret() {
  // The caret is painted with the rows; restarting the blink keeps it
  // visible while the cursor moves.
  if (!FFocused) return;
  caretOn_ = true;
  if (blink_.isActive()) blink_.start();
}

void TQelEditor::focusInEvent(QFocusEvent* E) {
  QWidget::focusInEvent(E);
  SetCaretFromFont();
  FFocused = true;
  caretOn_ = true;
  blink_.start();
}

void TQelEditor::focusOutEvent(QFocusEvent* E) {
  QWidget::focusOutEvent(E);
  blink_.stop();
  FFocused = false;
  update();
}

// Runs ten times a second once the first layout has started the timer.
void TQelEditor::TimerEvent() {
  Doc.UpdateTimeDate();
  Doc.UndoTick();
}

// ---- Keys -----------------------------------------------------------------

bool TQelEditor::event(QEvent* E) {
  // Tab and Backtab are the editor's, not the focus chain's.
  if (E->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(E);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(E);
}

void TQelEditor::keyPressEvent(QKeyEvent* E) {
  uint8_t shift = shiftOf(E->modifiers());
  // Qt reports Shift and Tab together as a key of its own; the bit is set so that the key map
  // finds it as a shifted key.
  if (E->key() == Qt::Key_Backtab) shift |= ssShift;
  const uint16_t code = keyCode(*E);
  if (View.OnActivity) View.OnActivity();
  // Builds the key map's index from three bits: 1 for Shift, 2 for Alt and 4 for Ctrl, so Ctrl
  // with Shift is 5.
  const int state = (shift & ssShift ? 1 : 0) + (shift & ssAlt ? 2 : 0) + (shift & ssCtrl ? 4 : 0);
  if (code != 0 && KeyMap.Entry(state, code).assigned) {
    KeyMap.ProcessKey(View, code, shift);
  } else if (!(shift & (ssCtrl | ssAlt)) || (shift & ssCtrl && shift & ssAlt)) {
    // Typed text arrives without Ctrl and Alt, or with both of them, which is how AltGr is
    // reported on Windows. An assigned key never gets here, so a command takes precedence over its
    // character.
    const QString t = E->text();
    for (QChar ch : t) KeyMap.KeyPress(View, ch.unicode());
    // A key without text, such as Shift alone, is passed on to the parent widget.
    if (t.isEmpty()) {
      E->ignore();
      return;
    }
  } else {
    E->ignore();
    return;
  }
  // The view is brought up to date first, so that the comparison after it sees the final state.
  updateFlag();
  RepaintChanged();
  E->accept();
}

// ---- Mouse ----------------------------------------------------------------

void TQelEditor::updateFlag() {
  if (View.UpdateFlag) {
    // Cleared before UpdateView, so that a request raised during that call is kept for the next
    // time.
    View.UpdateFlag = false;
    View.UpdateView();
    queueRepaint();
  }
}

void TQelEditor::recordButton(QMouseEvent* E, bool Down) {
  if (Down && View.OnActivity) View.OnActivity();
  MouseX = E->position().toPoint().x();
  MouseY = E->position().toPoint().y();
  View.KeyShift = shiftOf(E->modifiers());
  int cx = 0, cy = 0;
  TVisibleField f = vfVoid;
  View.ScreenToFieldXY(MouseX, MouseY, cx, cy, f);
  if (E->button() == Qt::LeftButton) MouseLeft = Down;
  if (E->button() == Qt::RightButton) MouseRight = Down;
  if (E->button() == Qt::MiddleButton) MouseMiddle = Down;
  // The cell, field and buttons of this event become the state that ProcessMouseMove compares
  // with, so a move within the same cell after a press does nothing.
  FMouseState.Left = MouseLeft, FMouseState.Middle = MouseMiddle, FMouseState.Right = MouseRight;
  FMouseState.MouseCharX = cx, FMouseState.MouseCharY = cy, FMouseState.Field = f;
  FMouseState.Shift = View.KeyShift;
}

void TQelEditor::mousePressEvent(QMouseEvent* E) {
  recordButton(E, true);
  if (E->button() == Qt::LeftButton) pressedInside_ = true;
  // A host handler takes the place of ProcessMouseDown, which then does not run. Release, move,
  // double click and wheel follow the same pattern.
  if (OnMouseDown)
    OnMouseDown(*this, E->button(), View.KeyShift, MouseX, MouseY);
  else
    ProcessMouseDown(E->button(), View.KeyShift, MouseX, MouseY);
  RepaintChanged();
}

void TQelEditor::mouseReleaseEvent(QMouseEvent* E) {
  // A left press and release both on the editor make a click, raised
  // before the release itself.
  if (E->button() == Qt::LeftButton && pressedInside_) {
    pressedInside_ = false;
    if (rect().contains(E->position().toPoint()) && OnClick)
      OnClick(*this, View.KeyShift, MouseX, MouseY);
  }
  recordButton(E, false);
  if (OnMouseUp)
    OnMouseUp(*this, E->button(), View.KeyShift, MouseX, MouseY);
  else
    ProcessMouseUp(E->button(), View.KeyShift, MouseX, MouseY);
  RepaintChanged();
}

void TQelEditor::mouseMoveEvent(QMouseEvent* E) {
  // FMouseState is left alone here, because ProcessMouseMove needs the previous values to tell
  // whether anything changed.
  MouseX = E->position().toPoint().x();
  MouseY = E->position().toPoint().y();
  View.KeyShift = shiftOf(E->modifiers());
  if (OnMouseMove)
    OnMouseMove(*this, View.KeyShift, MouseX, MouseY);
  else
    ProcessMouseMove(View.KeyShift, MouseX, MouseY);
  trackWord();
  RepaintChanged();
}

// Qt reports a double click in place of the second press: the double
// click comes first, then that press is processed as a press of its own,
// which finds DblClickF set and leaves the new selection alone.
void TQelEditor::mouseDoubleClickEvent(QMouseEvent* E) {
  recordButton(E, true);
  if (E->button() == Qt::LeftButton) {
    pressedInside_ = true;
    if (OnDblClick)
      OnDblClick(*this, View.KeyShift, MouseX, MouseY);
    else
      ProcessDblCLick(View.KeyShift, MouseX, MouseY);
  }
  if (OnMouseDown)
    OnMouseDown(*this, E->button(), View.KeyShift, MouseX, MouseY);
  else
    ProcessMouseDown(E->button(), View.KeyShift, MouseX, MouseY);
  RepaintChanged();
}

bool TQelEditor::DoMouseWheel(uint8_t Shift, int WheelDelta, QPoint MousePos) {
  // The wheel position comes in screen coordinates, while the fields are found with widget
  // coordinates.
  const QPoint p = mapFromGlobal(MousePos);
  MouseX = p.x(), MouseY = p.y();
  MouseWheel = WheelDelta;
  View.KeyShift = Shift;
  if (OnMouseWheel) {
    bool handled = false;
    OnMouseWheel(*this, Shift, WheelDelta, MousePos, handled);
    return handled;
  }
  ProcessWheel(View.KeyShift, MouseWheel, MouseX, MouseY);
  return true;
}

void TQelEditor::wheelEvent(QWheelEvent* E) {
  const bool handled =
      DoMouseWheel(shiftOf(E->modifiers()), E->angleDelta().y(), E->globalPosition().toPoint());
  // An event the host's handler leaves unhandled goes on to the parent widget.
  E->setAccepted(handled);
  RepaintChanged();
}

void TQelEditor::ProcessMouseDown(Qt::MouseButton Button, uint8_t Shift, int X, int Y) {
  if (!hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  // A click in the zoomed view picks the place to return to: the zoom ends, the cursor goes to the
  // clicked line and the selection is cleared. Outside the text the column is 0.
  if (Button == Qt::LeftButton && View.bZoomed()) {
    View.SetZoomed(false);
    View.ScreenToFieldXY(X, Y, C, V, F);
    MouseSelState = mssNull;
    View.MoveToVXY(F == vfChars ? C : 0, V);
    View.ShiftViewToFixedPos();
    View.ClearSelect();
    queueRepaint();
  } else if (Button == Qt::LeftButton && !DblClickF) {
    View.ScreenToFieldXY(X, Y, C, V, F);
    MouseSelState = mssNull;
    const int line = View.GetVLine(V);
    switch (F) {
      case vfMarkers:
      case vfAuthor:
        View.ClearSelect();
        // With the button taken as released, moving on with it held down does not start a
        // selection.
        MouseLeft = false;
        View.SetCurrLine(line);
        View.SetGeneralMarker();
        break;
      case vfTime:
      case vfDate:
      case vfLine:
      case vfSession:
      case vfDebug:
        // The line-wide columns start a selection from column 0, so dragging on selects by lines.
        // With Shift the existing selection is extended to the new line instead of being dropped.
        MouseSelState = mssInMargin;
        View.MoveToVXY(0, V);
        if (Shift & ssShift)
          View.UpdateSelect();
        else
          View.ClearSelect();
        break;
      case vfError:
        View.ClearSelect();
        MouseLeft = false;
        View.SetCurrLine(line);
        if (View.IsValidLine(line)) {
          TLine& l = Doc.LineRec(line);
          // A click first takes back an earlier ignore. If there is none, a message of kind E is
          // deleted, and another one is marked as ignored by copying it. A second click on the
          // latter therefore shows it again.
          if (!l.ErrorMsgIgnore.empty())
            l.ErrorMsgIgnore.clear();
          else if (!l.ErrorMsg.empty() && l.ErrorMsg[0] == 'E')
            l.ErrorMsg.clear();
          else if (!l.ErrorMsg.empty())
            l.ErrorMsgIgnore = l.ErrorMsg;
        }
        queueRepaint();
        break;
      case vfChars:
        MouseSelState = mssInChars;
        View.MoveToVXY(C, V);
        if (Shift & ssShift)
          View.UpdateSelect();
        else
          View.ClearSelect();
        break;
      case vfUser:
      case vfUser2: {
        View.ClearSelect();
        MouseLeft = false;
        UserEvent& ev = F == vfUser ? OnUserEvent : OnUser2Event;
        // A reference into FMouseState: once the handler sets it, later moves and the release go
        // to the host, wherever the pointer is.
        bool& cap = F == vfUser ? FMouseState.CapturedByUser : FMouseState.CapturedByUser2;
        userEvent(ev, line, Shift, ueMouseDown, cap, X, Y);
        queueRepaint();
        break;
      }
      default:
        break;
    }
  }
  updateFlag();
  // The flag holds back just the one press that follows a double click; the next press works as
  // usual.
  DblClickF = false;
  queueRepaint();
}

// What the host draws in its columns is its own: after its handler ran,
// the whole control repaints.
void TQelEditor::userEvent(UserEvent& Event, int Line, uint8_t Shift, TUserEvent E, bool& Captured,
                           int X, int Y) {
  if (!Event) return;
  Event(*this, Line, Shift, E, Captured, X, Y);
  hostDrawn_ = true;
  queueRepaint();
}

void TQelEditor::ProcessMouseMove(uint8_t Shift, int X, int Y) {
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  View.ScreenToFieldXY(X, Y, C, V, F);
  // Stands before the check for an unchanged cell, so a host that has captured the mouse gets each
  // move, even one within a single cell.
  if (FMouseState.CapturedByUser || FMouseState.CapturedByUser2) {
    UserEvent& ev = FMouseState.CapturedByUser ? OnUserEvent : OnUser2Event;
    bool& cap =
        FMouseState.CapturedByUser ? FMouseState.CapturedByUser : FMouseState.CapturedByUser2;
    userEvent(ev, View.GetVLine(V), Shift, ueMouseMove, cap, X, Y);
    return;
  }
  TMouseState& m = FMouseState;
  if (C == m.MouseCharX && V == m.MouseCharY && MouseLeft == m.Left && MouseMiddle == m.Middle &&
      MouseRight == m.Right && Shift == m.Shift && F == m.Field)
    return;
  m.MouseCharX = C, m.MouseCharY = V, m.Left = MouseLeft, m.Middle = MouseMiddle;
  m.Right = MouseRight, m.Shift = Shift, m.Field = F;
  // Selecting needs a press that began in the text or a line-wide column. After other presses, or
  // with the button up, a move changes nothing in the view.
  if (!MouseLeft || MouseSelState == mssNull) {
    MouseSelState = mssNull;
  } else {
    // The field under the pointer now decides, not the one where the drag began: a drag from the
    // text into the line numbers goes on by whole lines.
    switch (F) {
      case vfChars:
        View.MoveToVXY(C, V);
        View.UpdateSelect();
        break;
      case vfTime:
      case vfDate:
      case vfLine:
      case vfSession:
      case vfDebug:
        View.MoveToVXY(0, V);
        View.UpdateSelect();
        break;
      case vfUser:
      case vfUser2: {
        UserEvent& ev = F == vfUser ? OnUserEvent : OnUser2Event;
        bool& cap = F == vfUser ? m.CapturedByUser : m.CapturedByUser2;
        // Without a handler the user columns behave like the line-wide ones while dragging.
        if (ev) {
          userEvent(ev, View.GetVLine(V), Shift, ueMouseMove, cap, X, Y);
        } else {
          View.MoveToVXY(0, V);
          View.UpdateSelect();
        }
        break;
      }
      default:
        break;
    }
    queueRepaint();
  }
  updateFlag();
}

void TQelEditor::ProcessMouseUp(Qt::MouseButton, uint8_t Shift, int X, int Y) {
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  View.ScreenToFieldXY(X, Y, C, V, F);
  const int line = View.GetVLine(V);
  if (OnUserEvent && FMouseState.CapturedByUser)
    userEvent(OnUserEvent, line, Shift, ueMouseUp, FMouseState.CapturedByUser, X, Y);
  // The capture ends after the handler has seen the release, and it ends even if the handler
  // leaves the flag set or has been removed meanwhile.
  FMouseState.CapturedByUser = false;
  if (OnUser2Event && FMouseState.CapturedByUser2)
    userEvent(OnUser2Event, line, Shift, ueMouseUp, FMouseState.CapturedByUser2, X, Y);
  FMouseState.CapturedByUser2 = false;
}

void TQelEditor::ProcessDblCLick(uint8_t Shift, int X, int Y) {
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  View.ScreenToFieldXY(X, Y, C, V, F);
  if (F == vfUser || F == vfUser2) {
    UserEvent& ev = F == vfUser ? OnUserEvent : OnUser2Event;
    bool& cap = F == vfUser ? FMouseState.CapturedByUser : FMouseState.CapturedByUser2;
    userEvent(ev, View.FCurr(), Shift, ueDblClk, cap, X, Y);
  } else if (F == vfChars && !View.HasSelection()) {
    MouseSelState = mssNull;
    const TUndoViewRec& v = View.FView();
    // A double click that finds the cursor where the last one left it takes the next mode: word,
    // line, block, all, then word again. Ctrl goes the other way, since adding 3 modulo 4 is one
    // step back: from 0 to 3. At another place the word comes first.
    if (v.Column == AutoSelX && v.Row == AutoSelY)
      AutoMode = (Shift & ssCtrl) ? (AutoMode + 3) % 4 : (AutoMode + 1) % 4;
    else
      AutoMode = 0;
    switch (AutoMode) {
      case 0:
        View.SelectWord();
        break;
      case 1:
        View.SelectLine();
        break;
      case 2:
        View.SelectBlock();
        break;
      default:
        View.SelectAll();
        break;
    }
    // Stored after the selection command, as that command can move the cursor.
    AutoSelX = View.FView().Column;
    AutoSelY = View.FView().Row;
  }
  updateFlag();
  DblClickF = true;
  queueRepaint();
}

void TQelEditor::ProcessWheel(uint8_t Shift, int WheelDelta, int X, int Y) {
  int n = WheelScrollLines;
  // A setting below 1 means scrolling by pages: either a fixed count or a share of the visible
  // rows. Half of 40 rows gives 20, and the result is at least 1.
  if (n < 1) {
    n = FbMouseWheelPageModeFixedLines
            ? FMouseWheelPageModeFixedLineCount
            : static_cast<int>(std::lround(View.CountY * FbMouseWheelPageModeFraction + 0.0001));
    n = std::max(1, n);
  }
  // Fine-grained wheels send parts of a notch, which is 120 units, so the rest is carried over.
  // Three events of 50 make 150: one notch, with 30 kept. Negative values work alike, as the
  // division rounds toward zero.
  MouseDelta += WheelDelta;
  const int notches = MouseDelta / 120;
  MouseDelta %= 120;
  if (Doc.OnReportEvent)
    Doc.Report("MouseWheel " + std::to_string(WheelDelta) + " nJ(in) " +
               std::to_string(WheelScrollLines) + " nJ " + std::to_string(n) + " d " +
               std::to_string(MouseDelta) + " I " + std::to_string(notches) + " " +
               std::to_string(X) + " " + std::to_string(Y));
  if (View.FPage == 0) return;
  // The zoomed view shows smaller rows, so a notch covers three times as many.
  if (View.bZoomed()) n *= 3;
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  View.ScreenToFieldXY(X, Y, C, V, F);
  const bool ctrl = Shift & ssCtrl;
  const int count = notches < 0 ? -notches : notches;
  const bool up = notches > 0;
  // Per notch the down command for notches toward the user, the up
  // command for notches away; Ctrl picks the commands' Ctrl variants.
  auto perNotch = [&](void (EditorView::*Down)(bool, int), void (EditorView::*Up)(bool, int)) {
    for (int i = 0; i < count; ++i) (View.*(up ? Up : Down))(ctrl, View.FCurr());
  };
  switch (F) {
    case vfMarkers:
      perNotch(&EditorView::MoveDownToNextMarkerFrom, &EditorView::MoveUpToNextMarkerFrom);
      break;
    case vfTime:
    case vfDate:
      if (notches >= 0)
        View.MoveUpToNextTime();
      else
        View.MoveDownToNextTime();
      break;
    case vfError:
      perNotch(&EditorView::MoveDownToNextErrorFrom, &EditorView::MoveUpToNextErrorFrom);
      break;
    case vfSession:
      if (ctrl) {
        if (notches >= 0)
          View.MoveUpToNextSession();
        else
          View.MoveDownToNextSession();
      } else {
        const int times = (Shift & ssShift) ? n : 1;
        for (int i = 0; i < times; ++i) {
          if (notches >= 0)
            View.MoveUpToSameSession();
          else
            View.MoveDownToSameSession();
        }
      }
      break;
    case vfAuthor:
      for (int i = 0; i < count; ++i) up ? View.MoveUpToNextAuthor() : View.MoveDownToNextAuthor();
      break;
    case vfUser:
      perNotch(&EditorView::MoveDownToNextUserMsgFrom, &EditorView::MoveUpToNextUserMsgFrom);
      break;
    case vfUser2:
      perNotch(&EditorView::MoveDownToNextUser2From, &EditorView::MoveUpToNextUser2From);
      break;
    case vfLine:
    case vfChars:
    case vfDebug:
    case vfNone:
      // Without Ctrl each notch makes n single steps: two notches with n at 3 make six. With Ctrl
      // a notch is one action.
      for (int i = 0; i < count; ++i) {
        if (ctrl)
          VSB->ScrollAction(up ? 2 : 4);
        else
          for (int j = 0; j < n; ++j) VSB->ScrollAction(up ? 1 : 5);
      }
      VSB->update();
      break;
    default:
      break;
  }
  queueRepaint();
}

void TQelEditor::trackWord() {
  int C = 0, V = 0;
  TVisibleField F = vfVoid;
  View.ScreenToFieldXY(MouseX, MouseY, C, V, F);
  const int line = View.GetVLine(V);
  // Below the last line the values recorded for the last word stay as they are.
  if (!View.IsValidLine(line)) return;
  MouseCol = C;
  MouseLine = line;
  // Moving the mouse over a line takes down the overlay, which belonged to the earlier position.
  if (!View.FOverlayStr.empty()) View.SetOverlayStr("");
  if (F != vfChars) return;
  MouseStrLine = View.GetLineText(line);
  std::string s;
  int start = 0;
  WordAtColumn(line, C, s, false, start);
  MouseStr = s;
  if (!s.empty()) {
    // Prepares the place for an overlay at the found word, four cells to the right of its start.
    View.LineToScreenXY(start, line, OverlayX, OverlayY);
    OverlayX += 4 * View.FSizeX;
  }
}

// Finds the token that covers column Col by adding up token lengths, and returns its text, or the
// rest of the line from there with FromStart. Start is the token's offset from 0: in "abc def"
// column 6 gives def and 4. Kinds other than identifiers and symbols give an empty S. The tokens
// are those of the last full tokenizing, so a line without any gives nothing.
void TQelEditor::WordAtColumn(int Line, int Col, std::string& S, bool FromStart, int& Start) const {
  S.clear();
  Start = Col;
  if (!View.IsValidLine(Line)) return;
  const TLine& l = Doc.LineRec(Line);
  const TTokenStream& ts = l.Data;
  int c = 1;
  const TToken* prev = nullptr;
  for (const TToken& t : ts.Tokens) {
    Start = c - 1;
    const int w = static_cast<int>(t.Length);
    if (c <= Col && Col < c + w) {
      if (t.Kind == TTokenKind::Identifier) {
        // A name directly after a full stop gives an empty word. With a blank between them prev is
        // the blank, and the name is returned.
        if (prev && prev->Kind == TTokenKind::Char && prev->Value == '.')
          S.clear();
        else
          S = FromStart ? l.Text.substr(std::min<size_t>(c - 1, l.Text.size()))
                        : std::string(ts.text(t));
      } else if (t.Kind == TTokenKind::Symbol) {
        // Limited to the text's size, because substr throws for a start beyond the end.
        const size_t from = std::min<size_t>(c - 1, l.Text.size());
        S = FromStart ? l.Text.substr(from) : l.Text.substr(from, w);
      }
      return;
    }
    c += w;
    prev = &t;
  }
}

}  // namespace tarn
