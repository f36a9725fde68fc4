/*
 * Keeps the compiled breakpoint programs in step with their text in the window model. A text
 * change compiles one program through the engine, while a change of the enable flag compiles all
 * of them through the bridge. Changes made from here also run the MemoChanged or EnableChanged
 * hook, so a widget can follow. Marking a source line goes from an address to its memory cell, and
 * from there to the file and line.
 */
#include "ide/DataBreakpoints.h"

#include "emulation/core/BreakpointWindowBridge.h"
#include "emulation/core/DataBPEngine.h"
#include "ide/EmulatorHost.h"
#include "ide/LineBreakpoints.h"
#include "memory/MemoryImage.h"
#include "window/WindowModel.h"

namespace tarn {

DataBreakpointArea::DataBreakpointArea(WindowModel& Model, MemoryImage& Memory,
                                       DataBPEngine& Engine, BreakpointWindowBridge& Bridge,
                                       EmulatorHost& Host)
    : model_(Model), memory_(Memory), engine_(Engine), bridge_(Bridge), host_(Host) {}

void DataBreakpointArea::mDBP1Change(int n) {
  if (n < 1 || n > 14) return;
  engine_.DataBP_Compile(n, model_.mDBPn(n));
}

const std::vector<std::string>& DataBreakpointArea::compileErrors(int n) const {
  // A number outside 1 to 14 gets the errors of program 1, so that there is always a list to
  // return a reference to.
  return engine_.compileErrors(n >= 1 && n <= 14 ? n : 1);
}

void DataBreakpointArea::cbEnableDataBreakpointsClick() {
  bridge_.DataBP_CompileAll();
}

void DataBreakpointArea::setEnabled(bool On) {
  if (model_.cbEnableDataBreakpoints == On) return;
  // The flag is stored before the hook runs, because the listener reads the new state from the
  // model.
  model_.cbEnableDataBreakpoints = On;
  if (EnableChanged) EnableChanged();
  cbEnableDataBreakpointsClick();
}

void DataBreakpointArea::mnuDBP_EraseAllClick() {
  for (int n = 1; n <= 14; ++n) SetADataBreakpointText(n, {});
}

void DataBreakpointArea::SetADataBreakpointText(int n, const std::string& Text) {
  if (n < 1 || n > 14) return;
  model_.mDBPn(n).setText(Text);
  if (MemoChanged) MemoChanged(n);
  mDBP1Change(n);
}

void DataBreakpointArea::AddADataBreakpoint(int n, uint32_t Address) {
  int value = 0;
  if (n == 0)
    value = 15;
  else if (n >= 1 && n <= 9)
    value = n;
  else
    return;
  const TMemCell& cell = memory_.MemCells[memory_.MapAddressToCell(Address)];
  // A negative file index means that the cell has no source line, so there is nothing to mark.
  if (cell.SourceFile < 0) return;
  // The line's cell takes the mark too once the lines are linked to their
  // cells; a line linked already takes it at once.
  SetSourceLineBreakpoint(host_, cell.SourceFile, static_cast<int>(cell.SourceLine), value);
}

}  // namespace tarn
