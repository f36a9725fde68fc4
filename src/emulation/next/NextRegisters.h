#pragma once
// What the Next's configuration registers hold beyond their last written
// values: the decoded fields that read back or change how the machine runs.
// Layer 2, LoRes, the clip windows, the line interrupt and the speed are kept
// for reading back only.
#include <array>
#include <cstdint>

namespace tarn {

inline constexpr uint8_t kNextRegMachineId = 10;
inline constexpr uint8_t kNextRegCoreVersion = 26;
inline constexpr uint8_t kNextRegResetType = 1;

struct NextClipWindow {
  std::array<uint8_t, 4> Edge{0, 255, 0, 191};  // x1, x2, y1, y2
  uint8_t Index = 0;

  void write(uint8_t v) {
    Edge[Index & 3u] = v;
    ++Index;
  }
};

struct NextRegisterState {
  bool Reg6Bit7 = false;
  uint8_t CpuSpeed = 0;
  uint8_t Layer2ActiveBank = 8;
  uint8_t Layer2ShadowBank = 11;
  uint8_t GlobalTransparency = 0xE3;
  uint8_t LayerPriority = 0;
  bool LoResEnable = false;
  uint8_t Layer2OffsetX = 0;
  uint8_t Layer2OffsetY = 0;
  NextClipWindow Layer2Clip;
  NextClipWindow SpriteClip;
  NextClipWindow UlaClip;
  uint16_t LineInterruptLine = 0;
  bool LineInterruptEnable = false;
  bool UlaInterruptEnable = true;
  uint8_t LoResOffsetX = 0;
  uint8_t LoResOffsetY = 0;
};

}  // namespace tarn
