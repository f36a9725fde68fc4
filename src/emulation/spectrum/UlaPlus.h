#pragma once
// The ULA+ palette extension: a register port that selects a palette entry or
// the mode register, and a data port that writes it. The palette is kept
// already converted to 0x00RRGGBB for the renderer.
#include <array>
#include <cstdint>

namespace tarn {

inline constexpr uint16_t kUlaPlusRegisterPort = 0xBF3B;
inline constexpr uint16_t kUlaPlusDataPort = 0xFF3B;
inline constexpr uint32_t kUlaPlusPaletteEntries = 64;

class UlaPlus {
 public:
  UlaPlus() { buildColours(); }

  uint32_t UlaPlusRegister = 0;  // last value written to the register port
  // Never cleared: black from program start until a program writes it.
  std::array<uint32_t, kUlaPlusPaletteEntries> UlaPlusPalette{};
  uint8_t UlaPlusMode = 0;  // 1: the window draws with the palette
  // A palette byte GGGRRRBB as 0x00RRGGBB.
  std::array<uint32_t, 256> UlaPlusColours{};

  void UlaPlus_Reset();
  void UlaPlus_Write(uint8_t value);
  // What the selected register holds: the palette byte as written, or the
  // mode register; groups beyond read 0xFF.
  uint8_t UlaPlus_Read() const;

 private:
  void buildColours();
  // The palette bytes as written, which the data port reads back.
  std::array<uint8_t, kUlaPlusPaletteEntries> written_{};
};

}  // namespace tarn
