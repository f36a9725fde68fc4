// The NEX writer: a 512-byte header, an optional loading screen with its
// palette, the used 16 KB banks in the file's bank order, then any extra
// data. Which banks go in is decided by the Used marks of the cells, not by
// the entry.
#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "memory/MemoryImage.h"
#include "output/ImportServices.h"
#include "output/NexFiles.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// These bits make up header byte 10. The first five name the kind of screen and at most one of
// them is set, while kFlagNoPalette is added to a kind. A value of 0 stands for no screen at all.
constexpr uint8_t kFlagLayer2 = 0x01;
constexpr uint8_t kFlagULA = 0x02;
constexpr uint8_t kFlagLoRes = 0x04;
constexpr uint8_t kFlagHiRes = 0x08;
constexpr uint8_t kFlagHiColour = 0x10;
constexpr uint8_t kFlagNoPalette = 0x80;

// Layer 2 and low resolution take one byte per pixel, 256 x 192 = 49152 and 128 x 96 = 12288. The
// ULA screen is 6144 pixel bytes plus 768 attributes, and the Timex screens are two runs of 6144.
constexpr uint32_t kLayer2ScreenSize = 49152;
constexpr uint32_t kULAScreenSize = 6912;
constexpr uint32_t kTimexScreenSize = 12288;
constexpr uint32_t kLoResScreenSize = 12288;
constexpr uint32_t kShortPaletteSize = 64;

// Banks from 48 on need the 2 MB machine.
constexpr int kFirstBigRamBank = 48;

