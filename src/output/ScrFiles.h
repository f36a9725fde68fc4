#pragma once
// Spectrum screen files (.scr): the 6,912 bytes of the display file and its
// attributes as they lie at 0x4000 to 0x5AFF, without a header. The window's
// screen buttons call these; both go through the assembler's address mapping,
// so on the 128K family they always reach the normal screen in bank 5.
#include <cstdint>
#include <string>

namespace tarn {

struct OutputContext;
class MemoryImage;
class WindowServices;

inline constexpr uint32_t kScreenFileBase = 0x4000;
inline constexpr uint32_t kScreenFileSize = 6912;

// Writes the screen bytes of the image to FileName, creating its folders. A
// file that cannot be written is reported in the output log; false then.
bool SaveScreenFile(OutputContext& ctx, const std::string& FileName);

// Puts the first 6,912 bytes of FileName into the Value bytes of the screen
// cells (nothing else of the cells changes) and has the window redraw the
// Spectrum screen. A shorter file fills only the bytes it has; the rest of
// the screen stays as it was. A missing file does nothing (false); a file
// that exists but cannot be read leaves a line in the output log (false).
bool LoadScreenFile(MemoryImage& memory, WindowServices& window, const std::string& FileName);

}  // namespace tarn
