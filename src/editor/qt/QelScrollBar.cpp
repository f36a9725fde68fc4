/*
 * Draws and drives a scroll bar built from five parts along one axis: button, track, thumb, track,
 * button. Layout turns a position into the five rectangles of ThumbRect_, and it runs before
 * painting, before the hit test of a press and before each timer repeat, since all of them read
 * those rectangles. A press keeps the part it hit in SAction, which steers the repeats and the
 * drag until the release clears it. OnScroll receives the proposed position by reference and may
 * change it before it is limited and stored, while OnChange waits for the next paint.
 */
#include "editor/qt/QelScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace tarn {

namespace {
const QColor kBtnFace(240, 240, 240);
const QColor kBtnShadow(160, 160, 160);
const QColor k3DLight(227, 227, 227);
constexpr int kSystemBarSize = 16;
constexpr int kDragEscape = 50;
}  // namespace

QImage ScrollThumbPicture(TScrollKind) {
  // Bottom-left is the key colour that becomes the button face; a light
  // and a dark dot make the grip.
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(QColor(255, 0, 255));
  img.setPixelColor(1, 1, Qt::white);
  img.setPixelColor(2, 2, kBtnShadow);
  return img;
}

// The divisor comes first. Adding half of it rounds to the nearest whole for a non-negative a: b =
// 10, a = 25 gives 30 / 10 = 3.
int64_t ScrollRoundDiv(int64_t b, int64_t a) {
  return b == 0 ? 0 : (a + b / 2) / b;
}

