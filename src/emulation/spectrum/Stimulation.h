#pragma once
// Key stimulus: the keys typed into the emulated keyboard are recorded as
// lines of the stimulation memo, stamped with the machine's T-state count,
// and replayed after a reset so that a program receives the same keys at the
// same moments. The eight keyboard half-rows live here and change only
// through these operations.
//
// Lines: "P cycle,row,mask" press, "R cycle,row,mask" release, "X cycle"
// stop, "S cycle" a mark, "F n" frames between events (never timed).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

struct WindowModel;
struct Z80Registers;
class TapePlayer;

inline constexpr int64_t kNoStimulusEvent = 0x7FFFFFFFFFFFFFFF;
inline constexpr uint8_t kNoKeysDown = 0xFF;

class Stimulation {
 public:
  Stimulation(WindowModel& model, Z80Registers& registers);

  // Half-row r is selected by address line A(8 + r); a clear bit is a key
  // held down.
  std::array<uint8_t, 8> KeyRows{kNoKeysDown, kNoKeysDown, kNoKeysDown, kNoKeysDown,
                                 kNoKeysDown, kNoKeysDown, kNoKeysDown, kNoKeysDown};

  std::string StimLastLine;     // last line recorded: an immediate repeat is dropped
  uint32_t StimFrameCount = 0;  // frames since the last recorded event
  std::size_t StimReplayIndex = 0;
  std::string StimReplayLine;  // the pending event's line with "." appended
  std::size_t StimReplayPos = 0;
  int64_t StimNextCycle = kNoStimulusEvent;
  char StimNextKind = 0;
  bool StimLocked = false;  // "Replay Locked" at the last reset

  // Reloaded at every reset; none: no tape.
  TapePlayer* Tape = nullptr;
  // The core's stop, for "X" lines; without one the registers' running flag
  // is cleared.
  std::function<void()> Stop;

  void Stimulation_Reset();
  void Stimulation_KeyPress(uint32_t Row, uint32_t Mask) { key(Row, Mask, true); }
  void Stimulation_KeyRelease(uint32_t Row, uint32_t Mask) { key(Row, Mask, false); }
  void Stimulation_CountFrame() { ++StimFrameCount; }
  // Applies every event due by now, in line order.
  void Stimulation_Replay();
  void Stimulation_FlushFrames();

  bool replayDue() const { return static_cast<int64_t>(totalTStates()) >= StimNextCycle; }

  // A memo line that the replay stops at: one that starts with none of the
  // event and frame letters (an empty line is passed over).
  static bool EndsReplay(const std::string& Line);

 private:
  void key(uint32_t row, uint32_t mask, bool press);
  void readNextEvent();
  void applyKey(uint32_t row, uint32_t mask, bool press);
  void appendFrames();
  uint64_t totalTStates() const;

  WindowModel& model_;
  Z80Registers& regs_;
};

}  // namespace tarn
