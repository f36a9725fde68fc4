// Importers that are not built yet: each says so in the output log and fails.
#include "assembler/Assembly.h"
#include "assembler/ImportServices.h"

namespace tarn {

bool CpmReadFile(Assembly& assembly, const std::string& Name, std::vector<uint8_t>&) {
  assembly.report.ReportLine("CP/M disk import of \"" + Name + "\" is not available yet");
  return false;
}

bool PictureSize(const std::string&, int& Width, int& Height) {
  Width = Height = 0;
  return false;
}

}  // namespace tarn
