#pragma once
// The one-line disassemblers of the debugger's displays and the link
// console: upper-case text with "$" hexadecimal numbers, showing the source
// line that planted the bytes where there is one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn {

class MemoryImage;
struct SourceTable;

struct LineDisassemblerContext {
  const MemoryImage* memory = nullptr;   // source positions; LineDisassemble's bytes
  const SourceTable* sources = nullptr;  // the source lines, where records have editors
  bool cbDissUsesSourceCode = false;     // "Diss uses source code"
  bool cbKavraUseCommaInConditionals = false;
  uint8_t OutC0Value = 0;  // what OUT (C),0 writes
};

// Decodes the instruction in bytes[0 .. count-1], byte 0 being at address.
// Text: the consumed bytes as "XX " padded to 12 characters, then the
// instruction (or, while the memory still holds those bytes and the option is
// ticked, the source line that planted them); for an undecodable sequence the
// bytes alone. Length: the bytes consumed. Never reads past count bytes.
void DisassembleOne(uint16_t address, int& length, const uint8_t* bytes, std::size_t count,
                    std::string& text, const LineDisassemblerContext& context);

// The instruction at a Z80 address through the live paging, or the source
// line that planted it; an undecodable sequence gives its bytes.
void LineDisassemble(uint16_t address, std::string& text, const LineDisassemblerContext& context);

}  // namespace tarn
