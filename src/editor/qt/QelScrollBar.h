#pragma once
// The program's own scroll bar: it paints its buttons, tracks and thumb
// itself, handles the mouse with a timer for auto-repeat (first repeat
// after ScrollRepeatInit, then every ScrollRepeatRate milliseconds while
// the mouse stays on the pressed part) and reports through its events.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace tarn {

enum TScrollKind : uint8_t { sbVert, sbHorz };
enum TScrollOption : uint8_t {
  soFixedThumb = 1,
  soAltButton = 2,
  soThumbInvert = 4,
  soReadOnly = 8,
  soEditor = 16,
};
using TScrollOptions = uint8_t;
enum TScrollCode : uint8_t {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll,
};

// A rectangle with exclusive right and bottom edges.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  QRect q() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// The editor bars' thumb picture: a fine grip stipple that tiles.
QImage ScrollThumbPicture(TScrollKind Kind);

// (a + b div 2) div b, 0 for b = 0.
int64_t ScrollRoundDiv(int64_t b, int64_t a);

class TQelScrollBar : public QWidget {
 public:
  explicit TQelScrollBar(QWidget* Parent = nullptr, TScrollKind Kind = sbVert);

  TScrollKind Kind() const { return FKind; }
  void SetKind(TScrollKind K);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosn; }
  int PageSize() const { return FPage; }
  int SmallChange() const { return sChange; }
  int LargeChange() const { return lChange; }
  void SetMin(int V);
  void SetMax(int V);
  void SetPosition(int V);
  void SetPageSize(int V);
  void SetsChange(int V) { sChange = V < 2 ? 1 : V; }
  void SetlChange(int V) { lChange = V < 2 ? 1 : V; }
  void SetScroll(int Min, int Max, int Page, int Posn);
  void SetOptions(TScrollOptions O);
  TScrollOptions Options() const { return FScrollOptions; }
  void SetMinThumbSize(int V);
  void SetMaxButtonSize(int V);
  void SetBorder(bool B);

  // One step as if part 1..5 were pressed.
  void ScrollAction(int Part);
  // Lays the five parts out for position P (no display needed).
  void Layout(int P);
  const std::array<TRect, 5>& Parts() const { return ThumbRect_; }
  bool SmallBar() const { return SmallBar_; }
  // The auto-repeat step the timer runs.
  void TimerTick();
  const QTimer& RepeatTimer() const { return Timer_; }
  int PressedPart() const { return SAction; }
  bool PartActive() const { return SActive; }

  // The thumb's picture, kept at 32 bits per pixel; the pixels of its
  // bottom-left pixel's colour take the button face, so the picture sits
  // on the thumb whatever the system colours.
  void SetThumbGlyph(const QImage& Picture);
  const QImage& ThumbGlyph() const { return Bitmap_; }
  void SetThumbTile(bool B);
  bool ThumbTile() const { return FTile; }

  int ScrollRepeatInit = 500;
  int ScrollRepeatRate = 50;

  std::function<void(TQelScrollBar&, TScrollCode, int&)> OnScroll;
  std::function<void(TQelScrollBar&)> OnChange, OnUpdate;
  // The owner may draw on a non-empty track of an enabled bar.
  std::function<void(TQelScrollBar&, QPainter&, const TRect&)> OnDrawTopTrack, OnDrawBottomTrack;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void changeEvent(QEvent* E) override;

 private:
  void recolourGlyph();
  void drawGlyph(QPainter& P, const TRect& T);
  int maxPos() const;
  int maxSetPos() const;
  int along(int X, int Y) const { return FKind == sbVert ? Y : X; }
  void limitPosition();
  void drawButton(class QPainter& P, const TRect& R, int Glyph, bool Pressed);

  TScrollKind FKind;
  int PPosn = 0;
  int FPosn = 0, FPage = 1, FMin = 0, FMax = 100;
  int MouseX = 0, MouseY = 0, MLastX = 0, MLastY = 0, DragX = 0, DragY = 0;
  int SPosn = 0;
  int sChange = 1, lChange = 1;
  int SAction = 0;
  bool SActive = false;
  bool Painted = false;
  std::array<TRect, 5> ThumbRect_{};
  int64_t ThumbSize = 0, ThumbPosn = 0;
  bool SmallBar_ = false;
  int FMaxBtnSize = 16, FMinThumb = 20;
  bool FBorder = true;
  bool FTile = true;
  bool BitmapChanging = false;
  QImage Bitmap_;
  TScrollOptions FScrollOptions = 0;
  QTimer Timer_;
};

}  // namespace tarn
