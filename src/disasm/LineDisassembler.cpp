/*
 * Turns one Z80 instruction into a line of text, taking its bytes either from a caller's buffer or
 * from the memory image. UpperHooks forms the operands for both cases, and the two structs derived
 * from it add only the byte source. Each entry point fills a hooks object, runs Z80Decode and
 * picks its output by the status. Source text takes precedence in both, but DisassembleOne first
 * compares its bytes with memory, while LineDisassemble looks for the source line before decoding.
 * Nothing is kept between calls.
 */
#include "disasm/LineDisassembler.h"

#include "disasm/Z80Decoder.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"

namespace tarn {
namespace {

// The number forms the debugger shows: "$" and upper-case hexadecimal.
struct UpperHooks {
  static constexpr bool kLower = false;
  // Repeated prefixes are consumed and the last one counts: DD FD 21 34 12 reads as "LD IY,$1234"
  // with length 5.
  static constexpr bool kSecondPrefixEnds = false;
  bool comma = false;
  uint8_t outC0 = 0;

  void address(DecodeText& t, int32_t a) {
    t.put('$');
    t.hex(static_cast<uint32_t>(a) & 0xFFFF, 4);
  }
  void relative(DecodeText& t, int32_t a) {
    t.put('$');
    t.hex(static_cast<uint32_t>(a), 4);
  }
  void word(DecodeText& t, uint32_t v) {
    t.put('$');
    t.hex(v & 0xFFFF, 4);
  }
  void byte(DecodeText& t, uint8_t v) {
    t.put('$');
    t.hex(v, 2);
  }
  void number2(DecodeText& t, uint8_t v) { byte(t, v); }
  void separator(DecodeText& t) { t.put(comma ? ',' : ' '); }
  // Displacement 0 is left out, giving "(IX)"; -5 gives "(IX-5)".
  void indexed(DecodeText& t, int reg, int d) {
    t.raw(reg == 0 ? "(IX" : "(IY");
    if (d > 0) {
      t.put('+');
      t.decimal(d);
    } else if (d < 0) {
      t.put('-');
      t.decimal(-d);
    }
    t.put(')');
  }
  uint8_t outC0Value() const { return outC0; }
};

struct BufferHooks : UpperHooks {
  const uint8_t* bytes = nullptr;
  std::size_t count = 0;
  int32_t base = 0;
  // Positions are not wrapped at 64K, so with base FFFF position 10000 is still byte 1. Returning
  // false makes the decoder report ScanInvalid.
  bool fetch(int32_t position, uint8_t& b) const {
    const auto i = static_cast<std::size_t>(position - base);
    if (position < base || i >= count) return false;
    b = bytes[i];
    return true;
  }
};

struct ImageHooks : UpperHooks {
  const MemoryImage* memory = nullptr;
  bool fetch(int32_t position, uint8_t& b) const {
    b = memory->MemCells[memory->Z80AddressToCell(static_cast<uint32_t>(position))].Value;
    return true;
  }
};

void appendHexByte(std::string& s, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  s += kDigits[b >> 4];
  s += kDigits[b & 15];
  s += ' ';
}

// The source line that planted the byte at a Z80 address, or null.
const std::string* plantingLine(const LineDisassemblerContext& c, uint16_t address) {
  // SourceLine is 1-based, and it is checked against the current line count before use. The
  // pointer refers to the source's own line, so callers copy the text at once.
  if (!c.memory || !c.sources) return nullptr;
  const TMemCell& cell = c.memory->MemCells[c.memory->Z80AddressToCell(address)];
  if (cell.SourceFile < 0 || cell.SourceFile >= SourceTable::kMaxSources || cell.SourceLine < 1)
    return nullptr;
  const TSource& src = c.sources->SourceFiles[static_cast<std::size_t>(cell.SourceFile)];
  if (!src.bHasEditor || cell.SourceLine > src.Lines.size()) return nullptr;
  return &src.Lines[cell.SourceLine - 1];
}

}  // namespace

void DisassembleOne(uint16_t address, int& length, const uint8_t* bytes, std::size_t count,
                    std::string& text, const LineDisassemblerContext& context) {
  BufferHooks hooks;
  hooks.comma = context.cbKavraUseCommaInConditionals;
  hooks.outC0 = context.OutC0Value;
  hooks.bytes = bytes;
  hooks.count = count;
  hooks.base = address;
  DecodeResult r;
  Z80Decode(hooks, address, r);
  length = r.length;
  text.clear();
  // The length counts only bytes that were fetched, so this stays within count.
  for (int i = 0; i < r.length; ++i) appendHexByte(text, bytes[i]);
  const bool decoded = r.status == DecodeStatus::Delivered || r.status == DecodeStatus::IndexUnused;
  // Each byte takes three characters: C3 34 12 fills 9 and gets 3 blanks before "JP $1234", while
  // four bytes fill the 12 exactly.
  if (decoded && text.size() < 12) text.append(12 - text.size(), ' ');
  if (r.status == DecodeStatus::ScanInvalid) return;

  if (context.cbDissUsesSourceCode && context.memory) {
    bool same = true;
    // The buffer may differ from what memory holds now, so one unequal byte rules out the source
    // line.
    for (int i = 0; i < r.length && same; ++i) {
      const uint32_t cell = context.memory->Z80AddressToCell(address + static_cast<uint32_t>(i));
      same = context.memory->MemCells[cell].Value == bytes[i];
    }
    if (same) {
      if (const std::string* line = plantingLine(context, address)) {
        text += *line;
        return;
      }
    }
  }
  if (decoded) text.append(r.text.view());
}

void LineDisassemble(uint16_t address, std::string& text, const LineDisassemblerContext& context) {
  if (const std::string* line = plantingLine(context, address)) {
    text = *line;
    return;
  }
  text.clear();
  if (!context.memory) return;
  ImageHooks hooks;
  // Conditions are followed by a blank here whatever the context's comma option says, as in "JP NZ
  // $1234".
  hooks.comma = false;
  hooks.outC0 = context.OutC0Value;
  hooks.memory = context.memory;
  DecodeResult r;
  Z80Decode(hooks, address, r);
  if (r.status == DecodeStatus::Delivered || r.status == DecodeStatus::IndexUnused) {
    text.assign(r.text.view());
    return;
  }
  for (int i = 0; i < r.length; ++i) {
    const uint32_t cell = context.memory->Z80AddressToCell(address + static_cast<uint32_t>(i));
    appendHexByte(text, context.memory->MemCells[cell].Value);
  }
}

}  // namespace tarn
