#include "ide/WindowFit.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace tarn {

namespace {
bool holds(const FormBounds& Screen, int X, int Y) {
  return X >= Screen.Left && X < Screen.Left + Screen.Width && Y >= Screen.Top &&
         Y < Screen.Top + Screen.Height;
}

// Side and start along one axis: shrunk to the room, then moved inside it.
void fit(int& Start, int& Side, int RoomStart, int Room, int MinSide) {
  Side = std::min(std::max(Side, MinSide), Room);
  Start = std::clamp(Start, RoomStart, RoomStart + Room - Side);
}
// A scrolling tab bar whose last tab is hidden loses its way: it measures
// the room to the end from that tab's empty rectangle and scrolls the
// chosen tab out of sight. Such bars end in a marker tab that is always
// "visible" but has no width, no look and cannot be chosen.
constexpr const char* kEndMarker = "tarnTabBarEnd";

bool isEndMarker(const QStyleOption* O, const QWidget* W) {
  const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(O);
  const auto* bar = qobject_cast<const QTabBar*>(W);
  return tab && bar && tab->tabIndex >= 0 && bar->tabData(tab->tabIndex).toString() == kEndMarker;
}

class TabBarScrollStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType T, const QStyleOption* O, const QSize& S,
                         const QWidget* W) const override {
    if (T == CT_TabBarTab && isEndMarker(O, W)) return {0, 0};
    return QProxyStyle::sizeFromContents(T, O, S, W);
  }
  void drawControl(ControlElement E, const QStyleOption* O, QPainter* P,
                   const QWidget* W) const override {
    const bool tabPart = E == CE_TabBarTab || E == CE_TabBarTabShape || E == CE_TabBarTabLabel;
    if (tabPart && isEndMarker(O, W)) return;
    QProxyStyle::drawControl(E, O, P, W);
  }
};

void useScrollStyle(QTabBar& Bar) {
  if (dynamic_cast<TabBarScrollStyle*>(Bar.style())) return;
  auto* style = new TabBarScrollStyle;
  style->setParent(&Bar);
  Bar.setStyle(style);
}
}  // namespace

void EndTabsPastHiddenOnes(QTabWidget& Tabs) {
  QTabBar* bar = Tabs.tabBar();
  useScrollStyle(*bar);
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabData(i).toString() == kEndMarker) return;
  const int i = Tabs.addTab(new QWidget, QString());
  bar->setTabData(i, QString(kEndMarker));
  bar->setTabEnabled(i, false);
}

FormBounds PlaceFormOnScreens(FormBounds Saved, std::span<const FormBounds> Screens, int MinSide) {
  if (Screens.empty()) return Saved;
  const int cx = Saved.Left + Saved.Width / 2, cy = Saved.Top + Saved.Height / 2;
  const auto on = std::find_if(Screens.begin(), Screens.end(),
                               [&](const FormBounds& s) { return holds(s, cx, cy); });
  const FormBounds& screen = on == Screens.end() ? Screens.front() : *on;
  FormBounds b = Saved;
  if (on == Screens.end()) {
    // On no screen at all: the middle of the primary one.
    b.Width = std::min(std::max(b.Width, MinSide), screen.Width);
    b.Height = std::min(std::max(b.Height, MinSide), screen.Height);
    b.Left = screen.Left + (screen.Width - b.Width) / 2;
    b.Top = screen.Top + (screen.Height - b.Height) / 2;
    return b;
  }
  fit(b.Left, b.Width, screen.Left, screen.Width, MinSide);
  fit(b.Top, b.Height, screen.Top, screen.Height, MinSide);
  return b;
}

namespace {
std::vector<FormBounds> availableScreens() {
  std::vector<FormBounds> screens;
  const auto add = [&](const QScreen* s) {
    const QRect r = s->availableGeometry();
    screens.push_back({r.left(), r.top(), r.width(), r.height()});
  };
  if (const QScreen* primary = QGuiApplication::primaryScreen()) add(primary);
  for (const QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) add(s);
  return screens;
}

// The stored bounds are the client area's (as the close reads them); the
// window manager's frame round them must fit as well, once it is known.
void placeClient(QWidget& Window, FormBounds Client) {
  const QRect frame = Window.frameGeometry(), client = Window.geometry();
  const int l = client.left() - frame.left(), t = client.top() - frame.top();
  const int r = frame.right() - client.right(), b = frame.bottom() - client.bottom();
  const FormBounds outer{Client.Left - l, Client.Top - t, Client.Width + l + r,
                         Client.Height + t + b};
  const FormBounds p = PlaceFormOnScreens(outer, availableScreens());
  Window.setGeometry(p.Left + l, p.Top + t, p.Width - l - r, p.Height - t - b);
}

// Once the window shows, its frame is known: the place is checked again.
class RefitOnShow : public QObject {
 public:
  explicit RefitOnShow(QWidget& Window) : QObject(&Window), window_(Window) {}
  bool eventFilter(QObject* O, QEvent* E) override {
    if (O == &window_ && E->type() == QEvent::Show) {
      window_.removeEventFilter(this);
      QTimer::singleShot(0, &window_, [w = &window_] {
        const QRect g = w->geometry();
        placeClient(*w, {g.left(), g.top(), g.width(), g.height()});
      });
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& window_;
};
}  // namespace

void PlaceFormOnScreen(QWidget& Window, FormBounds Saved) {
  placeClient(Window, Saved);
  if (!Window.isVisible()) Window.installEventFilter(new RefitOnShow(Window));
}

void ScrollPagesWhenCramped(QTabWidget& Tabs) {
  for (int i = 0; i < Tabs.count(); ++i) {
    QWidget* page = Tabs.widget(i);
    if (!page || !page->layout() || qobject_cast<QAbstractScrollArea*>(page)) continue;
    if (page->property("tarnScrolls").toBool()) continue;
    auto* inner = new QWidget;
    inner->setObjectName(page->objectName() + "Content");
    // Taking the layout moves the widgets it manages along with it.
    inner->setLayout(page->layout());
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    page->setProperty("tarnScrolls", true);
  }
}

void ScrollTabBars(QWidget& Root) {
  for (QTabWidget* t : Root.findChildren<QTabWidget*>()) t->setUsesScrollButtons(true);
  for (QTabBar* t : Root.findChildren<QTabBar*>()) {
    t->setUsesScrollButtons(true);
    useScrollStyle(*t);
  }
}

QScrollArea* ScrollSideways(QWidget& W) {
  QWidget* parent = W.parentWidget();
  if (!parent || !parent->layout()) return nullptr;
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  scroll->setFixedHeight(W.sizeHint().height() + bar);
  delete parent->layout()->replaceWidget(&W, scroll);
  scroll->setWidget(&W);
  return scroll;
}

}  // namespace tarn
