#pragma once
// Keeping the main window usable on a small screen (800 x 600 and up): the
// stored placement is brought back inside the screen at start-up, every page
// and side-panel page scrolls when its content needs more room than the
// window has, and tab bars scroll rather than push the window wider.
#include <span>

class QScrollArea;
class QTabWidget;
class QWidget;

namespace tarn {

struct FormBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const FormBounds&) const = default;
};

// The window's place from the stored bounds and the screens' available
// areas (the primary first). A window whose centre lies on no screen is
// centred on the primary one; a window larger than its screen shrinks to it
// (never below MinSide, the window's own minimum, unless the screen is
// smaller still); one that hangs over an edge moves back inside.
FormBounds PlaceFormOnScreens(FormBounds Saved, std::span<const FormBounds> Screens,
                              int MinSide = 400);

// Window at Saved, placed as above over the screens Qt knows.
void PlaceFormOnScreen(QWidget& Window, FormBounds Saved);

// The pages of Tabs keep their identity, but their content moves into a
// scroll area inside them, so a page asks for little room and scrolls when
// the window is smaller than the content. Pages that scroll by themselves
// (text views) or that have no layout are left alone.
void ScrollPagesWhenCramped(QTabWidget& Tabs);

// Every tab bar under Root scrolls its tabs instead of demanding their width.
void ScrollTabBars(QWidget& Root);

// Tabs (whose last tabs may be hidden) gets a last tab that never shows and
// cannot be chosen, so that its bar still scrolls to the chosen tab. Add
// it after the other tabs; its index is Tabs.count() - 1.
void EndTabsPastHiddenOnes(QTabWidget& Tabs);

// W (a row of buttons) in a sideways scroll area in W's place in its
// parent's layout; the area keeps W's height.
QScrollArea* ScrollSideways(QWidget& W);

}  // namespace tarn
