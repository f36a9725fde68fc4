#include "ide/GotoDefinition.h"

#include "editor/EditorView.h"

namespace tarn {

void GotoDefinition::mnuGotoSymbolClick() {
  if (cOverlaySrcID < 0) return;
  const int src = cOverlaySrcID;
  if (ShowSourceTab) ShowSourceTab(src);
  if (!SourcePageShowing || !SourcePageShowing()) return;
  // The tab's editor takes the focus only once the page has been laid out.
  bool canFocus = CanFocus && CanFocus(src);
  for (int checks = 0; !canFocus && checks < 200; ++checks) {
    if (ProcessMessages) ProcessMessages();
    canFocus = CanFocus && CanFocus(src);
  }
  if (canFocus && Focus) Focus(src);
  EditorView* view = View ? View(src) : nullptr;
  if (!view) return;
  view->SetCurrLine(cOverlaySrcLine);
  view->GuaranteeLineIsVisible(cOverlaySrcLine);
  view->ShiftViewToFixedPos();
}

}  // namespace tarn
