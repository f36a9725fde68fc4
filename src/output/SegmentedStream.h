#pragma once
// The second stream of a mode-4 tape: the blocks after the first as one
// continuous bit stream for a loader the source supplies. The stream is cut
// into a chosen number of segments; each segment ends with a parameter
// record taken from a table in the memory image and a few padding bits, so
// the user's loader can act between segments and find the next byte by its
// start bit. The layout is a contract with loaders written by users.
#include <cstdint>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

struct OutputContext;

// The stream never grows past this many bytes; what would follow is dropped
// with the address error in the output log.
inline constexpr uint32_t kSegmentedStreamMax = 196609;
// Segment s's parameter record lies in the cells from here on, 3 + extra
// bytes per segment (extra: the symbol zx_customextradatacount).
inline constexpr uint32_t kSegmentParameterCell = 0x238800;

// Builds the stream of blocks 1 .. BlockCount - 1 into Stream. False, with a
// line in the output log and nothing worth writing in Stream, when the
// segment count gives no usable record size (no segments, or more than
// twice as many segments as data bytes); the line names the tape's format
// ("TAP" or "TZX").
bool BalanceTapeSegments(OutputContext& ctx, int32_t BlockCount, const TBLOCK_LIST& Blocks,
                         uint32_t Delay, uint32_t Segments, std::vector<uint8_t>& Stream,
                         const char* FormatName = "TZX");

}  // namespace tarn
