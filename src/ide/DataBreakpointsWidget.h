#pragma once
// The "Breakpoint Code" page: the fourteen program memos in their tabs, the
// enable box and the compiler's listing. Editing a memo recompiles it.
#include <QWidget>
#include <array>

class QCheckBox;
class QPlainTextEdit;
class QTabWidget;

namespace tarn {

class DataBreakpointArea;
struct WindowModel;

class DataBreakpointsWidget : public QWidget {
 public:
  DataBreakpointsWidget(DataBreakpointArea& Area, WindowModel& Model, QWidget* Parent = nullptr);

  // Memo n shows the model's text again.
  void showMemo(int n);
  void refreshReport();

  QTabWidget* pcDataBPs;
  std::array<QPlainTextEdit*, 15> mDBP{};  // 1..14
  QCheckBox* cbEnableDataBreakpoints;
  QPlainTextEdit* mDataBP_Report;

 private:
  DataBreakpointArea& area_;
  WindowModel& model_;
  bool loading_ = false;
};

}  // namespace tarn
