// The report log's view: lines added between two event pumps arrive in one
// append, in order, and a clear or a replaced text drops what was waiting.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QWidget>

#include "ide/Reports.h"
#include "ide/TestApp.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

TEST(ReportsLogTest, LinesWaitForThePumpAndClearsDropThem) {
  EnsureTestApp();
  WindowModel model;
  QWidget parent;
  QStatusBar bar;
  Reports reports(model, &parent, &bar);

  for (int i = 0; i < 5000; ++i) model.mDebugMemo.add("line " + std::to_string(i));
  QApplication::processEvents();
  const QStringList shown = reports.mDebugMemo->toPlainText().split('\n');
  ASSERT_EQ(shown.size(), 5000);
  EXPECT_EQ(shown.front(), "line 0");
  EXPECT_EQ(shown.back(), "line 4999");

  // Waiting lines then a clear: nothing of them reaches the view.
  model.mDebugMemo.add("stale");
  model.mDebugMemo.clear();
  model.mDebugMemo.add("fresh");
  QApplication::processEvents();
  EXPECT_EQ(reports.mDebugMemo->toPlainText(), "fresh");

  // The caret is read from the view with every line in it.
  model.mDebugMemo.add("second");
  int line = -1, column = -1;
  reports.caretPos(line, column);
  EXPECT_EQ(reports.mDebugMemo->toPlainText(), "fresh\nsecond");

  model.mDebugMemo.add("waiting");
  model.mDebugMemo.setText("a\nb");
  QApplication::processEvents();
  EXPECT_EQ(reports.mDebugMemo->toPlainText(), "a\nb");
}

}  // namespace
}  // namespace tarn
