#pragma once
// The loaders that tapes of modes 1, 3 and 4 carry in their BASIC REM line,
// and the headerless streams those loaders read. The tape writers call these
// and frame what they return; the loaders' code, their patching and the
// placement of the record loader live behind this header.
//
// Every buffer here is a vector whose size is the length of what it holds:
// it grows as it is filled, so no caller or builder runs off its end.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

struct OutputContext;

// The record stream of modes 3 and 4 never grows past this many bytes; a
// builder that would go further reports the address error and fails.
inline constexpr uint32_t kTapeStreamBufferSize = 196609;

// Mode 1: the chunk stream of the code block Start .. Start + Length - 1 and
// the loading screen, read from the memory image, ending with Exec. Stream
// gets the stream bytes; N the code bytes per screen column (1..255). False,
// with its own line in the output log, when no stream can be built.
//
// The block must stay clear of the resident loader and its stack (DI form:
// 0xFF0D up, EI form: 0xFBF7 to 0xFCFF, each with 8 bytes of stack below):
// a block that reaches them is refused. EIVariant names the form the
// writer will install; without it the form is the one a BASIC-safe range
// (Start >= 0x5CDE, Start + Length < 0xFD00) gets.
bool TapeLoadingScreen(OutputContext& ctx, uint32_t Start, uint32_t Length, uint16_t Exec,
                       std::vector<uint8_t>& Stream, uint8_t& N,
                       std::optional<bool> EIVariant = std::nullopt);

// The 48K loaders patched for N, Start and the options word: Loader gets the
// image (code and patch table); the result is the code length, the part that
// goes to tape. The DI form ends with interrupts disabled, the EI form
// returns to BASIC's caller with them enabled.
//
// The last chunk of a stream carries more code bytes than the block has
// left (they are image bytes from beyond its end); the loader stores at
// most Length code bytes, so pass the block's Length and nothing beyond the
// block is written. It never stores into its own stack or code, whatever
// Length says.
inline constexpr uint32_t kLoaderNoLength = 0xFFFFFFFF;
uint32_t InstallLoader48DI(uint8_t N, uint16_t Start, uint32_t Options,
                           std::vector<uint8_t>& Loader, uint32_t Length = kLoaderNoLength);
uint32_t InstallLoader48EI(uint8_t N, uint16_t Start, uint32_t Options,
                           std::vector<uint8_t>& Loader, uint32_t Length = kLoaderNoLength);

// The start of a tape writer's error line: "Error - this TAP cannot be
// generated! " (or TZX).
std::string TapeCannotBeGenerated(const char* FormatName);

// Modes 3 and 4: places the record loader's page P for the first
// BlockCount blocks (an overlay when no page is free), then builds the record
// stream of the blocks and the loading screen into Stream, ending with Exec
// (an assembler address). False, with its own line in the output log
// naming the tape's format ("TAP" or "TZX"), when the loader has no room or
// the stream is in error; the writer then writes no file.
bool PlaceTapeLoader(OutputContext& ctx, bool EIVariant, uint32_t Options, bool On48K,
                     const TBLOCK_LIST& Blocks, int32_t BlockCount, uint32_t Exec,
                     std::vector<uint8_t>& Stream, uint16_t& P, const char* FormatName = "TZX");

// The order in which the record stream sends the 192 screen lines, chosen
// by bits 24-26 of the options word: top to bottom (0 and 7), bottom to
// top (1), from the middle outwards (2), from both edges inwards (3), top
// to bottom with each line swapped with one up to 2 (4) or 15 (5) lines
// further on, or with any line (6). The shuffles use a fixed seed, so a
// source always gives the same tape.
void TapeScreenLineOrder(uint32_t Options, std::array<uint32_t, 192>& Order);

// The record loader patched for the options word and relocated to page P:
// Loader gets the image; the result is the code length that goes to tape.
uint32_t InstallLoader128(bool EIVariant, uint32_t Options, uint16_t P,
                          std::vector<uint8_t>& Loader);

}  // namespace tarn
