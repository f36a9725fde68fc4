#pragma once
// The Next's picture: the ULA's last frame (border included) with the sprite
// picture drawn over it, in the Spectrum's 640 x 512 bitmap of 2 x 2 blocks.
#include <cstdint>
#include <string>

namespace tarn {

class NextComputer;
class SpectrumScreenRenderer;

// Points the renderer's sprite layer at the machine's sprite picture and
// palette; they stay valid while the machine lives.
void Next_AttachSpriteLayer(SpectrumScreenRenderer& renderer, const NextComputer& next);

// Draws the frame the machine captured last, sprites over it.
void Next_DrawScreen(SpectrumScreenRenderer& renderer, const NextComputer& next, int listIndex,
                     uint32_t FrameCount);

// The drawn picture to a picture file (".png"); false with the reason in
// error when it cannot be written.
bool writeNextPicture(const NextComputer& next, int listIndex, uint32_t FrameCount,
                      const std::string& FileName, std::string& error);

}  // namespace tarn
