/*
 * Edits the breakpoint programs in tabs and shows the compiler's report below them. Typing in a
 * memo stores its text in the model, has the area compile that program and rereads the report. In
 * the other direction, the area's hooks make the widget show text or an enable state that was
 * changed elsewhere. The loading_ flag keeps such a refresh from being taken for typing.
 */
#include "ide/DataBreakpointsWidget.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/DataBreakpoints.h"
#include "ide/QelConsole.h"
#include "window/WindowModel.h"

namespace tarn {

DataBreakpointsWidget::DataBreakpointsWidget(DataBreakpointArea& Area, WindowModel& Model,
                                             QWidget* Parent)
    : QWidget(Parent), area_(Area), model_(Model) {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(2, 2, 2, 2);
  cbEnableDataBreakpoints = new QCheckBox("Enable Data Breakpoints", this);
  cbEnableDataBreakpoints->setObjectName("cbEnableDataBreakpoints");
  top->addWidget(cbEnableDataBreakpoints);
  pcDataBPs = new QTabWidget(this);
  pcDataBPs->setObjectName("pcDataBPs");
  for (int n = 1; n <= 14; ++n) {
    auto* m = new QPlainTextEdit(pcDataBPs);
    m->setObjectName(QString("mDBP%1").arg(n));
    m->setFont(defaultCellFont(10));
    // Memos are stored under their own number and slot 0 stays null, but the captions count from
    // 0. Memo 10 therefore takes caption 9, "Reads".
    mDBP[static_cast<std::size_t>(n)] = m;
    pcDataBPs->addTab(m, kDataBreakpointTabCaptions[static_cast<std::size_t>(n - 1)]);
    connect(m, &QPlainTextEdit::textChanged, this, [this, n, m] {
      // showMemo also fires textChanged; without this test, loading a memo would write it back to
      // the model and compile it again.
      if (loading_) return;
      model_.mDBPn(n).setText(m->toPlainText().toStdString());
      area_.mDBP1Change(n);
      refreshReport();
    });
    showMemo(n);
  }
  top->addWidget(pcDataBPs, 3);
  mDataBP_Report = new QPlainTextEdit(this);
  mDataBP_Report->setObjectName("mDataBP_Report");
  mDataBP_Report->setReadOnly(true);
  mDataBP_Report->setFont(defaultCellFont(9));
  top->addWidget(mDataBP_Report, 1);

  cbEnableDataBreakpoints->setChecked(model_.cbEnableDataBreakpoints);
  // The clicked signal comes from the user only; setChecked does not send it. The flag is stored
  // before the area is called, so that the recompile runs with the new state in the model.
  connect(cbEnableDataBreakpoints, &QCheckBox::clicked, this, [this](bool on) {
    model_.cbEnableDataBreakpoints = on;
    area_.cbEnableDataBreakpointsClick();
    refreshReport();
  });
  // The area keeps these hooks, which capture this widget, so it must not run them after the
  // widget is gone.
  area_.MemoChanged = [this](int n) { showMemo(n); };
  area_.EnableChanged = [this] {
    // Blocks the box's signals while it is set from the model, so no listener takes the update for
    // a change by the user.
    const QSignalBlocker b(cbEnableDataBreakpoints);
    cbEnableDataBreakpoints->setChecked(model_.cbEnableDataBreakpoints);
  };
  refreshReport();
}

void DataBreakpointsWidget::showMemo(int n) {
  if (n < 1 || n > 14) return;
  loading_ = true;
  // The model's text may have CR LF line ends, which become plain LF for the edit: "a\r\nb" is
  // shown as two lines.
  mDBP[static_cast<std::size_t>(n)]->setPlainText(
      QString::fromStdString(model_.mDBPn(n).text()).replace("\r\n", "\n"));
  loading_ = false;
}

void DataBreakpointsWidget::refreshReport() {
  mDataBP_Report->setPlainText(
      QString::fromStdString(model_.mDataBP_Report.text()).replace("\r\n", "\n"));
}

}  // namespace tarn
