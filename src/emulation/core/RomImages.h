#pragma once
// ROM images of the emulated machines. The images are the machines' own data
// and are not shipped with the program: each is read from a file named after
// it in the ROM folder. Where a file is missing, a small program of ours takes
// its place; run, it tells on the machine's console (or screen) which file is
// missing and where it belongs, and then waits.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct WindowModel;

// How a stand-in image tells its story.
enum class RomStandIn {
  CpmConsole,    // prints through the CP/M console port
  NascomScreen,  // fills the NASCOM 2 video memory
  Halt,          // only stops; the driver names the file in the emulator messages
  MorvoBoot,     // maps the Morvo's pages straight and starts the program at 0
};

// A ROM image file a machine reads: its name in the ROM folder, its length,
// where it loads, and what stands in when it is missing.
struct RomImageFile {
  std::string_view FileName;
  uint32_t Size;
  uint16_t LoadAddress;  // where the image sits in the Z80 address space
  RomStandIn StandIn;
};

inline constexpr std::array<RomImageFile, 3> kCpmRomImages{{
    {"cpm_monitor.rom", 1008, 0x0000, RomStandIn::CpmConsole},
    {"cpm_basic.rom", 7280, 0x2000, RomStandIn::CpmConsole},
    {"cpm_system.rom", 12288, 0xD000, RomStandIn::CpmConsole},
}};

inline constexpr std::array<RomImageFile, 4> kNascomRomImages{{
    {"nascom2_monitor.rom", 2048, 0x0000, RomStandIn::NascomScreen},
    {"nascom2_demo.rom", 4096, 0x1000, RomStandIn::NascomScreen},
    {"nascom2_assembler.rom", 4096, 0xD000, RomStandIn::NascomScreen},
    {"nascom2_basic.rom", 8192, 0xE000, RomStandIn::NascomScreen},
}};

inline constexpr RomImageFile k48KRomImage{"48.rom", 16384, 0x0000, RomStandIn::Halt};
inline constexpr std::array<RomImageFile, 2> k128KRomImages{{
    {"128-0.rom", 16384, 0x0000, RomStandIn::Halt},
    {"128-1.rom", 16384, 0x0000, RomStandIn::Halt},
}};
inline constexpr std::array<RomImageFile, 4> kPlus2RomImages{{
    {"plus2-0.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus2-1.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus2-2.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus2-3.rom", 16384, 0x0000, RomStandIn::Halt},
}};
inline constexpr std::array<RomImageFile, 4> kPlus3RomImages{{
    {"plus3-0.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus3-1.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus3-2.rom", 16384, 0x0000, RomStandIn::Halt},
    {"plus3-3.rom", 16384, 0x0000, RomStandIn::Halt},
}};
inline constexpr RomImageFile kMorvoBootRomImage{"morvo_boot.rom", 16384, 0x0000,
                                                 RomStandIn::MorvoBoot};

struct RomImage {
  std::vector<uint8_t> Bytes;  // at most the image's size; a short file gives fewer
  bool bStandIn = false;
  // The file read, or, for a stand-in, where the missing file belongs.
  std::string Path;
};

// Debian's free replacement for the 48K ROM (package opense-basic).
inline constexpr std::string_view kFreeSpectrumRomPath = "/usr/share/spectrum-roms/opense.rom";
// Its 16,384 bytes; empty when it is not installed.
std::vector<uint8_t> ReadFreeSpectrumRom();

// The folders searched for image files, in order: the model's eRomFolder
// when set, else a "roms" folder beside the program, then "tarn/roms" in the
// user's data folder.
std::vector<std::string> RomFolders(const WindowModel& model);

// The image from its file (cut to the image's size), or the stand-in.
RomImage LoadRomImage(const RomImageFile& rom, const WindowModel& model);

// The stand-in program for rom, naming missingPath; exactly rom.Size bytes.
std::vector<uint8_t> BuildRomStandIn(const RomImageFile& rom, const std::string& missingPath);

// The text a stand-in shows.
std::string RomMissingText(const RomImageFile& rom, const std::string& missingPath);

// The assembled program of a stand-in, by the name of its source in roms/
// ("cpm_monitor", "nascom2_basic", "halt_standin", ...); empty for a name
// without one. The bytes come from our own assembler at build time.
std::span<const uint8_t> RomStandInCode(std::string_view Name);

}  // namespace tarn
