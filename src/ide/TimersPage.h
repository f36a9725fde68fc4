#pragma once
// The Timers page: the debugger's two T-state timers in nine read-only
// edits, refreshed with the register panel. Double-clicking a minimum or a
// maximum period resets it to the other; the edits show it at the next
// refresh.
#include <QGroupBox>
#include <QLineEdit>
#include <array>
#include <string>

#include "memory/Z80Registers.h"

namespace tarn {

// The nine edits in page order.
enum class TimerField : int {
  eTimer1Start,
  eTimer1Period,
  eTimer1MinPeriod,
  eTimer1MaxPeriod,
  eTimer2Start,
  eTimer2Period,
  eTimer2MinPeriod,
  eTimer2MaxPeriod,
  eTimer1ToTimer2,
  Count
};
inline constexpr int kTimerFieldCount = static_cast<int>(TimerField::Count);

// The label of each field.
const char* TimerFieldLabel(TimerField F);
// The nine texts, in decimal; values are the 64-bit signed numbers the
// debugger's timer commands print (a timer never measured shows -1).
std::array<std::string, kTimerFieldCount> TimerTexts(const Z80Registers& R);
// The double-click of a field: a maximum becomes its minimum and a minimum
// its maximum; the other fields are left alone. True when a timer changed.
bool TimerFieldDoubleClick(Z80Registers& R, TimerField F);

class TimersPage : public QGroupBox {
 public:
  TimersPage(Z80Registers& Registers, QWidget* Parent = nullptr);
  // UpdateTimerWindow: the edits from the timers.
  void UpdateTimerWindow();
  QLineEdit* edit(TimerField F) const { return edits_[static_cast<std::size_t>(F)]; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  Z80Registers& regs_;
  std::array<QLineEdit*, kTimerFieldCount> edits_{};
};

}  // namespace tarn
