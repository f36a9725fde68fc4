#pragma once
// The four tape loader images, assembled from src/output/loaders at build
// time: Z80 code that starts at 23760 (where the BASIC REM line puts it),
// followed by its patch table. The installers copy an image, patch it and
// hand the code part to the BASIC loader block.
#include <cstdint>
#include <span>

namespace tarn {

enum class TapeLoaderUnit {
  LoaderUnitDI = 0,   // 48K chunk loader, ends with interrupts disabled
  LoaderUnitEI = 1,   // 48K chunk loader, returns to BASIC
  LoaderUnit2DI = 2,  // record loader, ends with interrupts disabled
  LoaderUnit2EI = 3,  // record loader, returns to BASIC
};

// What the build step embedded for a unit: the bytes assembled from 5CC0h,
// the code length and image length (16 bits each), padding to 5CD0h and
// the image. Empty for an unknown unit.
std::span<const uint8_t> TapeLoaderDump(int Unit);

struct TapeLoaderImage {
  std::span<const uint8_t> Image;  // code, then the patch table
  uint32_t CodeLength = 0;         // the part that goes to tape
};
TapeLoaderImage LoaderImage(TapeLoaderUnit Unit);

// Where the resident parts run. The 48K parts are fixed; a record loader's
// part starts this far into its loader page, its stack below it. The
// stacks take at most kLoaderStackDepth bytes.
inline constexpr uint16_t kLoaderDIResident = 0xFF0D;  // to 0xFFFF
inline constexpr uint16_t kLoaderEIResident = 0xFBF7;  // to 0xFCFF
inline constexpr uint32_t kLoaderDIResidentEnd = 0x10000;
inline constexpr uint32_t kLoaderEIResidentEnd = 0xFD00;
inline constexpr uint16_t kLoader2DIResidentOffset = 0x20;
inline constexpr uint16_t kLoader2EIResidentOffset = 0x09;
inline constexpr uint16_t kLoader2AssembledPage = 0x7F00;
inline constexpr uint32_t kLoaderStackDepth = 8;

// The 48K images' table: eight words, and a ninth, the store limit.
inline constexpr int kLoader48PatchCount = 9;
// The record images' table: six patch bytes, then the relocation list.
inline constexpr int kLoader128PatchCount = 6;

}  // namespace tarn
