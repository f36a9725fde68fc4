// The emulator services that reach into the source editors: run line,
// marked line, bringing a line forward.
#include <QWidget>

#include "editor/qt/QelEditor.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"
#include "window/SourceTable.h"

namespace tarn {

void EmulatorArea::SetRunLine(int SourceIndex, int Line) {
  for (int i = 0; i < SourceTable::kMaxSources; ++i)
    if (TQelEditor* e = host_.editorOf(i)) {
      e->View.SetRunLine(i == SourceIndex ? Line : 0);
      e->update();
    }
}

void EmulatorArea::SetMarkedLine(int SourceIndex, int Line) {
  for (int i = 0; i < SourceTable::kMaxSources; ++i)
    if (TQelEditor* e = host_.editorOf(i)) {
      e->View.SetMarkedLine(i == SourceIndex ? Line : 0);
      e->update();
    }
}

template <class Show>
void EmulatorArea::bringLineForward(int SourceIndex, Show show) {
  if (SourceIndex < 0 || SourceIndex >= SourceTable::kMaxSources) return;
  TQelEditor* e = host_.editorOf(SourceIndex);
  if (!e) return;
  show(*e);
  host_.showMainPage(HostPage::Source);
  host_.showSourceTab(SourceIndex);
  // The tab just shown may take a few events to become focusable; a window
  // that never lets it (minimised) gives up after 200 passes.
  for (int count = 1;; ++count) {
    host_.processMessages();
    if (count > 200 || CanSomethingFocus(e)) break;
  }
  if (CanSomethingFocus(e)) e->setFocus();
}

void EmulatorArea::MarkALineInAnEditor(int SourceIndex, int Line) {
  bringLineForward(SourceIndex, [Line](TQelEditor& e) {
    e.View.SetMarkedLine(Line);
    e.update();
  });
}

void EmulatorArea::ShowALineInAnEditor(int SourceIndex, int Line) {
  bringLineForward(SourceIndex, [Line](TQelEditor& e) {
    e.View.ShowLine(Line);
    e.update();
  });
}

bool EmulatorArea::CanSomethingFocus(const QWidget* Control) {
  if (!Control || !Control->window()) return false;
  for (const QWidget* w = Control; w; w = w->parentWidget()) {
    if (!w->isVisible() || !w->isEnabled()) return false;
    if (w->isWindow()) return true;
    if (w == Control && w->focusPolicy() == Qt::NoFocus) return false;
  }
  return false;
}

}  // namespace tarn
