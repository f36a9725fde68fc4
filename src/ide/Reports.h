#pragma once
// The report log under the source tabs, the assembly count labels and the
// status bar: the views of what the report procedures write into the window
// model. The log follows its memo: lines added between two event pumps go
// into the view in one append (an assembly that warns on every line writes
// hundreds of thousands); the labels and the status panels are refreshed
// from the model when the window pumps its events.
#include <functional>
#include <string>

#include <QStringList>

#include "window/Memo.h"

class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace tarn {

struct WindowModel;

class Reports : public MemoListener {
 public:
  Reports(WindowModel& Model, QWidget* Parent, QStatusBar* StatusBar);
  ~Reports() override;
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  WindowModel& Model;
  QPlainTextEdit* mDebugMemo;
  QWidget* CountsPanel;  // the three count labels side by side
  QLabel *L_Errors, *L_Undef, *L_Redef;
  QStatusBar* StatusBar1;
  QLabel* StatusPanels[3];

  // A click on a log line: its text and the 0-based column clicked.
  std::function<void(const std::string& Line, int Column)> OnLineClicked;

  // The labels and status panels from the model.
  void refresh();
  void ShowAssemblyCounts(const std::string& Errors, const std::string& Undefined,
                          const std::string& Redefined);
  void ShowAssemblyStatus(const std::string& Text);
  void ShowLocationStatus(const std::string& Text);
  // The log's caret as "line:column", both from 1.
  std::string GetMemoCaretText() const;
  // The log's caret line and column, both from 0.
  void caretPos(int& Line, int& Column) const;
  void setCaretPos(int Line, int Column);
  // The click handler of the log: the line and column under the caret.
  void mDebugMemoClick();

  void lineAdded(const Memo& memo, const std::string& line) override;
  void cleared(const Memo& memo) override;
  void changed(const Memo& memo) override;
  // The lines added since the last pump, into the view now.
  void flushLog() const;

 private:
  mutable QStringList pending_;
};

}  // namespace tarn
