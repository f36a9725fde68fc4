#include "emulation/homebrew/MorvoBoard.h"

#include <ctime>

namespace tarn {

void PIO_InitPort(T_PIO_PORT& Port, const std::string& Name) {
  Port = T_PIO_PORT{};
  Port.Name = Name;
}

void PIO_Init(T_PIO& Pio, const std::string& Prefix) {
  PIO_InitPort(Pio.A, Prefix + "A");
  PIO_InitPort(Pio.B, Prefix + "B");
}

void PIO_WriteData(T_PIO_PORT& Port, uint8_t Value) {
  Port.bDirty = true;
  Port.DataOut = Value;
  // Output bits read back what was written; input bits keep their level.
  Port.DataIn = static_cast<uint8_t>((Port.DataIn & Port.Dirn) | (Value & ~Port.Dirn));
}

void PIO_WriteControl(T_PIO_PORT& Port, uint8_t Value) {
  Port.bDirty = true;
  switch (Port.State) {
    case T_PIO_STATE::sExpDirn:
      Port.Dirn = Value;
      Port.State = T_PIO_STATE::sIdle;
      return;
    case T_PIO_STATE::sExpIntMask:
      Port.IntMask = Value;
      Port.State = T_PIO_STATE::sIdle;
      return;
    case T_PIO_STATE::sIdle:
      break;
  }
  if ((Value & 1) == 0) {
    Port.Vector = Value;
  } else if ((Value & 0x0F) == 0x0F) {
    Port.Mode = (Value >> 6) & 3;
    if (Port.Mode == 3) Port.State = T_PIO_STATE::sExpDirn;
  } else if ((Value & 0x0F) == 0x07) {
    Port.IntFlags = Value & 0xE0;
    if (Value & 0x10) Port.State = T_PIO_STATE::sExpIntMask;
  } else if ((Value & 0x0F) == 0x03) {
    Port.IntFlags = static_cast<uint8_t>((Port.IntFlags & 0x7F) | (Value & 0x80));
  }
}

void PIO_Out(T_PIO& Pio, uint16_t Port, uint8_t Value) {
  switch (Port & 3) {
    case 0:
      PIO_WriteData(Pio.A, Value);
      break;
    case 1:
      PIO_WriteData(Pio.B, Value);
      break;
    case 2:
      PIO_WriteControl(Pio.A, Value);
      break;
    default:
      PIO_WriteControl(Pio.B, Value);
      break;
  }
}

uint8_t PIO_In(const T_PIO& Pio, uint16_t Port) {
  switch (Port & 3) {
    case 0:
      return PIO_ReadData(Pio.A);
    case 1:
      return PIO_ReadData(Pio.B);
    case 2:
      return PIO_ReadControl(Pio.A);
    default:
      return PIO_ReadControl(Pio.B);
  }
}

HostDateTime HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int DayOfWeek(int Year, int Month, int Day) {
  // Sakamoto's method on the proleptic Gregorian calendar: 0 is Sunday.
  static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (Month < 1 || Month > 12) return 1;
  const int y = Month < 3 ? Year - 1 : Year;
  const int d = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[Month - 1] + Day) % 7;
  return (d + 7) % 7 + 1;
}

namespace {

uint8_t bcd(int v) {
  v = ((v % 100) + 100) % 100;
  return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

}  // namespace

void MorvoClock::RTC_Reset() {
  RTCIndex = 0;
  RTCRefreshCount = 0;
  RTC_LoadHostTime();
  RTCRegs[12] = 0xF0;
  RTCRegs[13] = 0x80;
}

void MorvoClock::RTC_Tick() {
  if (RTCRefreshCount > 0) {
    --RTCRefreshCount;
    return;
  }
  RTCRefreshCount = 100;
  RTC_LoadHostTime();
}

void MorvoClock::RTC_LoadHostTime() {
  const HostDateTime t = HostClock ? HostClock() : HostLocalTime();
  RTCRegs[0] = bcd(t.Second);
  RTCRegs[2] = bcd(t.Minute);
  RTCRegs[4] = bcd(t.Hour);
  // From the date itself, whatever language the host names its days in.
  RTCRegs[6] = static_cast<uint8_t>(DayOfWeek(t.Year, t.Month, t.Day));
  RTCRegs[7] = bcd(t.Day);
  RTCRegs[8] = bcd(t.Month);
  RTCRegs[9] = bcd(t.Year);
}

}  // namespace tarn
