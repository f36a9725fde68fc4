#pragma once
// What the widget tests share: one application for the program, made
// before any fixture's widgets, and mouse moves with a button held.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tarn {

struct AppFirst {
  AppFirst() {
    static int argc = 1;
    static char name[] = "test_editor_qt";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
  }
};

inline void DragTo(QWidget& W, QPoint P) {
  QMouseEvent e(QEvent::MouseMove, P, W.mapToGlobal(P), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(&W, &e);
}

}  // namespace tarn