// Reads at most limit bytes. A file shorter than that sets both the fail and the end-of-file
// state, so eof() tells a short file, which is kept at its real length, from a read error, which
// gives nullopt. An empty file gives an empty vector.
std::optional<std::vector<uint8_t>> readFilePrefix(const std::string& path, uint32_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data(limit);
  in.read(reinterpret_cast<char*>(data.data()), limit);
  if (!in && !in.eof()) return std::nullopt;
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

// Collects the bytes of a screen or palette from a file or from memory. True means at least one
// byte was found; in every other case Data is left empty, so an empty file or a zero length counts
// the same as nothing given. start is an index into MemCells and does not pass through the address
// mapping.
bool fetchData(const MemoryImage& memory, bool had, bool fromFile, const std::string& file,
               uint32_t start, uint32_t length, std::vector<uint8_t>& Data) {
  Data.clear();
  if (!had) return false;
  if (fromFile) {
    if (!platform::fileExists(file)) return false;
    auto bytes = readFilePrefix(file, kNexMaxScreenFileRead);
    if (!bytes) return false;
    Data = std::move(*bytes);
  } else {
    // The sum is taken in 64 bits, as start + length could wrap in 32 bits and pass the check. A
    // range may end just before DiscardCell but not reach into it.
    if (static_cast<uint64_t>(start) + length > DiscardCell) return false;
    Data.resize(length);
    for (uint32_t i = 0; i < length; ++i) Data[i] = memory.MemCells[start + i].Value;
  }
  return !Data.empty();
}

// Cuts a slice and clips it to what v holds. With 6930 bytes, from 6912 and count 64 give the last
// 18 bytes; a from at or past the end gives none. appendBlock later deals with a screen that came
// out short.
std::vector<uint8_t> bytesOf(const std::vector<uint8_t>& v, std::size_t from, std::size_t count) {
  if (from >= v.size()) return {};
  const std::size_t n = std::min(count, v.size() - from);
  return {v.begin() + static_cast<std::ptrdiff_t>(from),
          v.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// Stores the low 16 bits of v, low byte first. It overwrites and does not append, so out must
// already reach at + 1.
void put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The two cell runs of bank b: its 8 KB pages 2b and 2b + 1. A page the
// machine's layout does not have lands on the discard cell and holds
// nothing of the program.
bool pageHasCells(const MemoryImage& memory, int page) {
  return memory.BankBase[static_cast<std::size_t>(page)] < DiscardCell;
}

// One Used cell in either 8 KB page is enough to put the whole bank in the file. Pages without
// cells are skipped, because the 0x2000 cells counted from their base would not belong to the
// bank.
bool bankUsed(const MemoryImage& memory, int bank) {
  for (int page = 2 * bank; page <= 2 * bank + 1; ++page) {
    if (!pageHasCells(memory, page)) continue;
    const uint32_t base = memory.BankBase[static_cast<std::size_t>(page)];
    for (uint32_t i = 0; i < 0x2000; ++i)
      if (memory.MemCells[base + i].Used) return true;
  }
  return false;
}

// Appends exactly 0x4000 bytes whatever the layout holds. A page without cells is written as
// zeros, which keeps the other page at its place in the bank and the following banks at the
// offsets a reader works out from the header.
void NexAppendBank(const MemoryImage& memory, int bank, std::vector<uint8_t>& out) {
  for (int page = 2 * bank; page <= 2 * bank + 1; ++page) {
    if (!pageHasCells(memory, page)) {
      out.insert(out.end(), 0x2000, 0);
      continue;
    }
    const uint32_t base = memory.BankBase[static_cast<std::size_t>(page)];
    for (uint32_t i = 0; i < 0x2000; ++i) out.push_back(memory.MemCells[base + i].Value);
  }
}

// Appends a screen or palette block of exactly Size bytes. A block of
// another length is warned about; a longer one is cut, and a shorter one is
// padded with zeros, because the header announces the block and a reader
// would otherwise take the banks that follow for the rest of it.
void appendBlock(OutputContext& ctx, const std::vector<uint8_t>& block, uint32_t size,
                 const char* warning, std::vector<uint8_t>& out) {
  if (block.size() != size) ctx.assembly.report.ReportWarning(0, warning);
  // With size 6912, a block of 7000 bytes gives n = 6912 and no padding, and a block of 6000 gives
  // n = 6000 and 912 zeros.
  const std::size_t n = std::min<std::size_t>(block.size(), size);
  out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), size - n, 0);
}

void NexAppendScreen(OutputContext& ctx, const std::vector<uint8_t>& screen, uint32_t size,
                     std::vector<uint8_t>& out) {
  appendBlock(ctx, screen, size, "While generating a nex file, Outputscreen sizes didn't match",
              out);
}

void NexAppendPalette(OutputContext& ctx, const std::vector<uint8_t>& palette, uint32_t size,
                      std::vector<uint8_t>& out) {
  appendBlock(ctx, palette, size, "While generating a nex file, OutputPalette sizes didn't match",
              out);
}

// What the entry's screen turns into, ready for WriteNexFile. While flags stays 0 neither screen
// nor palette is written, so a step that finds nothing usable can simply return early.
struct ScreenParts {
  uint8_t flags = 0;
  uint8_t hiResColour = 0;
  std::vector<uint8_t> screen;
  std::vector<uint8_t> palette;
};

// A loading screen from a picture file: a 256 x 192 Layer 2 or a 128 x 96
// low-resolution screen of palette indexes.
void pictureScreen(OutputContext& ctx, const TFILE_Def& e, const std::vector<uint8_t>& paletteData,
                   bool hasPalette, ScreenParts& s) {
  const auto picture = platform::loadPicture(e.NEXScreenFile);
  if (!picture) return;
  // This check only warns; indexed8 is what turns the picture away further down, leaving flags at
  // 0 so that the file is written without a screen.
  if (picture->BitsPerPixel != 8)
    ctx.assembly.report.ReportWarning(
        0, "A nex screen.bmp file doesn't appear to be an indexed file. Can't use it");
  const bool indexed8 = picture->BitsPerPixel == 8 && picture->Indexed;
  if (indexed8 && picture->Width == 256 && picture->Height == 192)
    s.flags = kFlagNoPalette | kFlagLayer2;
  else if (indexed8 && picture->Width == 128 && picture->Height == 96)
    s.flags = kFlagNoPalette | kFlagLoRes;
  else
    return;
  s.screen = picture->Pixels;
  // A picture with its own colours clears kFlagNoPalette, which makes WriteNexFile put out a
  // palette block. Without colours the default palette is stored but the flag stays set, so it is
  // written only if the palette step below clears the flag.
  if (!picture->Palette.empty()) {
    s.flags &= static_cast<uint8_t>(~kFlagNoPalette);
    s.palette.assign(kNexPaletteSize, 0);
    // A palette of fewer than 256 colours leaves the rest black.
    const std::size_t n = std::min<std::size_t>(picture->Palette.size(), 256);
    for (std::size_t i = 0; i < n; ++i) {
      const auto& c = picture->Palette[i];
      const NexPaletteWord w = NexRGBTo9Bit(c.Red, c.Green, c.Blue);
      s.palette[2 * i] = w.Low;
      s.palette[2 * i + 1] = w.High;
    }
  } else {
    s.palette = NexDefaultPalette();
  }
  // A palette given in the source wins over the picture's own. One of 256 bytes is widened to two
  // bytes per colour and one of kNexPaletteSize is taken as it is. With another length the palette
  // chosen above stays, and is written because the flag is cleared.
  if (hasPalette) {
    if (paletteData.size() == 256)
      s.palette = NexConvertPalette(paletteData);
    else if (paletteData.size() == kNexPaletteSize)
      s.palette = paletteData;
    s.flags &= static_cast<uint8_t>(~kFlagNoPalette);
  }
}

// Turns the entry's screen statement into flags, pixels, palette and colour byte. The type decides
// how the raw bytes are divided, as the _64 forms carry a 64-byte palette behind the pixels.
// Without screen data the result stays empty, even if a palette was given.
ScreenParts screenParts(OutputContext& ctx, const TFILE_Def& e) {
  ScreenParts s;
  std::vector<uint8_t> screenData, paletteData;
  const bool hasScreen = GetNexScreenData(ctx.memory, e, screenData);
  const bool hasPalette = GetNexPaletteData(ctx.memory, e, paletteData);
  if (!hasScreen) return s;
  bool fixedType = true;
  switch (e.NEXScreenType) {
    case nsftULA:
      s.screen = screenData;
      s.flags = kFlagNoPalette | kFlagULA;
      break;
    case nsftULA_64:
      s.screen = bytesOf(screenData, 0, kULAScreenSize);
      s.palette = bytesOf(screenData, kULAScreenSize, kShortPaletteSize);
      s.flags = kFlagULA;
      break;
    case nsftTIMEX_HC:
      s.screen = screenData;
      s.flags = kFlagNoPalette | kFlagHiColour;
      break;
    case nsftTIMEX_HC_64:
      s.screen = bytesOf(screenData, 0, kTimexScreenSize);
      s.palette = bytesOf(screenData, kTimexScreenSize, kShortPaletteSize);
      s.flags = kFlagHiColour;
      break;
    case nsftTIMEX_HR:
      s.screen = bytesOf(screenData, 0, kTimexScreenSize);
      // The byte right after the 12288 screen bytes is the high-resolution colour; data that ends
      // before it gives 0.
      s.hiResColour = screenData.size() > kTimexScreenSize ? screenData[kTimexScreenSize] : 0;
      s.flags = kFlagNoPalette | kFlagHiRes;
      break;
    case nsftTIMEX_HR_64:
      s.screen = bytesOf(screenData, 0, kTimexScreenSize);
      // The + 1 steps over the colour byte, so the palette is bytes 12289 to 12352 and a complete
      // block is 12353 bytes long.
      s.palette = bytesOf(screenData, kTimexScreenSize + 1, kShortPaletteSize);
      s.hiResColour = screenData.size() > kTimexScreenSize ? screenData[kTimexScreenSize] : 0;
      s.flags = kFlagHiRes;
      break;
    case nsftImage:
      fixedType = false;
      pictureScreen(ctx, e, paletteData, hasPalette, s);
      break;
    default:
      fixedType = false;
      break;
  }
  // A separate palette replaces the one cut from the screen data. fixedType keeps pictures out,
  // since pictureScreen has already merged their palette and copying the raw bytes here would undo
  // its conversion.
  if (fixedType && hasPalette) {
    s.palette =
        e.NEXScreenType == nsftTIMEX_HC ? bytesOf(paletteData, 0, kShortPaletteSize) : paletteData;
    s.flags &= static_cast<uint8_t>(~kFlagNoPalette);
  }
  return s;
}

uint32_t screenBlockSize(uint8_t flags) {
  if (flags & kFlagLayer2) return kLayer2ScreenSize;
  if (flags & kFlagULA) return kULAScreenSize;
  if (flags & kFlagLoRes) return kLoResScreenSize;
  if (flags & kFlagHiRes) return kTimexScreenSize;
  if (flags & kFlagHiColour) return kTimexScreenSize;
  return 0;
}

// A negative value marks a setting the source did not give, and the header holds 0 for it. Larger
// values keep only their low 16 bits.
uint16_t nonNegative(int32_t v) {
  return v < 0 ? 0 : static_cast<uint16_t>(v);
}

}  // namespace

