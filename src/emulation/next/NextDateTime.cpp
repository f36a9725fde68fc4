/*
 * Answers a running program's request for the date and time. Next_DateTimeService reads the block
 * at PC, moves PC to the resume address stored there, and picks the answer from the number of
 * parameter bytes and the first of them. One clock reading, from the given clock or from
 * Next_HostClock when that is empty, then feeds the answer. Answers in memory go out through
 * CellWriter, byte by byte, via the current slot mapping.
 */
#include "emulation/next/NextDateTime.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"

namespace tarn {

namespace {

constexpr std::array<const char*, 7> kDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

constexpr uint8_t kPackedWords = 0xFF;
constexpr uint8_t kRecord = 0xFE;
constexpr uint8_t kText = 0xFD;
constexpr uint32_t kRecordBytes = 9;

// The machine's own cells behind a Z80 address, as the live mapping shows them.
TMemCell& cellAt(MemoryImage& memory, uint16_t address) {
  // Table entries have the slot's start address already taken off, so the full address is added,
  // not just its low 13 bits. A sum above DiscardCell is clamped to that cell.
  const uint32_t cell = memory.PageTable[address >> 13] + address;
  return memory.MemCells[cell > DiscardCell ? DiscardCell : cell];
}

class CellWriter {
 public:
  CellWriter(MemoryImage& memory, uint16_t at) : memory_(memory), at_(at) {}
  // The mapping is looked up again for each byte, so output may run into a slot showing an
  // unrelated page; at_ wraps from 0xFFFF to 0.
  void byte(uint32_t v) { cellAt(memory_, at_++).Value = static_cast<uint8_t>(v); }
  void word(uint32_t v) {
    byte(v & 0xFF);
    byte((v >> 8) & 0xFF);
  }

 private:
  MemoryImage& memory_;
  uint16_t at_;
};

}  // namespace

NextClockReading Next_HostClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  NextClockReading t;
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Weekday = local.tm_wday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
  // Taken from the same instant as the seconds above, so the two cannot fall on different sides of
  // a tick.
  t.Millisecond = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

// Day fills bits 0 to 4, month bits 5 to 8, years since 1980 the rest: 15 March 2024 gives 15 + 96
// + 22528 = 0x586F.
uint16_t DosPackedDate(const NextClockReading& t) {
  return static_cast<uint16_t>(t.Day + 32 * t.Month + 512 * (t.Year - 1980));
}

// Seconds are halved to fit five bits, so odd ones round down: 13:45:31 gives 15 + 1440 + 26624 =
// 0x6DAF.
uint16_t DosPackedTime(const NextClockReading& t) {
  return static_cast<uint16_t>(t.Second / 2 + 32 * t.Minute + 2048 * t.Hour);
}

std::string Next_DateText(const NextClockReading& t) {
  const auto name = [](const auto& names, int32_t i) -> const char* {
    return i >= 0 && static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : "";
  };
  char year[8];
  std::snprintf(year, sizeof year, "%04d", t.Year % 10000);
  return std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second) +
         "." + std::to_string(t.Millisecond) + " " + name(kDayNames, t.Weekday) + " " +
         std::to_string(t.Day) + " of " + name(kMonthNames, t.Month - 1) + " " + year;
}

void Next_DateTimeService(MemoryImage& memory, Z80Registers& regs, const NextClock& clock) {
  const uint16_t block = regs.PC;
  const uint16_t resume = static_cast<uint16_t>(
      cellAt(memory, block).Value | cellAt(memory, static_cast<uint16_t>(block + 1)).Value << 8);
  regs.PC = resume;
  // Counts the bytes between the resume word and the resume address: a block at 0x8000 resuming at
  // 0x8005 has 3, a function byte and a destination. With zero or less, as for a backward resume,
  // only PC changes.
  const int32_t n = int32_t{resume} - (int32_t{block} + 2);
  if (n <= 0) return;
  const auto param = [&](int32_t i) {
    return cellAt(memory, static_cast<uint16_t>(block + 2 + i)).Value;
  };
  const uint8_t function = param(0);
  const auto destination = [&] { return static_cast<uint16_t>(param(1) | param(2) << 8); };
  const bool hasDestination = n == 3;
  if (function == kPackedWords && n == 1) {
    const NextClockReading t = clock ? clock() : Next_HostClock();
    const uint16_t date = DosPackedDate(t);
    regs.setBC(date);
    regs.DE = DosPackedTime(t);
  } else if (function == kRecord && hasDestination) {
    const NextClockReading t = clock ? clock() : Next_HostClock();
    CellWriter out(memory, destination());
    out.word(static_cast<uint32_t>(t.Millisecond));
    for (int32_t v : {t.Second, t.Minute, t.Hour, t.Day, t.Month})
      out.byte(static_cast<uint32_t>(v));
    out.word(static_cast<uint32_t>(t.Year));
    static_assert(kRecordBytes == 2 + 5 + 2);
  } else if (function == kText && hasDestination) {
    const NextClockReading t = clock ? clock() : Next_HostClock();
    CellWriter out(memory, destination());
    for (char c : Next_DateText(t)) out.byte(static_cast<uint8_t>(c));
    out.byte(0);
  }
}

}  // namespace tarn
