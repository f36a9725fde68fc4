/*
 * Shows the timer values of a Z80Registers object and lets a double-click change some of them.
 * Labels, texts and edits are all matched by the numeric value of TimerField, so their orders must
 * agree. The page keeps a reference to the registers, which must outlive it, and copies values
 * into the edits only in UpdateTimerWindow().
 */
#include "ide/TimersPage.h"

#include <QEvent>
#include <QFormLayout>

namespace tarn {

const char* TimerFieldLabel(TimerField F) {
  // Some labels occur twice, so the position alone tells the two timers apart.
  static constexpr const char* kLabels[kTimerFieldCount] = {
      "Timer 1 Start:",  "Timer 1 Period:", "Min Period:", "Max Period:",        "Timer 2 Start:",
      "Timer 2 Period:", "Min Period:",     "Max Period:", "Timer 1 To Timer 2:"};
  return kLabels[static_cast<int>(F)];
}

std::array<std::string, kTimerFieldCount> TimerTexts(const Z80Registers& R) {
  // The cast to signed makes a value with all 64 bits set print as -1.
  auto text = [](uint64_t v) { return std::to_string(static_cast<int64_t>(v)); };
  return {text(R.Timer1.Start),     text(R.Timer1.Period),    text(R.Timer1.MinPeriod),
          text(R.Timer1.MaxPeriod), text(R.Timer2.Start),     text(R.Timer2.Period),
          text(R.Timer2.MinPeriod), text(R.Timer2.MaxPeriod), text(R.Timer1ToTimer2)};
}

// With a minimum of 300 and a maximum of 500, a double-click on the maximum makes both 300, and
// one on the minimum makes both 500.
bool TimerFieldDoubleClick(Z80Registers& R, TimerField F) {
  switch (F) {
    case TimerField::eTimer1MaxPeriod:
      R.Timer1.MaxPeriod = R.Timer1.MinPeriod;
      return true;
    case TimerField::eTimer1MinPeriod:
      R.Timer1.MinPeriod = R.Timer1.MaxPeriod;
      return true;
    case TimerField::eTimer2MaxPeriod:
      R.Timer2.MaxPeriod = R.Timer2.MinPeriod;
      return true;
    case TimerField::eTimer2MinPeriod:
      R.Timer2.MinPeriod = R.Timer2.MaxPeriod;
      return true;
    default:
      return false;
  }
}

TimersPage::TimersPage(Z80Registers& Registers, QWidget* Parent)
    : QGroupBox("Timers", Parent), regs_(Registers) {
  auto* form = new QFormLayout(this);
  for (int i = 0; i < kTimerFieldCount; ++i) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    // The mouse events go to the edit, not to this group, so the page has to watch each edit to
    // see a double-click.
    e->installEventFilter(this);
    edits_[static_cast<std::size_t>(i)] = e;
    form->addRow(TimerFieldLabel(static_cast<TimerField>(i)), e);
  }
  UpdateTimerWindow();
}

void TimersPage::UpdateTimerWindow() {
  const auto texts = TimerTexts(regs_);
  for (int i = 0; i < kTimerFieldCount; ++i)
    edits_[static_cast<std::size_t>(i)]->setText(
        QString::fromStdString(texts[static_cast<std::size_t>(i)]));
}

bool TimersPage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick) {
    for (int i = 0; i < kTimerFieldCount; ++i)
      if (Watched == edits_[static_cast<std::size_t>(i)])
        TimerFieldDoubleClick(regs_, static_cast<TimerField>(i));
  }
  // The event is passed on even after a match, so the edit still handles the double-click itself.
  return QGroupBox::eventFilter(Watched, Event);
}

}  // namespace tarn
