/*
 * Keeps the log view, the count labels and the status panels in step with the window model. The
 * log is pushed: Reports listens to the memo, collects added lines in pending_ and appends them
 * together. Labels and panels are polled by a timer, and the Show methods write the model and then
 * refresh at once. Code that reads or moves the caret flushes pending_ first, so that view lines
 * match memo lines.
 */
#include "ide/Reports.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include "window/WindowModel.h"

namespace tarn {

namespace {
// Clicks and double-clicks on the log jump to the line they fall on; the
// caret is placed by the control first.
class ClickFilter : public QObject {
 public:
  ClickFilter(Reports& R, QObject* Parent) : QObject(Parent), r_(R) {}
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::MouseButtonRelease || E->type() == QEvent::MouseButtonDblClick)
      r_.mDebugMemoClick();
    // The base filter returns false, so the event still reaches the log and selecting with the
    // mouse keeps working.
    return QObject::eventFilter(O, E);
  }

 private:
  Reports& r_;
};

// The size is passed explicitly, so a zero byte inside the text does not cut it short.
QString q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

Reports::Reports(WindowModel& Model_, QWidget* Parent, QStatusBar* StatusBar)
    : Model(Model_), mDebugMemo(new QPlainTextEdit(Parent)), StatusBar1(StatusBar) {
  mDebugMemo->setObjectName("mDebugMemo");
  mDebugMemo->setReadOnly(true);
  mDebugMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  mDebugMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Mouse events of a scrolling text control arrive at its viewport, so the filter has to sit
  // there. The log is the filter's parent and deletes it.
  mDebugMemo->viewport()->installEventFilter(new ClickFilter(*this, mDebugMemo));

  CountsPanel = new QWidget(Parent);
  auto* row = new QHBoxLayout(CountsPanel);
  row->setContentsMargins(4, 0, 4, 0);
  auto addCount = [&](const char* caption, const char* name) {
    row->addWidget(new QLabel(QString::fromLatin1(caption), CountsPanel));
    auto* l = new QLabel(CountsPanel);
    l->setObjectName(name);
    l->setMinimumWidth(40);
    row->addWidget(l);
    return l;
  };
  L_Errors = addCount("Errors:", "L_Errors");
  L_Undef = addCount("Undefined:", "L_Undef");
  L_Redef = addCount("Redefined:", "L_Redef");
  row->addStretch(1);

  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setMinimumWidth(i == 2 ? 300 : 120);
    // The third panel, which holds the location text, takes the spare width through its stretch of
    // 1.
    StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
  }

  Model.mDebugMemo.setListener(this);
  // Brings in the lines the memo held before this listener was set.
  changed(Model.mDebugMemo);
  refresh();
  // Anything in the window may write the labels and panels into the model;
  // they show within a tenth of a second, and at once where a report asks.
  auto* timer = new QTimer(mDebugMemo);
  QObject::connect(timer, &QTimer::timeout, mDebugMemo, [this] { refresh(); });
  timer->start(100);
}

Reports::~Reports() {
  // Detaches only itself: a listener set later by someone else stays in place.
  if (Model.mDebugMemo.listener() == this) Model.mDebugMemo.setListener(nullptr);
}

void Reports::refresh() {
  auto set = [](QLabel* l, const std::string& s) {
    const QString t = q(s);
    // The comparison spares the label an update on the timer ticks where nothing changed.
    if (l->text() != t) l->setText(t);
  };
  set(L_Errors, Model.L_Errors);
  set(L_Undef, Model.L_Undef);
  set(L_Redef, Model.L_Redef);
  for (int i = 0; i < 3; ++i) set(StatusPanels[i], Model.StatusBar1[static_cast<std::size_t>(i)]);
}

// The texts go through the model because refresh() copies from there; text set on a label directly
// would be overwritten at the next tick.
void Reports::ShowAssemblyCounts(const std::string& Errors, const std::string& Undefined,
                                 const std::string& Redefined) {
  Model.L_Errors = Errors;
  Model.L_Undef = Undefined;
  Model.L_Redef = Redefined;
  refresh();
}

void Reports::ShowAssemblyStatus(const std::string& Text) {
  Model.StatusBar1[1] = Text;
  refresh();
}

void Reports::ShowLocationStatus(const std::string& Text) {
  Model.StatusBar1[2] = Text;
  refresh();
}

// Flushing from a const method is why pending_ is mutable. The block number equals the memo index
// as long as no log line contains a line break.
void Reports::caretPos(int& Line, int& Column) const {
  flushLog();
  const QTextCursor c = mDebugMemo->textCursor();
  Line = c.blockNumber();
  Column = c.positionInBlock();
}

void Reports::setCaretPos(int Line, int Column) {
  flushLog();
  QTextBlock b = mDebugMemo->document()->findBlockByNumber(Line);
  // A line past the end leaves the caret where it is.
  if (!b.isValid()) return;
  QTextCursor c(b);
  // A block's length counts its closing separator, so the last caret position is length - 1: for
  // "abc" the length is 4 and column 10 becomes 3.
  c.setPosition(b.position() + std::min(Column, std::max(0, b.length() - 1)));
  mDebugMemo->setTextCursor(c);
  mDebugMemo->ensureCursorVisible();
}

std::string Reports::GetMemoCaretText() const {
  int line = 0, column = 0;
  caretPos(line, column);
  return std::to_string(line + 1) + ":" + std::to_string(column + 1);
}

void Reports::mDebugMemoClick() {
  int line = 0, column = 0;
  caretPos(line, column);
  // An empty log still has a block 0 in the view, so a click there must be stopped by the count.
  if (line < 0 || static_cast<std::size_t>(line) >= Model.mDebugMemo.count()) return;
  if (OnLineClicked) OnLineClicked(Model.mDebugMemo.line(static_cast<std::size_t>(line)), column);
}

void Reports::lineAdded(const Memo& memo, const std::string& line) {
  (void)memo;
  // The first line since the last flush asks for one at the next pump.
  if (pending_.isEmpty()) QTimer::singleShot(0, mDebugMemo, [this] { flushLog(); });
  // The zero timer fires from the event loop, after this line has been stored, so the flush
  // includes it.
  pending_ << q(line);
}

void Reports::flushLog() const {
  // Needed when an earlier call already flushed before the timer fired; appending an empty string
  // would add a blank line.
  if (pending_.isEmpty()) return;
  mDebugMemo->appendPlainText(pending_.join('\n'));
  pending_.clear();
}

void Reports::cleared(const Memo& memo) {
  (void)memo;
  // Lines still waiting would otherwise appear in the log after it was emptied.
  pending_.clear();
  mDebugMemo->clear();
}

void Reports::changed(const Memo& memo) {
  // The view is rebuilt from the whole memo, so waiting lines would show up a second time.
  pending_.clear();
  QStringList lines;
  for (const std::string& l : memo.lines()) lines << q(l);
  mDebugMemo->setPlainText(lines.join('\n'));
}

}  // namespace tarn
