#include "emulation/core/RomImages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ide/WindowModel.h"
#include "platform/Files.h"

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

void putWord(std::vector<uint8_t>& code, uint32_t w) {
  code.push_back(static_cast<uint8_t>(w));
  code.push_back(static_cast<uint8_t>(w >> 8));
}

// Console stand-in. The program, at the image's load address:
//
//         ld   hl,msg
// next:   ld   a,(hl)
//         or   a
//         jr   z,wait
//         out  (1),a       ; the CP/M console's data port
//         inc  hl
//         jr   next
// wait:   halt
//         jr   wait
// msg:    db   "...",13,10,0
void buildConsoleStandIn(std::vector<uint8_t>& image, const RomImageSpec& spec,
                         const std::string& text) {
  std::vector<uint8_t> code;
  code.push_back(0x21);
  putWord(code, spec.LoadAddress + 15u);
  const uint8_t body[] = {0x7E, 0xB7, 0x28, 0x05, 0xD3, 0x01, 0x23, 0x18, 0xF7, 0x76, 0x18, 0xFD};
  code.insert(code.end(), std::begin(body), std::end(body));
  // The message is cut where the image ends, keeping its line end and
  // terminator.
  const std::size_t room = image.size() - code.size() - 3;
  const std::size_t n = text.size() < room ? text.size() : room;
  code.insert(code.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  code.push_back(13);
  code.push_back(10);
  code.push_back(0);
  std::copy(code.begin(), code.end(), image.begin());
}

// NASCOM 2 screen stand-in: copies a whole picture of the video memory
// (16 rows of 64 bytes at 0800h, 48 shown per row from column 10) into place.
//
//         ld   hl,screen
//         ld   de,0800h
//         ld   bc,0400h
//         ldir
// wait:   halt
//         jr   wait
// screen: ds   1024        ; the message, wrapped at 48 columns
void buildNascomStandIn(std::vector<uint8_t>& image, const RomImageSpec& spec,
                        const std::string& text) {
  constexpr uint32_t kCodeSize = 14;
  constexpr uint32_t kScreenSize = 1024;
  if (image.size() < kCodeSize + kScreenSize) return;
  const uint32_t screen = spec.LoadAddress + kCodeSize;
  const uint8_t code[kCodeSize] = {0x21,
                                   static_cast<uint8_t>(screen),
                                   static_cast<uint8_t>(screen >> 8),
                                   0x11,
                                   0x00,
                                   0x08,
                                   0x01,
                                   0x00,
                                   0x04,
                                   0xED,
                                   0xB0,
                                   0x76,
                                   0x18,
                                   0xFD};
  std::copy(std::begin(code), std::end(code), image.begin());
  uint8_t* rows = image.data() + kCodeSize;
  std::fill(rows, rows + kScreenSize, uint8_t{' '});
  // Row 15 shows at the top of the screen; the message starts on row 0.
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

// Halt stand-in: DI, HALT, with the message after it for a memory view.
void buildHaltStandIn(std::vector<uint8_t>& image, const std::string& text) {
  image[0] = 0xF3;
  image[1] = 0x76;
  const std::size_t n = std::min(text.size(), image.size() - 3);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), image.begin() + 2);
}

}  // namespace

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

std::string RomMissingText(const RomImageSpec& spec, const std::string& missingPath) {
  return "ROM image file \"" + std::string(spec.FileName) + "\" is missing.\nIt belongs at " +
         missingPath;
}

std::vector<uint8_t> BuildRomStandIn(const RomImageSpec& spec, const std::string& missingPath) {
  std::vector<uint8_t> image(spec.Size, 0);
  const std::string text = RomMissingText(spec, missingPath);
  switch (spec.StandIn) {
    case RomStandIn::CpmConsole: {
      // The console wants CR LF line ends.
      std::string crlf;
      for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      buildConsoleStandIn(image, spec, crlf);
      break;
    }
    case RomStandIn::NascomScreen:
      buildNascomStandIn(image, spec, text);
      break;
    case RomStandIn::Halt:
      buildHaltStandIn(image, text);
      break;
  }
  return image;
}

RomImage LoadRomImage(const RomImageSpec& spec, const WindowModel& model) {
  const std::vector<std::string> folders = RomFolders(model);
  for (const std::string& folder : folders) {
    const std::string path = joinPath(folder, spec.FileName);
    if (platform::fileExists(path)) return {readUpTo(path, spec.Size), false, path};
  }
  const std::string where = joinPath(folders.front(), spec.FileName);
  return {BuildRomStandIn(spec, where), true, where};
}

}  // namespace tarn
