#pragma once
// The Spectrum's screen written to a file, as the headless runs ask for it:
// ".png" the whole picture with its border as the live view draws it (each
// Spectrum pixel a 2 x 2 block, 640 x 512), ".scr" the 6,912 screen bytes.
#include <cstdint>
#include <string>

namespace tarn {

struct OutputContext;
class SpectrumModel;

enum class ScreenFileKind { None, Png, Scr };

// The kind of screen file that FileName's extension names (in any case);
// None for any other name.
ScreenFileKind ScreenFileKindOf(const std::string& FileName);

// Writes the last frame that model captured (the buffers as they stand, so
// a machine stopped mid-frame gives what the window shows then), drawn in
// the ULA+ palette while the selected ULA+ item has its palette mode on, or
// the screen bytes of ctx's memory image. False with the reason in error.
bool writeSpectrumScreen(OutputContext& ctx, const SpectrumModel& model, uint32_t FrameCount,
                         const std::string& FileName, std::string& error);

// The same for a machine that has not run: the frame the ULA would show of
// the memory image as it stands, in the border colour of ctx's Spectrum
// state (white, as at power-on, without one).
bool writeSpectrumStillScreen(OutputContext& ctx, const std::string& FileName, std::string& error);

}  // namespace tarn
