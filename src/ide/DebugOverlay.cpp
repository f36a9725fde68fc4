/*
 * Keeps the value box beside the mouse up to date from the idle loop, while the source page shows
 * and following is switched on. The readers are tried in a fixed order, indirect operand,
 * register, then symbol, and the first match gives the text and column.
 */
#include "ide/DebugOverlay.h"

#include "editor/qt/QelEditor.h"
#include "ide/EmulatorArea.h"
#include "ide/EmulatorHost.h"

namespace tarn {

DebugOverlay::DebugOverlay(Z80Registers& Registers, MemoryImage& Memory, EmulatorArea& Emulator,
                           EmulatorHost& Host)
    : regs_(Registers), memory_(Memory), emulator_(Emulator), host_(Host) {}

void DebugOverlay::UpdateDebugOverlay() {
  if (!emulator_.bShowEmulationInSource) return;
  TQelEditor* e = host_.activeEditor();
  if (!e) return;
  // Cleared before the readers run, so a symbol found on an earlier pass does not keep the menu
  // item visible.
  mnuGotoSymbolVisible = false;
  const OverlayContext context{regs_, memory_, symbols_};
  OverlayText found;
  found.Column = e->MouseCol;
  if (IndirectOperandText(e->MouseStrLine, e->MouseCol, context, found) ||
      RegisterOverlayText(e->MouseStrLine, e->MouseCol, context, found)) {
  } else if (SymbolOverlayText(e->MouseStrLine, e->MouseCol, context, found)) {
    mnuGotoSymbolVisible = true;
    cOverlaySrcID = found.SourceID;
    cOverlaySrcLine = found.SourceLine;
  } else {
    // With no match, an empty text replaces the earlier value.
    found.Text.clear();
    found.Column = e->MouseCol;
  }
  e->View.SetOverlayColor(0xFFFAFA);
  e->View.CharToScreenXY(found.Column, e->MouseLine + 2, e->OverlayX, e->OverlayY);
  e->View.SetOverlayStr(found.Text);
  e->update();
}

void DebugOverlay::IdleHandler() {
  if (CaretText && SetStatus0) SetStatus0(CaretText());
  if (host_.mainPage() == HostPage::Source) UpdateDebugOverlay();
  if (host_.mainPage() == HostPage::Torvex && Torvex_Idle) Torvex_Idle();
}

}  // namespace tarn