TQelScrollBar::TQelScrollBar(QWidget* Parent, TScrollKind Kind) : QWidget(Parent), FKind(Kind) {
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (Kind == sbVert)
    resize(kSystemBarSize, 300);
  else
    resize(300, kSystemBarSize);
  Timer_.setSingleShot(false);
  QObject::connect(&Timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

void TQelScrollBar::SetThumbGlyph(const QImage& Picture) {
  // recolourGlyph walks the rows as 32-bit QRgb values, which is valid only in this format.
  Bitmap_ = Picture.convertToFormat(QImage::Format_ARGB32);
  recolourGlyph();
}

void TQelScrollBar::SetThumbTile(bool B) {
  if (B == FTile) return;
  FTile = B;
  update();
}

void TQelScrollBar::recolourGlyph() {
  // The flag stops a nested call from recolouring a picture that is half done.
  if (BitmapChanging) return;
  BitmapChanging = true;
  if (!Bitmap_.isNull()) {
    // The comparison includes alpha. After one pass the bottom-left pixel is the button face
    // itself, so a later pass leaves the picture as it is.
    const QRgb key = Bitmap_.pixel(0, Bitmap_.height() - 1);
    const QRgb face = kBtnFace.rgba();
    for (int y = 0; y < Bitmap_.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(Bitmap_.scanLine(y));
      for (int x = 0; x < Bitmap_.width(); ++x)
        if (row[x] == key) row[x] = face;
    }
  }
  BitmapChanging = false;
  update();
}

void TQelScrollBar::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  if (E->type() == QEvent::PaletteChange || E->type() == QEvent::StyleChange) recolourGlyph();
  if (E->type() == QEvent::EnabledChange) update();
}

void TQelScrollBar::drawGlyph(QPainter& P, const TRect& T) {
  if (Bitmap_.isNull()) return;
  const int bw = Bitmap_.width(), bh = Bitmap_.height();
  if (FTile) {
    // Copies from 4 pixels inside the thumb, each cut at 5 pixels from
    // its far edges.
    const int limX = T.Right - 5, limY = T.Bottom - 5;
    for (int y = T.Top + 4; y < limY; y += bh)
      for (int x = T.Left + 4; x < limX; x += bw)
        P.drawImage(QPoint(x, y), Bitmap_,
                    QRect(0, 0, std::min(bw, limX - x), std::min(bh, limY - y)));
    return;
  }
  // A single picture is centred, unless it would come closer than 4 pixels to the near edge or 5
  // to the far one; then it starts 4 pixels in and is cropped. A thumb of 9 pixels or less leaves
  // no room and gets no picture.
  int x = (T.Left + T.Right - bw) / 2, w = bw;
  if (bw >= T.Right - T.Left - 9) x = T.Left + 4, w = T.Right - T.Left - 9;
  int y = (T.Top + T.Bottom - bh) / 2, h = bh;
  if (bh >= T.Bottom - T.Top - 9) y = T.Top + 4, h = T.Bottom - T.Top - 9;
  if (w <= 0 || h <= 0) return;
  P.drawImage(QPoint(x, y), Bitmap_, QRect(0, 0, w, h));
}

// The widget keeps its size here; the constructor alone picks a size to suit the kind.
void TQelScrollBar::SetKind(TScrollKind K) {
  if (K == FKind) return;
  FKind = K;
  update();
}

// The largest position: with the editor option the last page ends at Max.
int TQelScrollBar::maxPos() const {
  return (FScrollOptions & soEditor) && (FScrollOptions & soFixedThumb) ? FMax - FPage : FMax;
}
// The limit for SetPosition and SetScroll needs soEditor alone, while maxPos, which bounds the
// user's moves, needs soFixedThumb as well. With Max 100, Page 10 and only soEditor set,
// SetPosition accepts up to 90 but a drag can reach 100.
int TQelScrollBar::maxSetPos() const {
  return (FScrollOptions & soEditor) ? FMax - FPage : FMax;
}

void TQelScrollBar::limitPosition() {
  FPosn = std::clamp(FPosn, FMin, std::max(FMin, maxPos()));
}

// A minimum at or above FMax is ignored rather than adjusted; an accepted one pulls position and
// page size back into the new range.
void TQelScrollBar::SetMin(int V) {
  if (V == FMin || V >= FMax) return;
  FMin = V;
  FPosn = std::max(FPosn, FMin);
  FPage = std::min(FPage, FMax - FMin);
  update();
}

void TQelScrollBar::SetMax(int V) {
  if (V == FMax || V <= FMin) return;
  FMax = V;
  FPosn = std::min(FPosn, FMax);
  FPage = std::min(FPage, FMax - FMin);
  update();
}

// A position out of range is ignored, not clamped.
void TQelScrollBar::SetPosition(int V) {
  if (V == FPosn || V < FMin || V > maxSetPos()) return;
  FPosn = V;
  update();
}

void TQelScrollBar::SetPageSize(int V) {
  if (V == FPage || V > FMax - FMin) return;
  FPage = V;
  update();
}

// Sets all four values against each other instead of against the old ones. Moving from 0..100 to
// 200..300 works here, whereas SetMin(200) would be refused. With soEditor, (0, 100, 20, 95)
// stores position 80, so that the last page ends at 100.
void TQelScrollBar::SetScroll(int Min, int Max, int Page, int Posn) {
  const int m = std::max(Min, Max);
  const int p = std::min(m - Min, Page);
  int pos = std::max(Min, Posn);
  pos = std::min(pos, (FScrollOptions & soEditor) ? m - p : m);
  if (FMin == Min && FMax == m && FPage == p && FPosn == pos) return;
  FMin = Min, FMax = m, FPage = p, FPosn = pos;
  update();
}

void TQelScrollBar::SetOptions(TScrollOptions O) {
  if (O == FScrollOptions) return;
  FScrollOptions = O;
  update();
}
void TQelScrollBar::SetMinThumbSize(int V) {
  if (V == FMinThumb || V < 0) return;
  FMinThumb = V;
  update();
}
void TQelScrollBar::SetMaxButtonSize(int V) {
  if (V == FMaxBtnSize || V < 0) return;
  FMaxBtnSize = V;
  update();
}
void TQelScrollBar::SetBorder(bool B) {
  if (B == FBorder) return;
  FBorder = B;
  update();
}

// Works in coordinates along the bar and turns them into rectangles at the end. A vertical bar of
// 16 by 300 with border has t1 = 15 and t5 = 286, a track of 271 pixels.
void TQelScrollBar::Layout(int P) {
  const int b = FBorder ? 1 : 0;
  const int W = width(), H = height();
  const bool vert = FKind == sbVert;
  const int len = vert ? H : W;
  int t1, t5;  // end of the first button, start of the second, along the bar
  if (vert) {
    if (W - 2 * b <= H - 2 * b)
      t1 = W - b, t5 = H - W + 2;
    else
      t1 = t5 = H / 2;
  } else {
    // A bar too short for two square buttons is split in half between them: at 20 by 16 both edges
    // are 10 and no track remains.
    if (2 * (H - 2 * b) <= W - 2 * b)
      t1 = H - b, t5 = W - H + b;
    else
      t1 = t5 = W / 2;
  }
  if (t1 - b > FMaxBtnSize) t1 = b + FMaxBtnSize;
  if (len - b - t5 > FMaxBtnSize) t5 = len - b - FMaxBtnSize;
  // 64 bits keep the products below from overflowing. SetScroll allows Min equal to Max, so range
  // can be 0 and each division tests its divisor.
  const int64_t range = int64_t{FMax} - FMin;
  int64_t thumbTop = t1, thumbBottom = t1;
  // Without room for the smallest thumb, both tracks and the thumb collapse to empty rectangles at
  // t1, which no hit test can match.
  SmallBar_ = t5 - FMinThumb <= t1;
  if (!SmallBar_) {
    const int64_t track = t5 - t1;
    // The thumb's share of the track is the page's share of the range: on 271 pixels, range 100
    // and page 25 give (50 + 6775) / 100 = 68.
    ThumbSize = range != 0 ? (range / 2 + track * FPage) / range : track;
    ThumbSize = std::max<int64_t>(ThumbSize, FMinThumb);
    const bool fixed = FScrollOptions & soFixedThumb;
    // During a drag the thumb follows the pointer, less the offset at which it was grabbed, and P
    // is not used.
    if (SAction == 3) {
      ThumbPosn = std::max<int64_t>(0, along(MouseX, MouseY) - (vert ? DragY : DragX) - t1);
      if (fixed) ThumbPosn = std::min(ThumbPosn, track - ThumbSize);
    } else if (fixed && (FScrollOptions & soEditor)) {
      const int64_t span = range - FPage;
      ThumbPosn = span != 0 ? ((track - ThumbSize) * (P - FMin) + span / 2) / span : 0;
    } else if (fixed) {
      ThumbPosn = range != 0 ? ((track - ThumbSize) * (P - FMin) + range / 2) / range : 0;
    } else {
      ThumbPosn = range != 0 ? (track * (P - FMin) + range / 2) / range : 0;
    }
    // A thumb past the end shrinks first, down to FMinThumb at the least, and only then moves
    // back. With track 271, range 100 and position 100 it starts at 271, shrinks to the minimum of
    // 20 and ends up at 251.
    if (ThumbPosn + ThumbSize > track) ThumbSize = track - ThumbPosn;
    ThumbSize = std::max<int64_t>(ThumbSize, FMinThumb);
    if (ThumbPosn + ThumbSize > track) ThumbPosn = track - ThumbSize;
    // Inversion measures from the far end. A dragged thumb already stands at the pointer, so
    // mirroring it would throw it to the other side.
    if ((FScrollOptions & soThumbInvert) && fixed && SAction != 3) {
      thumbBottom = t5 - ThumbPosn;
      thumbTop = thumbBottom - ThumbSize;
    } else {
      thumbTop = t1 + ThumbPosn;
      thumbBottom = thumbTop + ThumbSize;
    }
  }
  const int a = static_cast<int>(thumbTop), z = static_cast<int>(thumbBottom);
  const int s5 = SmallBar_ ? t1 : t5;
  const int edges[5][2] = {{b, t1}, {t1, a}, {a, z}, {z, s5}, {t5, len - b}};
  for (int i = 0; i < 5; ++i) {
    const int lo = edges[i][0], hi = edges[i][1];
    ThumbRect_[i] = vert ? TRect{b, lo, W - b, hi} : TRect{lo, b, hi, H - b};
  }
}

void TQelScrollBar::ScrollAction(int Part) {
  // An inverted bar swaps 1 with 5 and 2 with 4; the thumb, 3, maps to itself.
  if ((FScrollOptions & soThumbInvert) && (FScrollOptions & soFixedThumb)) Part = 6 - Part;
  const int mp = maxPos();
  int n = FPosn;
  TScrollCode code = scPosition;
  switch (Part) {
    case 1:
      n = std::max(FMin, FPosn - sChange), code = scLineUp;
      break;
    case 2:
      n = std::max(FMin, FPosn - lChange), code = scPageUp;
      break;
    case 4:
      n = std::min(mp, FPosn + lChange), code = scPageDown;
      break;
    case 5:
      n = std::min(mp, FPosn + sChange), code = scLineDown;
      break;
    default:
      break;
  }
  if (code != scPosition && OnScroll) {
    // The handler finds Parts() laid out for the proposed position while Position() still returns
    // the old one.
    Layout(n);
    OnScroll(*this, code, n);
  }
  // Clamped after the event because the handler may have changed n.
  FPosn = std::clamp(n, FMin, std::max(FMin, mp));
  update();
}

void TQelScrollBar::TimerTick() {
  if (SAction == 1 || SAction == 2 || SAction == 4 || SAction == 5) {
    // The first tick comes after ScrollRepeatInit; from here on the shorter interval applies.
    Timer_.setInterval(ScrollRepeatRate);
    // The thumb has moved since the last step. Fresh rectangles make paging pause once the thumb
    // arrives under the pointer.
    Layout(FPosn);
    if (ThumbRect_[SAction - 1].Contains(MouseX, MouseY)) {
      SActive = true;
      ScrollAction(SAction);
    } else {
      SActive = false;
    }
  }
  update();
}

void TQelScrollBar::mousePressEvent(QMouseEvent* E) {
  if ((FScrollOptions & soReadOnly) || E->button() != Qt::LeftButton) return;
  const int x = E->position().toPoint().x(), y = E->position().toPoint().y();
  Layout(FPosn);
  DragX = x - ThumbRect_[2].Left;
  DragY = y - ThumbRect_[2].Top;
  MLastX = MouseX = x;
  MLastY = MouseY = y;
  // Kept so that a drag that strays too far can return to where it began.
  SPosn = FPosn;
  SAction = 0;
  for (int i = 0; i < 5; ++i)
    if (ThumbRect_[i].Contains(x, y)) {
      SAction = i + 1;
      break;
    }
  if (SAction == 3) {
    int p = FPosn;
    if (OnScroll) OnScroll(*this, scTrack, p);
    FPosn = p;
    limitPosition();
  }
  if (SAction != 0) {
    Timer_.setInterval(ScrollRepeatInit);
    Timer_.start();
    // For the thumb this only limits the position and raises no event; scTrack was already sent
    // above.
    ScrollAction(SAction);
    SActive = true;
    update();
  }
}

void TQelScrollBar::mouseMoveEvent(QMouseEvent* E) {
  if (FScrollOptions & soReadOnly) return;
  MouseX = E->position().toPoint().x();
  MouseY = E->position().toPoint().y();
  SActive = true;
  if (SAction != 3) return;
  int n;
  // More than 50 pixels outside the bar the drag offers the starting position again; it resumes
  // when the pointer comes back.
  if (MouseX < -kDragEscape || MouseY < -kDragEscape || MouseX >= width() + kDragEscape ||
      MouseY >= height() + kDragEscape) {
    n = SPosn;
    SActive = false;
  } else {
    const bool vert = FKind == sbVert;
    const int c = vert ? MouseY : MouseX;
    // Movement across the bar changes nothing, so it raises no event.
    if (c == (vert ? MLastY : MLastX)) return;
    (vert ? MLastY : MLastX) = c;
    const int t1 = vert ? ThumbRect_[0].Bottom : ThumbRect_[0].Right;
    const int t5 = vert ? ThumbRect_[4].Top : ThumbRect_[4].Left;
    const int64_t track = t5 - t1;
    const int64_t t = c - (vert ? DragY : DragX) - t1;
    // The inverse of Layout's formulas. A fixed-size thumb travels the track less its own length:
    // with span 251, range 100 and t = 100 the value is (10000 + 125) / 251 = 40. Otherwise the
    // whole track counts.
    const int64_t span = track - ThumbSize;
    const int64_t range = int64_t{FMax} - FMin;
    const bool fixed = FScrollOptions & soFixedThumb, inv = FScrollOptions & soThumbInvert;
    int64_t v;
    if (fixed && (FScrollOptions & soEditor))
      v = inv ? FMax - FPage - ScrollRoundDiv(span, t * (range - FPage))
              : FMin + ScrollRoundDiv(span, t * (range - FPage));
    else if (fixed)
      v = inv ? FMax - ScrollRoundDiv(span, t * range) : FMin + ScrollRoundDiv(span, t * range);
    else
      v = FMin + ScrollRoundDiv(track, t * range);
    n = static_cast<int>(std::clamp<int64_t>(v, FMin, std::max(FMin, maxPos())));
  }
  if (OnScroll) {
    Layout(n);
    OnScroll(*this, scTrack, n);
  }
  FPosn = n;
  limitPosition();
  update();
}

void TQelScrollBar::mouseReleaseEvent(QMouseEvent*) {
  if (SAction == 0) return;
  // Cleared before Layout, so that the thumb is placed by position again and not by the pointer.
  SAction = 0;
  int p = FPosn;
  Layout(p);
  if (OnScroll) OnScroll(*this, scEndScroll, p);
  FPosn = p;
  limitPosition();
  Timer_.stop();
  update();
}

void TQelScrollBar::drawButton(QPainter& P, const TRect& R, int Glyph, bool Pressed) {
  if (R.Empty()) return;
  P.fillRect(R.q(), kBtnFace);
  const bool enabled = isEnabled();
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  const int shift = Pressed ? 2 : 0;
  if (enabled && !Pressed) {
    P.setPen(Qt::white);
    P.drawLine(R.Left, R.Top, R.Right - 1, R.Top);
    P.drawLine(R.Left, R.Top, R.Left, R.Bottom - 1);
    P.setPen(Qt::black);
    P.drawLine(R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1);
    P.drawLine(R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
  } else if (enabled) {
    P.setPen(kBtnShadow);
    // An outline drawn with a one-pixel pen covers one pixel more than its size, hence the - 1.
    P.drawRect(R.Left, R.Top, w - 1, h - 1);
  }
  const QColor c = enabled ? QColor(Qt::black) : kBtnShadow;
  // Glyph corners lie on a grid of eighths: in a 14 by 14 button at (1, 1), pt(4, 3) is (8, 6), or
  // (10, 8) when pressed.
  auto pt = [&](int ex, int ey) {
    return QPoint(R.Left + w * ex / 8 + shift, R.Top + h * ey / 8 + shift);
  };
  P.setPen(c);
  P.setBrush(c);
  switch (Glyph) {
    case 0:
      P.drawPolygon(QPolygon({pt(4, 3), pt(2, 5), pt(6, 5)}));
      break;
    case 3:
      P.drawPolygon(QPolygon({pt(4, 5), pt(2, 3), pt(6, 3)}));
      break;
    case 6:
      P.drawPolygon(QPolygon({pt(3, 4), pt(5, 2), pt(5, 6)}));
      break;
    case 9:
      P.drawPolygon(QPolygon({pt(5, 4), pt(3, 2), pt(3, 6)}));
      break;
    // A horizontal stroke makes the minus; glyph 15 adds the upright one for a plus.
    default: {
      const int x0 = R.Left + w * 2 / 8 + shift, x1 = R.Left + w * 6 / 8 + shift;
      P.fillRect(x0, R.Top + h * 7 / 16 + shift, x1 - x0, h * 9 / 16 - h * 7 / 16, c);
      if (Glyph == 15) {
        const int y0 = R.Top + h * 4 / 16 + shift, y1 = R.Top + h * 12 / 16 + shift;
        P.fillRect(R.Left + w * 7 / 16 + shift, y0, w * 9 / 16 - w * 7 / 16, y1 - y0, c);
      }
    }
  }
  // Otherwise drawRect would fill the next pressed button with the glyph colour.
  P.setBrush(Qt::NoBrush);
}

void TQelScrollBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int pressed = SActive ? SAction : 0;
  const int W = width(), H = height();
  // Compared after painting, so OnUpdate reports only a layout that this paint itself changed.
  const auto before = ThumbRect_;
  p.fillRect(rect(), k3DLight);
  if (FBorder) {
    p.setPen(kBtnShadow);
    p.drawLine(0, 0, W - 1, 0);
    p.drawLine(0, 0, 0, H - 1);
    p.setPen(Qt::white);
    p.drawLine(0, H - 1, W - 1, H - 1);
    p.drawLine(W - 1, 0, W - 1, H - 1);
  }
  Layout(FPosn);
  int g1 = FKind == sbVert ? 0 : 6, g2 = FKind == sbVert ? 3 : 9;
  if (FScrollOptions & soAltButton) {
    g1 = 12, g2 = 15;
    if (FScrollOptions & soThumbInvert) std::swap(g1, g2);
  }
  drawButton(p, ThumbRect_[0], g1, pressed == 1);
  drawButton(p, ThumbRect_[4], g2, pressed == 5);
  const bool enabled = isEnabled();
  if (!SmallBar_) {
    for (int i : {1, 3}) {
      const TRect& r = ThumbRect_[i];
      if (r.Empty()) continue;
      if (pressed == i + 1 && enabled) {
        p.fillRect(r.q(), Qt::black);
        continue;
      }
      p.fillRect(r.q(), k3DLight);
      auto& draw = i == 1 ? OnDrawTopTrack : OnDrawBottomTrack;
      if (enabled && draw) draw(*this, p, r);
    }
    const TRect& t = ThumbRect_[2];
    if (!t.Empty()) {
      p.fillRect(t.q(), enabled ? kBtnFace : k3DLight);
      if (enabled) {
        drawGlyph(p, t);
        p.setPen(Qt::white);
        p.drawLine(t.Left, t.Top, t.Right - 1, t.Top);
        p.drawLine(t.Left, t.Top, t.Left, t.Bottom - 1);
        p.setPen(Qt::black);
        p.drawLine(t.Left, t.Bottom - 1, t.Right - 1, t.Bottom - 1);
        p.drawLine(t.Right - 1, t.Top, t.Right - 1, t.Bottom - 1);
      }
    }
  }
  if (OnUpdate && before != ThumbRect_) OnUpdate(*this);
  // Several moves between two paints raise one OnChange, and the first paint always raises it.
  // PPosn is stored first, so a repaint asked for by the handler does not report the same position
  // again.
  if (FPosn != PPosn || !Painted) {
    PPosn = FPosn;
    if (OnChange) OnChange(*this);
  }
  Painted = true;
}

}  // namespace tarn