// Gives the bank stored at a position of the file. The first eight follow the table and the rest
// stand in number order, so with banks 0, 2 and 5 used the file holds 5, 2, 0. Position must not
// be negative, as it indexes the table unchecked.
int NexBankOrder(int Position) {
  static constexpr int kFirst[8] = {5, 2, 0, 1, 3, 4, 6, 7};
  return Position < 8 ? kFirst[Position] : Position;
}

// Extends a colour of the form RRRGGGBB by a third blue bit, which is 1 when either of the two
// blue bits is. 0x02 gives High 1 and 0xE0 gives High 0.
NexPaletteWord Nex8BitTo9Bit(uint8_t v) {
  return {v, static_cast<uint8_t>((v & 3) != 0 ? 1 : 0)};
}

// Keeps the top three bits of each colour: red in bits 7 to 5, green in 4 to 2, the upper two of
// blue in 1 and 0, and the third blue bit in High. Red 255, green 128 and blue 32 give 0xE0 + 0x10
// + 0 = 0xF0 with High 1.
NexPaletteWord NexRGBTo9Bit(uint8_t Red, uint8_t Green, uint8_t Blue) {
  const uint8_t low = static_cast<uint8_t>((Red & 0xE0) + ((Green >> 3) & 0x1C) + (Blue >> 6));
  return {low, static_cast<uint8_t>((Blue & 0x20) != 0 ? 1 : 0)};
}

