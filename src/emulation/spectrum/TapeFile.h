#pragma once
// Reading a TZX or TAP file into the tape player's pulse list.
//
// The pulse list holds unsigned 16-bit entries, every length in T-states of
// a 3.5 MHz clock whatever machine plays it:
//   n (1..65,535)   the level changes, then stays for n T-states
//   0, 1, ms        a pause: the level changes, then stays for ms x 3,500
//   0, 0            the end of the tape
// A pulse of length 0 is never stored and a pause of 0 ms adds nothing, so a
// 0 entry always starts one of the two markers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarn {

// The player reads at most this much of a file; a longer one is cut there.
inline constexpr std::size_t kTapeFileMax = 2'000'001;
// The list starts with room for this many entries and grows on demand.
inline constexpr std::size_t kTapePulseEntries = 3'000'001;
// It never grows past this: enough for a file of the largest size that is
// all data at the standard timings (16 entries a byte), with room to spare.
// Only tapes of long tones or pilots need more; they end at the limit.
inline constexpr std::size_t kTapePulseLimit = 16 * kTapeFileMax + kTapePulseEntries;

// The standard ROM timings.
inline constexpr uint16_t kTapePilotPulse = 2168;
inline constexpr uint16_t kTapeSync1Pulse = 667;
inline constexpr uint16_t kTapeSync2Pulse = 735;
inline constexpr uint16_t kTapeZeroBitPulse = 855;
inline constexpr uint16_t kTapeOneBitPulse = 1710;
inline constexpr uint16_t kTapeHeaderPilots = 8063;
inline constexpr uint16_t kTapeDataPilots = 3223;
inline constexpr uint32_t kTapeTStatesPerMs = 3500;

enum class TapeFormat { None, Tap, Tzx };

// What a load made of a file.
struct TapeSummary {
  TapeFormat Format = TapeFormat::None;
  std::size_t FileBytes = 0;  // bytes read (after any cut)
  std::size_t Blocks = 0;     // blocks that added pulses or pauses
  bool bComplete = true;      // false when a fault or the limit ended the load early
};

using TapeMessage = std::function<void(const std::string&)>;

// Fills Pulses (emptied first) from the file's bytes and appends the end
// marker. Faults in the file are reported through Message (which may be
// empty) and end or skip the block they are in; nothing is read outside
// Bytes and the list never grows past Limit entries plus the end marker.
TapeSummary TapeParseFile(std::span<const uint8_t> Bytes, std::vector<uint16_t>& Pulses,
                          const TapeMessage& Message, std::size_t Limit = kTapePulseLimit);

// Walks a pulse list: calls Pulse(T-states, bPause) for every pulse and
// pause in order, up to the end marker or the end of the list.
void TapeWalkPulses(std::span<const uint16_t> Pulses,
                    const std::function<void(uint32_t, bool)>& Pulse);

}  // namespace tarn
