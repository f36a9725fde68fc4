// Reading a text file of hexadecimal records into the memory image. A file
// may mix record forms: each line is recognised by its first character on its
// own, so Intel HEX, S-records, hex dumps and the two older tape-monitor
// forms can all be imported by one statement. Checksums are not checked; the
// point is to get the bytes in, however the file was made.
#include <cstdint>
#include <string>
#include <string_view>

#include "assembler/Assembly.h"
#include "assembler/Emit.h"
#include "memory/MemoryImage.h"
#include "output/ImportServices.h"
#include "platform/Files.h"

namespace tarn {

namespace {

// One decoded line: its address and up to 255 data bytes.
struct HexLine {
  uint32_t Address = 0;
  uint32_t Count = 0;
  uint8_t Bytes[256] = {};
};

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the fields of one line. A character that is not a digit reads as 0
// and is not consumed, and a field that would run past the end of the line
// reads as 0, so a short or damaged line still decodes to something instead
// of stopping the import.
class HexLineReader {
 public:
  explicit HexLineReader(std::string_view line, std::size_t pos) : line_(line), pos_(pos) {}

  uint32_t field(int digits) {
    if (pos_ + static_cast<std::size_t>(digits) > line_.size()) return 0;
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = (v << 4) | digit();
    return v;
  }
  void skip() { ++pos_; }
  void readBytes(HexLine& out, uint32_t count) {
    out.Count = count;
    for (uint32_t i = 0; i < count; ++i) out.Bytes[i] = static_cast<uint8_t>(field(2));
  }

 private:
  uint32_t digit() {
    if (pos_ >= line_.size()) return 0;
    const int v = hexDigitValue(line_[pos_]);
    if (v < 0) return 0;
    ++pos_;
    return static_cast<uint32_t>(v);
  }

  std::string_view line_;
  std::size_t pos_;
};

void decodeIntel(std::string_view line, uint32_t& base, HexLine& out) {
  HexLineReader r(line, 1);
  const uint32_t count = r.field(2);
  const uint32_t address = r.field(4);
  const uint32_t type = r.field(2);
  switch (type) {
    case 0:
      out.Address = address + base;
      r.readBytes(out, count);
      break;
    case 2:  // extended segment address
      if (count == 2 && address == 0) base = r.field(4) * 16;
      break;
    case 4:  // extended linear address
      if (count == 2 && address == 0) base = r.field(4) << 16;
      break;
    default:
      // End of file, and the start-address records 3 and 5: these give where
      // a program starts to run, not where its data is loaded, so they must
      // not move the bytes that follow.
      break;
  }
}

void decodeSrec(std::string_view line, HexLine& out) {
  if (line.size() < 2) return;
  int addressDigits;
  switch (line[1]) {
    case '1':
      addressDigits = 4;
      break;
    case '2':
      addressDigits = 6;
      break;
    case '3':
      addressDigits = 8;
      break;
    default:
      return;  // header, count and end records hold no data
  }
  HexLineReader r(line, 2);
  const uint32_t count = r.field(2);
  const uint32_t overhead = static_cast<uint32_t>(addressDigits / 2) + 1;
  // A count too small for its own address and checksum is a damaged record;
  // wrapping it round would plant up to 255 bytes of nothing.
  if (count < overhead) return;
  out.Address = r.field(addressDigits);
  r.readBytes(out, count - overhead);
}

// Decodes one line into out (Count 0 when it yields no bytes); Intel address
// records change base.
void DecodeHexLine(std::string_view line, uint32_t& base, HexLine& out) {
  out.Count = 0;
  if (line.empty()) return;
  const char first = line[0];
  if (first == ':') {
    decodeIntel(line, base, out);
  } else if (first == 'S') {
    decodeSrec(line, out);
  } else if (first == ';') {
    HexLineReader r(line, 1);
    const uint32_t count = r.field(2);
    out.Address = r.field(4) + base;
    r.readBytes(out, count);
  } else if (first == '/') {
    HexLineReader r(line, 1);
    out.Address = r.field(4) + base;
    const uint32_t count = r.field(2);
    r.field(2);  // the header's own check byte
    r.readBytes(out, count);
  } else if ((first >= '0' && first <= '9') || (first >= 'A' && first <= 'F')) {
    // A dump line: address, then eight bytes each after one separator.
    HexLineReader r(line, 0);
    out.Address = r.field(4) + base;
    out.Count = 8;
    for (int i = 0; i < 8; ++i) {
      r.skip();
      out.Bytes[i] = static_cast<uint8_t>(r.field(2));
    }
  }
}

void PlantBytes(MemoryImage& memory, SourcePos pos, uint32_t Address, uint32_t Count,
                const uint8_t* Bytes, bool Executable, uint8_t Profile) {
  for (uint32_t i = 0; i < Count; ++i)
    memory.WriteMemoryCell(Address + i, Bytes[i], Executable, 1, Profile, pos);
}

}  // namespace

bool ImportFile(Assembly& assembly, const std::string& FileName, uint32_t Start, uint32_t Offset,
                uint32_t Length, TFileKind Kind, bool Executable, uint8_t Profile) {
  if (Kind != ftHex && Kind != ftSrecHex && Kind != ftIntelHex && Kind != ftHexNAS) return false;
  if (!platform::fileExists(FileName)) return false;
  // Even a record per byte keeps a hex file for the whole image within this;
  // a larger one is refused before it is read.
  const auto data = platform::readWholeFile(FileName, uint64_t{kMemCellCount} * 16);
  // A file that exists but cannot be read fails the statement, so the source
  // does not go on without its bytes unnoticed.
  if (!data) return false;

  const SourcePos pos = PlantPosition(assembly.lexer);
  const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
  uint32_t base = 0;
  bool haveFirst = false;
  uint32_t firstAddress = 0;
  uint32_t planted = 0;
  HexLine line;
  std::size_t at = 0;
  while (at < text.size() && planted < Length) {
    // Lines end with LF, CR LF or a lone CR.
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    DecodeHexLine(text.substr(at, end - at), base, line);
    at = end;
    if (at < text.size() && text[at] == '\r') {
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    } else if (at < text.size()) {
      ++at;
    }

    if (line.Count == 0) continue;
    if (!haveFirst) {
      // The first data line is the anchor: it lands at Start + Offset and
      // every later line keeps its distance from it.
      haveFirst = true;
      firstAddress = line.Address;
    }
    const uint32_t n = line.Count < Length - planted ? line.Count : Length - planted;
    PlantBytes(assembly.memory, pos, line.Address - firstAddress + Start + Offset, n, line.Bytes,
               Executable, Profile);
    planted += n;
  }
  return true;
}

}  // namespace tarn
