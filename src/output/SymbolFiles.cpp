// Symbol lists and map files: the listing goes to the symbol tab as well as
// to the file, so the tab shows what was written last.
#include <string>
#include <vector>

#include "output/SymbolExport.h"
#include "output/Writers.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

bool WriteSymbolFile(OutputContext& ctx, const TFILE_Def& Entry) {
  std::vector<std::string> lines;
  if (Entry.Sort == ftNextMAP)
    ExportNextMap(ctx.assembly, lines, Entry.Param1);
  else
    ExportSymbols(ctx.assembly, lines, Entry.Options);

  std::string text;
  if (!Entry.FileName.empty()) {
    std::size_t size = 0;
    for (const std::string& l : lines) size += l.size() + 2;
    text.reserve(size);
    for (const std::string& l : lines) {
      text += l;
      text += "\r\n";
    }
  }

  Memo& memo = ctx.window.model().mSymbols;
  memo.beginUpdate();
  memo.setLines(std::move(lines));
  memo.endUpdate();

  // Without a file name the listing is meant for the symbol tab only.
  if (Entry.FileName.empty()) return true;
  return SaveOutputFile(ctx, Entry.FileName, std::string_view(text));
}

}  // namespace tarn
