#pragma once
// The Morvo's I/O board as its devices see it: the Z80 PIO model (five of
// them sit on the board) and the real-time clock, which reads the host's
// local date and time through a clock that tests replace.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

enum class T_PIO_STATE : uint8_t { sIdle = 0, sExpDirn = 1, sExpIntMask = 2 };

struct T_PIO_PORT {
  std::string Name;
  uint8_t Dirn = 0xFF;  // a 1 bit is an input bit
  uint8_t DataOut = 0xFF;
  uint8_t DataIn = 0xFF;  // what the CPU reads from the data port
  uint8_t Vector = 0;
  uint8_t IntFlags = 0;  // bits 7..5 of the last interrupt control word
  uint8_t IntMask = 0;
  T_PIO_STATE State = T_PIO_STATE::sIdle;
  uint8_t Mode = 0;
  bool bDirty = true;
};

struct T_PIO {
  T_PIO_PORT A;
  T_PIO_PORT B;
};

void PIO_InitPort(T_PIO_PORT& Port, const std::string& Name);
void PIO_Init(T_PIO& Pio, const std::string& Prefix);
void PIO_WriteData(T_PIO_PORT& Port, uint8_t Value);
void PIO_WriteControl(T_PIO_PORT& Port, uint8_t Value);
inline uint8_t PIO_ReadData(const T_PIO_PORT& Port) {
  return Port.DataIn;
}
inline uint8_t PIO_ReadControl(const T_PIO_PORT&) {
  return 0xFF;
}
// Port offsets (Port AND 3): 0 A data, 1 B data, 2 A control, 3 B control.
void PIO_Out(T_PIO& Pio, uint16_t Port, uint8_t Value);
uint8_t PIO_In(const T_PIO& Pio, uint16_t Port);

// A local date and time as the host clock gives it.
struct HostDateTime {
  int Year = 2000;  // four digits
  int Month = 1;    // 1..12
  int Day = 1;      // 1..31
  int Hour = 0;     // 0..23
  int Minute = 0;
  int Second = 0;
};

// The host's local date and time now.
HostDateTime HostLocalTime();

// Day of week of a date, Sunday 1 to Saturday 7.
int DayOfWeek(int Year, int Month, int Day);

class MorvoClock {
 public:
  // The source of the date and time; the host's local clock unless replaced.
  std::function<HostDateTime()> HostClock = HostLocalTime;

  uint8_t RTCIndex = 0;
  std::array<uint8_t, 16> RTCRegs{};
  int32_t RTCRefreshCount = 0;

  void RTC_Reset();
  void RTC_Tick();
  void RTC_LoadHostTime();
  void RTC_WriteIndex(uint16_t Port, uint8_t Value) {
    if ((Port & 1) == 0) RTCIndex = Value & 15;
  }
  uint8_t RTC_Read(uint16_t Port) const { return (Port & 1) ? RTCRegs[RTCIndex & 15] : 0xFF; }
};

}  // namespace tarn
