// The link console: command lines, the dump and disassembly paging modes,
// modify lines and the file transfers.
#include "link/TorvexLink.h"

namespace tarn {

void TorvexLink::Torvex_Command(const std::string& line) {
  (void)line;
}
void TorvexLink::Torvex_Key(int key) {
  (void)key;
}
void TorvexLink::Torvex_DumpLine() {}
void TorvexLink::Torvex_DisLine() {}
void TorvexLink::Torvex_ModifyStep() {}
void TorvexLink::modifyDisplay() {}
void TorvexLink::showByteRead() {}

}  // namespace tarn
