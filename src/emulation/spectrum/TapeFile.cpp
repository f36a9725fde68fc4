#include "emulation/spectrum/TapeFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tarn {
namespace {

constexpr char kTzxSignature[] = "ZXTape!\x1A";
constexpr char kGlueSignature[] = "XTape!\x1A";

std::string hexId(uint8_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", id);
  return buf;
}

// One pass over the file. Parse states as the player knows them: expect the
// header, read TZX blocks, read TAP blocks, finished.
class TapeParser {
 public:
  TapeParser(std::span<const uint8_t> bytes, std::vector<uint16_t>& pulses,
             const TapeMessage& message, std::size_t limit)
      : bytes_(bytes), pulses_(pulses), message_(message), limit_(limit) {}

  TapeSummary run() {
    pulses_.clear();
    pulses_.reserve(std::min(limit_, kTapePulseEntries) + 2);
    summary_.FileBytes = bytes_.size();
    if (bytes_.size() >= 8) {
      if (std::memcmp(bytes_.data(), kTzxSignature, 8) == 0) {
        summary_.Format = TapeFormat::Tzx;
        pos_ = 10;  // any version will do
        if (pos_ > bytes_.size()) pastEnd(0);
        while (!done_) tzxBlock();
      } else {
        summary_.Format = TapeFormat::Tap;
        while (!done_) tapBlock();
      }
    }
    pulses_.push_back(0);
    pulses_.push_back(0);
    return summary_;
  }

 private:
  // Timings of the block being read.
  struct Timings {
    uint16_t pilot = kTapePilotPulse;
    uint16_t sync1 = kTapeSync1Pulse;
    uint16_t sync2 = kTapeSync2Pulse;
    uint16_t zero = kTapeZeroBitPulse;
    uint16_t one = kTapeOneBitPulse;
  };

  std::size_t left() const { return bytes_.size() - pos_; }
  uint8_t byte() { return bytes_[pos_++]; }
  uint32_t le(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }

  void say(const std::string& text) {
    if (message_) message_(text);
  }
  void finish(bool complete) {
    done_ = true;
    if (!complete) summary_.bComplete = false;
  }
  void pastEnd(std::size_t blockStart) {
    say("Tape: the block at byte " + std::to_string(blockStart) +
        " runs past the end of the file; the tape ends there");
    finish(false);
  }
  // True when n more bytes of the current block are there; otherwise the
  // load ends.
  bool need(std::size_t n) {
    if (n <= left()) return true;
    pastEnd(blockStart_);
    return false;
  }
  bool room(std::size_t n) {
    if (pulses_.size() + n <= limit_) return true;
    if (!full_) {
      full_ = true;
      say("Tape: the tape needs more than " + std::to_string(limit_) + " pulses; it ends there");
      finish(false);
    }
    return false;
  }
  void push(uint16_t v) {
    if (pulses_.size() == pulses_.capacity())
      pulses_.reserve(std::min(limit_ + 2, pulses_.capacity() * 2 + 16));
    pulses_.push_back(v);
  }
  void pulse(uint16_t n) {
    if (n == 0 || !room(1)) return;
    push(n);
  }
  void pulses(uint16_t n, uint32_t count) {
    if (n == 0) return;
    for (uint32_t i = 0; i < count && !full_; ++i) pulse(n);
  }
  void pause(uint16_t ms) {
    if (ms == 0 || !room(3)) return;
    push(0);
    push(1);
    push(ms);
  }
  // The bytes from the read position, from bit 7 to bit 0, all bits of every
  // byte but the last and the top usedBits of the last.
  void data(const Timings& t, std::size_t n, unsigned usedBits) {
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    usedBits = std::min(usedBits, 8u);
    for (std::size_t i = 0; i < n && !full_; ++i) {
      const unsigned bits = i + 1 == n ? usedBits : 8;
      for (unsigned b = 0; b < bits; ++b) {
        const uint16_t len = (p[i] >> (7 - b)) & 1 ? t.one : t.zero;
        pulse(len);
        pulse(len);
      }
    }
  }
  // A block at the standard timings: pilot by the flag byte, syncs, data.
  void standardBlock(std::size_t n) {
    const Timings t;
    if (n == 0) return;
    pulses(t.pilot, bytes_[pos_] < 0x80 ? kTapeHeaderPilots : kTapeDataPilots);
    pulse(t.sync1);
    pulse(t.sync2);
    data(t, n, 8);
    ++summary_.Blocks;
  }

  void tapBlock() {
    blockStart_ = pos_;
    if (left() < 2) return finish(true);
    const uint32_t n = le(2);
    if (!need(n)) return;
    if (n < 2) {
      // Not even a flag and a checksum: nothing a loader could take.
      say("Tape: the TAP block of length " + std::to_string(n) + " at byte " +
          std::to_string(blockStart_) + " is skipped");
      pos_ += n;
      return;
    }
    standardBlock(n);
  }

