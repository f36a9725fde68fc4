// Saving and loading Spectrum screen files.
#include "output/ScrFiles.h"

#include <array>
#include <fstream>

#include "memory/MemoryImage.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

bool SaveScreenFile(OutputContext& ctx, const std::string& FileName) {
  std::array<uint8_t, kScreenFileSize> bytes{};
  for (uint32_t i = 0; i < kScreenFileSize; ++i)
    bytes[i] = ctx.memory.MemCells[ctx.memory.MapAddressToCell(kScreenFileBase + i)].Value;
  return SaveOutputFile(ctx, FileName, bytes);
}

bool LoadScreenFile(MemoryImage& memory, WindowServices& window, const std::string& FileName) {
  if (!platform::fileExists(FileName)) return false;
  std::array<char, kScreenFileSize> buffer{};
  std::ifstream in(FileName, std::ios::binary);
  if (in) in.read(buffer.data(), buffer.size());
  // A short file is fine (the read stops at its end); a stream that failed
  // for any other reason has told us nothing we can trust.
  if (!in && !in.eof()) {
    window.model().mDebugMemo.add("Screen file \"" + FileName + "\" cannot be read");
    return false;
  }
  const auto count = static_cast<uint32_t>(in.gcount());
  for (uint32_t i = 0; i < count; ++i)
    memory.MemCells[memory.MapAddressToCell(kScreenFileBase + i)].Value =
        static_cast<uint8_t>(buffer[i]);
  window.UpdateSpectrumScreenPrimitive();
  return true;
}

}  // namespace tarn
