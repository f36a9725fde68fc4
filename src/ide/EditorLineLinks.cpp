/*
 * Copies the links that the assembly area holds for each source line into the line records of the
 * open editors, turning cell indexes into pointers. A separate helper reads a line's breakpoint
 * value back from its flags.
 */
#include "ide/EditorLineLinks.h"

#include "editor/qt/QelEditor.h"
#include "ide/AssemblyArea.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"

namespace tarn {

void ApplyLineLinks(const AssemblyArea& Area, MemoryImage& Memory,
                    const std::function<TQelEditor*(int)>& EditorOf) {
  if (!EditorOf) return;
  TMemCell* cells = Memory.MemCells.get();
  const TLineLink none;
  for (int s = 0; s < SourceTable::kMaxSources; ++s) {
    TQelEditor* e = EditorOf(s);
    if (!e) continue;
    const std::vector<TLineLink>& links = Area.LineLinks(s);
    for (int line = 1; line <= e->Doc.FnLines(); ++line) {
      TLine& rec = e->Doc.LineRec(line);
      const bool linked = static_cast<std::size_t>(line) < links.size();
      const TLineLink& link = linked ? links[static_cast<std::size_t>(line)] : none;
      rec.User = link.User == kNoLinkedCell ? nullptr : cells + link.User;
      rec.UserMsg = link.UserMsg;
      rec.UserMsg2 = link.UserMsg2;
    }
    e->update();
  }
}

uint8_t LineBreakpointValue(TQelEditor* Editor, int Line) {
  if (!Editor || !Editor->Doc.IsValidLine(Line)) return 0;
  return static_cast<uint8_t>(Editor->Doc.LineRec(Line).UserFlags & 0x0F);
}

}  // namespace tarn
