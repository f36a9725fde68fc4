#include "emulation/core/RomImages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

std::string joinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string p = folder;
  if (p.back() != '/') p += '/';
  p += name;
  return p;
}

std::string userDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share";
  return {};
}

std::vector<uint8_t> readUpTo(const std::string& path, uint32_t limit) {
  std::vector<uint8_t> data(limit);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(data.data()), limit);
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

// Where the stand-in sources (roms/*.asm) leave room for what the emulator
// puts in: the console and halt programs' text, the NASCOM 2 program's
// picture of the video memory.
constexpr std::size_t kConsoleMessageOffset = 0x20;
constexpr std::size_t kHaltMessageOffset = 0x10;
constexpr std::size_t kScreenOffset = 0x10;
constexpr std::size_t kScreenSize = 1024;

// The assembled program of the stand-in, at the start of the image; false
// when it does not fit below its text (a size no image has).
bool placeProgram(std::vector<uint8_t>& image, std::string_view name, std::size_t textOffset) {
  const std::span<const uint8_t> code = RomStandInCode(name);
  if (code.empty() || code.size() > textOffset || image.size() <= textOffset) return false;
  std::copy(code.begin(), code.end(), image.begin());
  return true;
}

// The text at offset, cut where the image ends, keeping its terminator.
void placeText(std::vector<uint8_t>& image, std::size_t offset, const std::string& text) {
  const std::size_t room = image.size() - offset - 1;
  const std::size_t n = std::min(text.size(), room);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), image.begin() + offset);
  image[offset + n] = 0;
}

// The console's text ends its last line with CR LF; cut short to fit, it
// still does.
void buildConsoleStandIn(std::vector<uint8_t>& image, const RomImageFile& rom,
                         const std::string& text) {
  const std::string_view file = rom.FileName;
  if (!placeProgram(image, file.substr(0, file.rfind('.')), kConsoleMessageOffset)) return;
  const std::size_t room = image.size() - kConsoleMessageOffset - 3;
  placeText(image, kConsoleMessageOffset, text.substr(0, room) + "\r\n");
}

// The NASCOM 2 screen: 16 rows of 64 bytes, 48 shown per row from column 10,
// row 15 shown at the top; the message starts on row 0, wrapped at 48
// columns.
void buildNascomStandIn(std::vector<uint8_t>& image, const RomImageFile& rom,
                        const std::string& text) {
  if (image.size() < kScreenOffset + kScreenSize) return;
  const std::string_view file = rom.FileName;
  if (!placeProgram(image, file.substr(0, file.rfind('.')), kScreenOffset)) return;
  uint8_t* rows = image.data() + kScreenOffset;
  std::fill(rows, rows + kScreenSize, uint8_t{' '});
  std::size_t row = 0, col = 0;
  for (std::size_t i = 0; i < text.size() && row < 15; ++i) {
    const char ch = text[i];
    if (ch == '\n' || col == 48) {
      ++row;
      col = 0;
      if (ch == '\n' || row >= 15) continue;
    }
    rows[row * 64 + 10 + col++] = static_cast<uint8_t>(ch);
  }
}

void buildHaltStandIn(std::vector<uint8_t>& image, const std::string& text) {
  if (placeProgram(image, "halt_standin", kHaltMessageOffset))
    placeText(image, kHaltMessageOffset, text);
}

// The Morvo boot stand-in (see roms/morvo_boot.asm for the layout): JP
// 0C3C3h wherever a program may enter, the program at 03C3h, and the switch
// out of the boot overlay in the last two bytes. The missing file is named in
// the emulator messages only: text in the image would be run by an entry
// into it.
void buildMorvoBootStandIn(std::vector<uint8_t>& image) {
  constexpr std::size_t kCodeAt = 0x03C3;
  const std::span<const uint8_t> code = RomStandInCode("morvo_boot");
  std::fill(image.begin(), image.end(), uint8_t{0xC3});
  if (image.size() < 0x4000 || code.empty() || code.size() > 0x20) return;
  std::copy(code.begin(), code.end(), image.begin() + kCodeAt);
  for (std::size_t at : {std::size_t{0x33C3}, std::size_t{0x3EF3}}) {
    image[at] = 0xC3;  // JP 03C3h
    image[at + 1] = 0xC3;
    image[at + 2] = 0x03;
  }
  image[0x3FFE] = 0xD3;  // OUT (1Ch),A
  image[0x3FFF] = 0x1C;
}

}  // namespace

std::vector<uint8_t> ReadFreeSpectrumRom() {
  std::vector<uint8_t> data(k48KRomImage.Size);
  std::ifstream in{std::string(kFreeSpectrumRomPath), std::ios::binary};
  if (!in) return {};
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (in.gcount() != static_cast<std::streamsize>(data.size())) return {};
  return data;
}

std::vector<std::string> RomFolders(const WindowModel& model) {
  if (!model.eRomFolder.empty()) return {model.eRomFolder};
  std::vector<std::string> folders;
  const std::string program = platform::programFilePath();
  if (!program.empty())
    folders.push_back((std::filesystem::path(program).parent_path() / "roms").string());
  const std::string data = userDataFolder();
  if (!data.empty()) folders.push_back(data + "/tarn/roms");
  if (folders.empty()) folders.push_back("roms");
  return folders;
}

std::string RomMissingText(const RomImageFile& rom, const std::string& missingPath) {
  return "ROM image file \"" + std::string(rom.FileName) + "\" is missing.\nIt belongs at " +
         missingPath;
}

std::vector<uint8_t> BuildRomStandIn(const RomImageFile& rom, const std::string& missingPath) {
  std::vector<uint8_t> image(rom.Size, 0);
  const std::string text = RomMissingText(rom, missingPath);
  switch (rom.StandIn) {
    case RomStandIn::CpmConsole: {
      // The console wants CR LF line ends.
      std::string crlf;
      for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      buildConsoleStandIn(image, rom, crlf);
      break;
    }
    case RomStandIn::NascomScreen:
      buildNascomStandIn(image, rom, text);
      break;
    case RomStandIn::Halt:
      buildHaltStandIn(image, text);
      break;
    case RomStandIn::MorvoBoot:
      buildMorvoBootStandIn(image);
      break;
  }
  return image;
}

RomImage LoadRomImage(const RomImageFile& rom, const WindowModel& model) {
  const std::vector<std::string> folders = RomFolders(model);
  for (const std::string& folder : folders) {
    const std::string path = joinPath(folder, rom.FileName);
    if (platform::fileExists(path)) return {readUpTo(path, rom.Size), false, path};
  }
  const std::string where = joinPath(folders.front(), rom.FileName);
  return {BuildRomStandIn(rom, where), true, where};
}

}  // namespace tarn
