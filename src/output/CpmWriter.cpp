// The CP/M disk files of the output queue and of the window's "Select Files
// to Write" button: both put bytes into a disk of the CP/M drive file.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "output/CpmDisk.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

bool CpmWriteFile(OutputContext& ctx, const std::string& Name, int32_t User, uint32_t Length,
                  const uint8_t* Data) {
  const CpmSettings s = CpmSettingsFromGeometry(ctx.assembly.driver.CpmGeometry, User);
  return CpmWriteDiskFile(ctx.window.model().eCPM_Path, s, Name,
                          std::span<const uint8_t>(Data, Data ? Length : 0),
                          [&](const std::string& line) { OutputLog(ctx, line); });
}

bool WriteHostFileToCpmImage(OutputContext& ctx, const std::string& Path,
                             const std::string& Drive) {
  Assembly& a = ctx.assembly;
  const CpmSettings s = CpmSettingsFromSymbols(a.symbols);
  a.driver.CpmGeometry = CpmGeometryOf(s);
  const bool letter = Drive.size() == 1 && ((Drive[0] >= 'A' && Drive[0] <= 'Z') ||
                                            (Drive[0] >= 'a' && Drive[0] <= 'z'));
  if (!letter || !platform::regularFile(Path)) return false;

  std::ifstream in(Path, std::ios::binary);
  std::vector<uint8_t> bytes(kCpmHostFileLimit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad() || !in.is_open()) {
    OutputLog(ctx, "Cannot read \"" + Path + "\" to write it to the CP/M disk");
    return false;
  }
  const auto count = static_cast<std::size_t>(in.gcount());
  if (count > kCpmHostFileLimit) {
    OutputLog(ctx, "\"" + Path + "\" is larger than " + std::to_string(kCpmHostFileLimit) +
                       " bytes and was not written to the CP/M disk");
    return false;
  }
  std::string name = std::filesystem::path(Path).filename().string();
  if (ctx.window.model().cbForceCPMNamesToUpperCase)
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return CpmWriteFile(ctx, Drive + ":" + name, 0, static_cast<uint32_t>(count), bytes.data());
}

int WriteHostFilesToCpmImage(OutputContext& ctx, const std::vector<std::string>& Paths,
                             const std::string& Drive) {
  int written = 0;
  for (const std::string& p : Paths)
    if (WriteHostFileToCpmImage(ctx, p, Drive)) ++written;
  return written;
}

}  // namespace tarn