// Entry i is simply colour i, so a pixel value and its colour byte are the same. Entry 3 is stored
// as 3 and 1.
std::vector<uint8_t> NexDefaultPalette() {
  std::vector<uint8_t> out(kNexPaletteSize);
  for (int i = 0; i < 256; ++i) {
    const NexPaletteWord w = Nex8BitTo9Bit(static_cast<uint8_t>(i));
    out[static_cast<std::size_t>(2 * i)] = w.Low;
    out[static_cast<std::size_t>(2 * i + 1)] = w.High;
  }
  return out;
}

// Widens one byte per colour to two. Entries past 256 are ignored, and those a short palette lacks
// stay 0.
std::vector<uint8_t> NexConvertPalette(const std::vector<uint8_t>& Palette) {
  std::vector<uint8_t> out(kNexPaletteSize);
  const std::size_t n = std::min<std::size_t>(Palette.size(), 256);
  for (std::size_t i = 0; i < n; ++i) {
    const NexPaletteWord w = Nex8BitTo9Bit(Palette[i]);
    out[2 * i] = w.Low;
    out[2 * i + 1] = w.High;
  }
  return out;
}

std::vector<uint8_t> NexWidenPalette(const std::vector<uint8_t>& Palette) {
  return NexConvertPalette(Palette);
}

