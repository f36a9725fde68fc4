#include "emulation/spectrum/Stimulation.h"

#include <algorithm>
#include <vector>

#include "assembler/SpectrumServices.h"
#include "memory/Z80Registers.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

void skipBlanks(const std::string& s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Blanks, at most one comma, blanks.
void skipSeparator(const std::string& s, std::size_t& pos) {
  skipBlanks(s, pos);
  if (pos < s.size() && s[pos] == ',') ++pos;
  skipBlanks(s, pos);
}

// Unsigned decimal at pos; no digits read 0. Saturates rather than wraps, so
// an absurd cycle means "never".
uint64_t readDecimal(const std::string& s, std::size_t& pos) {
  uint64_t v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    const uint64_t d = static_cast<uint64_t>(s[pos] - '0');
    v = v > (kNoStimulusEvent - d) / 10 ? kNoStimulusEvent : v * 10 + d;
    ++pos;
  }
  return v;
}

}  // namespace

Stimulation::Stimulation(WindowModel& model, Z80Registers& registers)
    : model_(model), regs_(registers) {}

uint64_t Stimulation::totalTStates() const {
  return regs_.TotalTStates;
}

void Stimulation::Stimulation_Reset() {
  KeyRows.fill(kNoKeysDown);
  StimLastLine.clear();
  StimFrameCount = 0;
  StimReplayIndex = 0;
  StimNextCycle = kNoStimulusEvent;
  if (model_.cbReplayEnabled) readNextEvent();
  StimLocked = model_.cbReplayLocked;
  if (Tape) Tape->Tape_Load();
}

bool Stimulation::EndsReplay(const std::string& Line) {
  if (Line.empty()) return false;
  const char c = Line[0];
  return c != 'F' && c != 'P' && c != 'R' && c != 'S' && c != 'X';
}

void Stimulation::readNextEvent() {
  StimNextCycle = kNoStimulusEvent;
  const auto& lines = model_.mStimulation.lines();
  while (StimReplayIndex < lines.size()) {
    const std::string& line = lines[StimReplayIndex];
    // An empty line is passed over like a frame count.
    if (line.empty() || line[0] == 'F') {
      ++StimReplayIndex;
      continue;
    }
    if (EndsReplay(line)) {
      // The replay ends where it stands.
      StimReplayLine = ".";
      StimReplayPos = 0;
      return;
    }
    StimNextKind = line[0];
    std::size_t pos = 1;
    skipBlanks(line, pos);
    StimNextCycle = static_cast<int64_t>(readDecimal(line, pos));
    skipSeparator(line, pos);
    StimReplayLine = line + ".";
    StimReplayPos = pos;
    ++StimReplayIndex;
    return;
  }
}

void Stimulation::applyKey(uint32_t row, uint32_t mask, bool press) {
  const auto bits = static_cast<uint8_t>(mask);
  if (press)
    KeyRows[row] = static_cast<uint8_t>(KeyRows[row] & ~bits);
  else
    KeyRows[row] = static_cast<uint8_t>(KeyRows[row] | bits);
}

void Stimulation::Stimulation_Replay() {
  while (replayDue()) {
    switch (StimNextKind) {
      case 'P':
      case 'R': {
        std::size_t pos = StimReplayPos;
        const uint64_t row = readDecimal(StimReplayLine, pos);
        skipSeparator(StimReplayLine, pos);
        const uint64_t mask = readDecimal(StimReplayLine, pos);
        // A row beyond the eight half-rows names no key: the event is dropped.
        if (row < KeyRows.size())
          applyKey(static_cast<uint32_t>(row), static_cast<uint32_t>(mask), StimNextKind == 'P');
        break;
      }
      case 'X':
        if (Stop)
          Stop();
        else
          regs_.Z80_ClearRunning();
        break;
      default:
        break;
    }
    readNextEvent();
  }
}

void Stimulation::appendFrames() {
  if (StimFrameCount == 0) return;
  model_.mStimulation.add("F " + std::to_string(StimFrameCount));
  StimFrameCount = 0;
}

void Stimulation::key(uint32_t row, uint32_t mask, bool press) {
  if (row >= KeyRows.size()) return;
  // A key typed during a replay takes over: the rest of the replay goes and
  // recording continues after the last event replayed.
  if (StimNextCycle != kNoStimulusEvent) {
    const auto& lines = model_.mStimulation.lines();
    // The user may have shortened the memo since the event was read.
    const std::size_t keep = std::min(StimReplayIndex - 1, lines.size());
    if (!StimLocked && StimReplayIndex > 0 && keep < lines.size())
      model_.mStimulation.setLines(std::vector<std::string>(
          lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keep)));
    StimNextCycle = kNoStimulusEvent;
    StimLastLine.clear();
  }
  applyKey(row, mask, press);
  if (StimLocked) return;
  const std::string line = std::string(press ? "P " : "R ") + std::to_string(totalTStates()) + "," +
                           std::to_string(row) + "," + std::to_string(mask);
  if (line == StimLastLine) return;
  appendFrames();
  model_.mStimulation.add(line);
  StimLastLine = line;
}

void Stimulation::Stimulation_FlushFrames() {
  if (!StimLocked) appendFrames();
}

}  // namespace tarn
