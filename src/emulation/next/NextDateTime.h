#pragma once
// The date/time service a Next program calls with DD C3 and a parameter
// block: the host's local date and time as MS-DOS packed words in BC and DE,
// as a 9-byte record or as a text, written straight into the cells.
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

class MemoryImage;
struct Z80Registers;

struct NextClockReading {
  int32_t Year = 1980;
  int32_t Month = 1;    // 1..12
  int32_t Day = 1;      // 1..31
  int32_t Weekday = 2;  // 0 Sunday .. 6 Saturday
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
  int32_t Millisecond = 0;
};

using NextClock = std::function<NextClockReading()>;

// The host's local time now.
NextClockReading Next_HostClock();

uint16_t DosPackedDate(const NextClockReading& t);
uint16_t DosPackedTime(const NextClockReading& t);
// "h:n:s.z dddd d of mmmm yyyy" with English names, whatever the host's
// locale, so a program sees the same text on every machine.
std::string Next_DateText(const NextClockReading& t);

// The service with PC on the byte after C3; leaves PC at the resume address.
void Next_DateTimeService(MemoryImage& memory, Z80Registers& regs, const NextClock& clock);

}  // namespace tarn