bool GetNexScreenData(const MemoryImage& memory, const TFILE_Def& Entry,
                      std::vector<uint8_t>& Data) {
  return fetchData(memory, Entry.bNEXHadScreen, Entry.bNEXHadScreenFile, Entry.NEXScreenFile,
                   Entry.NEXScreenMemStart, Entry.NEXScreenMemLen, Data);
}

bool GetNexPaletteData(const MemoryImage& memory, const TFILE_Def& Entry,
                       std::vector<uint8_t>& Data) {
  return fetchData(memory, Entry.bNEXHadPalette, Entry.bNEXHadPaletteFile, Entry.NEXPaletteFile,
                   Entry.NEXPaletteMemStart, Entry.NEXPaletteMemLen, Data);
}

// Settles everything the header announces first, that is banks, screen and version, then builds
// the file in memory and writes it with one call. A bad version or an excessive size returns false
// before the file is touched, with the reason reported.
bool WriteNexFile(OutputContext& ctx, const TFILE_Def& Entry) {
  const TFILE_Def& e = Entry;
  const MemoryImage& memory = ctx.memory;
  // Only these four settings call for V1.2. The entry bank counts as given when it is not 0, the
  // other three when they are not negative.
  const bool v12 = e.NEX_ENTRY_BANK != 0 || e.NEXpu8FileHandle >= 0 || e.NEXu16CmdLineLength >= 0 ||
                   e.NEXpu8CmdLineBase >= 0;

  std::array<bool, kNexBankCount> used{};
  int bankCount = 0;
  bool bigRam = false;
  // The marks are scanned once and kept, so the bank count, the header's map and the banks written
  // at the end cannot disagree.
  for (int b = 0; b < kNexBankCount; ++b) {
    used[static_cast<std::size_t>(b)] = bankUsed(memory, b);
    if (!used[static_cast<std::size_t>(b)]) continue;
    ++bankCount;
    if (b >= kFirstBigRamBank) bigRam = true;
  }

  ScreenParts s = screenParts(ctx, e);
  if (e.NEXHI_RES_COLOUR >= 0) s.hiResColour = static_cast<uint8_t>(e.NEXHI_RES_COLOUR);

  uint8_t major = 0, minor = 0, sub = 0;
  if (!ParseCoreVersion(e.sNEX_CORE_REQUIRED, major, minor, sub)) {
    ReportOutputFailure(ctx, e.FileName,
                        "the required core version \"" + e.sNEX_CORE_REQUIRED +
                            "\" is not three numbers from 0 to 255 separated by points");
    return false;
  }

  // Only a Layer 2 or low-resolution screen gets a palette block; with the other kinds none is
  // written even when kFlagNoPalette is clear.
  const bool paletteBlock = s.flags != 0 && !(s.flags & kFlagNoPalette) &&
                            !(s.flags & (kFlagULA | kFlagHiRes | kFlagHiColour));
  const uint32_t screenSize = screenBlockSize(s.flags);
  // Must add up the same blocks that are appended below, since both the size limit and the
  // reservation rest on it.
  const uint64_t total = kNexHeaderSize + (paletteBlock ? kNexPaletteSize : 0) + screenSize +
                         static_cast<uint64_t>(bankCount) * kNexBankSize + e.ExtraCount;
  if (total > kNexMaxFileSize) {
    ReportOutputFailure(ctx, e.FileName,
                        "with " + std::to_string(e.ExtraCount) +
                            " bytes of extra data the file would be longer than " +
                            std::to_string(kNexMaxFileSize) + " bytes");
    return false;
  }

  std::vector<uint8_t> out(kNexHeaderSize, 0);
  out.reserve(static_cast<std::size_t>(total));
  std::copy_n("Next", 4, out.begin());
  std::copy_n(v12 ? "V1.2" : "V1.1", 4, out.begin() + 4);
  out[8] = bigRam ? 1 : 0;
  out[9] = static_cast<uint8_t>(bankCount);
  out[10] = s.flags;
  out[11] = e.NEX_BORDER_COLOUR;
  put16(out, 12, static_cast<uint32_t>(e.SP));
  put16(out, 14, static_cast<uint32_t>(e.PC));
  put16(out, 16, 0);
  // The map is indexed by bank number, unlike the banks themselves, which follow NexBankOrder.
  for (int b = 0; b < kNexBankCount; ++b)
    out[18 + static_cast<std::size_t>(b)] = used[static_cast<std::size_t>(b)] ? 1 : 0;
  out[130] = e.bNEXLOADING_BAR ? 1 : 0;
  out[131] = static_cast<uint8_t>(e.NEXLOADING_COLOUR);
  out[132] = e.NEX_LOADING_BANK_DELAY;
  out[133] = e.NEX_LOADED_DELAY;
  out[134] = e.bNEX_DONT_RESET_REGS ? 1 : 0;
  out[135] = major;
  out[136] = minor;
  out[137] = sub;
  out[138] = s.hiResColour;
  out[139] = e.NEX_ENTRY_BANK;
  if (v12) {
    put16(out, 140, nonNegative(e.NEXpu8FileHandle));
    put16(out, 142, nonNegative(e.NEXpu8CmdLineBase));
    put16(out, 144, nonNegative(e.NEXu16CmdLineLength));
  }

  if (s.flags != 0) {
    // The palette has to come before the screen and both before the banks. It is brought to
    // kNexPaletteSize here, so NexAppendPalette neither pads nor cuts it.
    if (paletteBlock) {
      std::vector<uint8_t> palette;
      if (s.palette.size() == kNexPaletteSize)
        palette = s.palette;
      else if (s.palette.size() == 256)
        palette = NexWidenPalette(s.palette);
      else
        palette = NexDefaultPalette();
      NexAppendPalette(ctx, palette, kNexPaletteSize, out);
    }
    if (screenSize > 0) NexAppendScreen(ctx, s.screen, screenSize, out);
  }

  for (int position = 0; position < kNexBankCount; ++position) {
    const int bank = NexBankOrder(position);
    if (used[static_cast<std::size_t>(bank)]) NexAppendBank(memory, bank, out);
  }
  // ExtraCount may ask for more than ExtraData holds; the smaller of the two keeps the copy inside
  // the vector.
  const std::size_t extra = std::min<std::size_t>(e.ExtraCount, e.ExtraData.size());
  out.insert(out.end(), e.ExtraData.begin(),
             e.ExtraData.begin() + static_cast<std::ptrdiff_t>(extra));

  // Unlike the other writers this one does not create missing folders.
  if (e.FileName.empty() || !platform::writeWholeFile(e.FileName, out)) {
    ReportOutputFailure(ctx, e.FileName, "the file cannot be created or written");
    return false;
  }

  // Lists the blocks once the file is written; a negative count lists none. Base and Length count
  // 16 KB banks, so a Base of 3 becomes 3 * 16384 = 49152 and shows as 00C000.
  const int blocks = std::clamp<int32_t>(e.BlockCnt, 0, kBlockListSize);
  for (int i = 0; i < blocks; ++i) {
    const TBLOCK_DEFN& b = e.BlockList[static_cast<std::size_t>(i)];
    std::string line;
    appendHexDigits(line, static_cast<uint64_t>(b.Base) * kNexBankSize, 6);
    line += ' ';
    appendHexDigits(line, static_cast<uint64_t>(b.Length) * kNexBankSize, 6);
    ctx.window.model().mFunctionCode.add(line);
  }
  return true;
}

}  // namespace tarn
