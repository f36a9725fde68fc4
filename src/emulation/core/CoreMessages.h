#pragma once
// Texts and formatting of the cores' stop reports, shared by every machine's
// copy. Messages are built only on a hit, never on the paths without one.
#include <cstdint>
#include <string>

#include "memory/MemoryImage.h"

namespace tarn {

class WindowServices;

inline constexpr const char* kMsgBreakpoint = " breakpoint!";
inline constexpr const char* kMsgReadBreakpoint = " read breakpoint!";
inline constexpr const char* kMsgWriteBreakpoint = " write breakpoint!";
inline constexpr const char* kMsgPortInBreakpoint = " I/O In breakpoint!";
inline constexpr const char* kMsgPortOutBreakpoint = " I/O Out breakpoint!";
inline constexpr const char* kMsgIllegalRead = "Illegal read from ";
inline constexpr const char* kMsgIllegalReads = "Illegal reads from ";
inline constexpr const char* kMsgIllegalWrite = "Illegal write to ";
inline constexpr const char* kMsgNotExecutable = "Byte not executable at ";
inline constexpr const char* kMsgUnknownInstruction = "Unknown instruction ";
inline constexpr const char* kMsgUnknownED = "Unknown ED instruction: ";

// Four upper-case hexadecimal digits, no prefix.
std::string coreHex4(uint32_t v);
// Two upper-case hexadecimal digits.
std::string coreHex2(uint32_t v);

// The source position of the line that planted cell, formatted as
// "\"name\":line :", or empty when the cell has no source with an editor.
// A position found also moves that editor's run line, unless the emulation
// page is showing.
std::string coreSourcePrefix(const TMemCell& cell, WindowServices& window);

// Shows the screen and marks the line that planted cell in its editor.
void coreMarkDataBreakpointLine(const TMemCell& cell, WindowServices& window);

}  // namespace tarn