  void tzxBlock() {
    blockStart_ = pos_;
    if (left() == 0) return finish(true);
    const uint8_t id = byte();
    switch (id) {
      case 0x10: {  // standard speed data
        if (!need(4)) return;
        const uint16_t ms = static_cast<uint16_t>(le(2));
        const uint32_t n = le(2);
        if (!need(n)) return;
        standardBlock(n);
        pause(ms);
        return;
      }
      case 0x11: {  // turbo speed data
        if (!need(18)) return;
        Timings t;
        t.pilot = static_cast<uint16_t>(le(2));
        t.sync1 = static_cast<uint16_t>(le(2));
        t.sync2 = static_cast<uint16_t>(le(2));
        t.zero = static_cast<uint16_t>(le(2));
        t.one = static_cast<uint16_t>(le(2));
        const uint32_t pilots = le(2);
        const unsigned used = byte();
        const uint16_t ms = static_cast<uint16_t>(le(2));
        const uint32_t n = le(3);
        if (!need(n)) return;
        pulses(t.pilot, pilots);
        pulse(t.sync1);
        pulse(t.sync2);
        data(t, n, used);
        pause(ms);
        ++summary_.Blocks;
        return;
      }
      case 0x12: {  // pure tone
        if (!need(4)) return;
        const uint16_t len = static_cast<uint16_t>(le(2));
        pulses(len, le(2));
        ++summary_.Blocks;
        return;
      }
      case 0x13: {  // pulse sequence
        if (!need(1)) return;
        const uint32_t count = byte();
        if (!need(2 * count)) return;
        for (uint32_t i = 0; i < count; ++i) pulse(static_cast<uint16_t>(le(2)));
        ++summary_.Blocks;
        return;
      }
      case 0x14: {  // pure data
        if (!need(10)) return;
        Timings t;
        t.zero = static_cast<uint16_t>(le(2));
        t.one = static_cast<uint16_t>(le(2));
        const unsigned used = byte();
        const uint16_t ms = static_cast<uint16_t>(le(2));
        const uint32_t n = le(3);
        if (!need(n)) return;
        data(t, n, used);
        pause(ms);
        ++summary_.Blocks;
        return;
      }
      case 0x20:  // pause, or stop the tape
        if (!need(2)) return;
        pause(static_cast<uint16_t>(le(2)));
        ++summary_.Blocks;
        return;
      case 0x21:  // group start
        if (need(1)) skip(byte());
        return;
      case 0x22:  // group end
        return;
      case 0x23:  // jump to block
      case 0x24:  // loop start
      case 0x26:  // call sequence
        if (need(2)) le(2);
        return finish(true);
      case 0x25:  // loop end
      case 0x27:  // return from sequence
      case 0x28:  // select block
        return finish(true);
      case 0x2A:  // stop the tape if in 48K mode
        if (need(4)) le(4);
        return;
      case 0x2B:  // set signal level
        if (!need(4)) return;
        if (le(4) != 1) return finish(true);
        if (need(1)) byte();
        return;
      case 0x30:  // text description
        if (need(1)) skip(byte());
        return;
      case 0x31:  // message
        if (!need(2)) return;
        byte();
        skip(byte());
        return;
      case 0x32: {  // archive info
        if (!need(3)) return;
        le(2);
        const unsigned strings = byte();
        for (unsigned i = 0; i < strings && !done_; ++i) {
          if (!need(2)) return;
          byte();
          skip(byte());
        }
        return;
      }
      case 0x33:  // hardware type
        if (need(1)) skip(3u * byte());
        return;
      case 0x35:  // custom info
        if (!need(14)) return;
        pos_ += 10;
        skip(le(4));
        return;
      case 0x5A:  // glue: the header of an appended file
        if (!need(9)) return;
        if (std::memcmp(bytes_.data() + pos_, kGlueSignature, 7) != 0) return finish(true);
        pos_ += 9;
        return;
      default:
        unplayed(id);
        return;
    }
  }

  void skip(std::size_t n) {
    if (need(n)) pos_ += n;
  }

  // A block the player does not play: skipped by the length the format gives
  // it, so the next block is read where it starts.
  void unplayed(uint8_t id) {
    if (!reported_[id]) {
      reported_[id] = true;
      say("Tape: TZX block ID " + hexId(id) + " is not played; skipped");
    }
    switch (id) {
      case 0x15:  // direct recording: 5 bytes, then a 24-bit length
        if (!need(8)) return;
        pos_ += 5;
        skip(le(3));
        return;
      case 0x34:  // emulation info
        skip(8);
        return;
      case 0x40:  // snapshot: type, then a 24-bit length
        if (!need(4)) return;
        pos_ += 1;
        skip(le(3));
        return;
      default:  // every other block starts with its 32-bit length
        if (need(4)) skip(le(4));
        return;
    }
  }

  std::span<const uint8_t> bytes_;
  std::vector<uint16_t>& pulses_;
  const TapeMessage& message_;
  std::size_t limit_;
  std::size_t pos_ = 0;
  std::size_t blockStart_ = 0;
  bool done_ = false;
  bool full_ = false;
  std::array<bool, 256> reported_{};
  TapeSummary summary_;
};

}  // namespace

TapeSummary TapeParseFile(std::span<const uint8_t> Bytes, std::vector<uint16_t>& Pulses,
                          const TapeMessage& Message, std::size_t Limit) {
  return TapeParser(Bytes, Pulses, Message, Limit).run();
}

void TapeWalkPulses(std::span<const uint16_t> Pulses,
                    const std::function<void(uint32_t, bool)>& Pulse) {
  std::size_t i = 0;
  while (i < Pulses.size()) {
    const uint16_t p = Pulses[i];
    if (p != 0) {
      Pulse(p, false);
      ++i;
      continue;
    }
    if (i + 2 >= Pulses.size() || Pulses[i + 1] != 1) return;
    Pulse(Pulses[i + 2] * kTapeTStatesPerMs, true);
    i += 3;
  }
}

}  // namespace tarn
