/*
 * Lays two hex panels, a scroll bar beside each and a hidden memo in one row, and ties them to
 * panels_, which works on both panels' models. A panel gets its bytes from Source through its
 * model's DataProvider, and a moved bar reports to panels_ with its side's number. Source and
 * ShowALineInAnEditor are read when a callback runs, so they can be assigned after construction.
 */
#include "ide/CodeWindowPage.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "ide/QelConsole.h"
#include "window/WindowModel.h"

namespace tarn {

CodeWindowPage::CodeWindowPage(QWidget* Parent)
    : QWidget(Parent),
      qelhpCodeWinLHS(new QelHexPanel(this)),
      qelhpCodeWinRHS(new QelHexPanel(this)),
      sbCodeWindowLHS(new QScrollBar(Qt::Vertical, this)),
      sbCodeWindowRHS(new QScrollBar(Qt::Vertical, this)),
      TarnHexMemo(new QPlainTextEdit(this)),
      panels_(
          std::make_unique<CodeWindowPanels>(qelhpCodeWinLHS->model(), qelhpCodeWinRHS->model())) {
  setObjectName("CodeWindowPage");
  qelhpCodeWinLHS->setObjectName("qelhpCodeWinLHS");
  qelhpCodeWinRHS->setObjectName("qelhpCodeWinRHS");
  sbCodeWindowLHS->setObjectName("sbCodeWindowLHS");
  sbCodeWindowRHS->setObjectName("sbCodeWindowRHS");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The index into this table is the panel number given to panels_: 0 for the left side, 1 for the
  // right.
  const std::pair<QelHexPanel*, QScrollBar*> sides[] = {{qelhpCodeWinLHS, sbCodeWindowLHS},
                                                        {qelhpCodeWinRHS, sbCodeWindowRHS}};
  for (int i = 0; i < 2; ++i) {
    auto [panel, bar] = sides[i];
    panel->setFont(defaultCellFont(10));
    panel->model().DataProvider = [this](uint32_t Addr, uint32_t Length,
                                         QelHexPanelModel::Data* Out) {
      WindowMemoryDataProvider(Source, Addr, Length, Out);
    };
    panel->OnDblClick = [this, panel] {
      ShowHexPanelSourceLine(Source, panel->model(), ShowALineInAnEditor);
    };
    bar->setPageStep(16);
    bar->setSingleStep(1);
    // Until refresh() brings the machine's own size, the bar spans 64 KB in rows of 16 bytes:
    // 0x10000 / 16 is 4096.
    bar->setRange(0, 0x10000 / 16);
    connect(bar, &QScrollBar::valueChanged, this,
            [this, i](int position) { panels_->sbCodeWindowChange(i, position); });
    row->addWidget(panel, 1);
    row->addWidget(bar);
  }
  TarnHexMemo->setObjectName("TarnHexMemo");
  TarnHexMemo->setReadOnly(true);
  TarnHexMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  TarnHexMemo->setFont(defaultCellFont(10));
  TarnHexMemo->hide();
  row->addWidget(TarnHexMemo, 1);
}

void CodeWindowPage::cbShowCodeFlagsClick(bool ShowCodeFlags) {
  for (QWidget* w : std::initializer_list<QWidget*>{qelhpCodeWinLHS, qelhpCodeWinRHS,
                                                    sbCodeWindowLHS, sbCodeWindowRHS})
    w->setVisible(!ShowCodeFlags);
  TarnHexMemo->setVisible(ShowCodeFlags);
}

void CodeWindowPage::setCodeMemoLines(const std::vector<std::string>& Lines) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(Lines.size()));
  for (const std::string& l : Lines) lines.push_back(QString::fromStdString(l));
  const QString text = lines.join(QLatin1Char('\n'));
  // Setting the text would put the cursor and the scroll position back to the start, so unchanged
  // lines leave the memo as it is.
  if (TarnHexMemo->toPlainText() != text) TarnHexMemo->setPlainText(text);
}

CodeWindowPage::~CodeWindowPage() = default;

void CodeWindowPage::SetHexPanel(bool Right, int BytesPerLine, bool Address, bool Text) {
  QelHexPanelModel& m = (Right ? qelhpCodeWinRHS : qelhpCodeWinLHS)->model();
  // Zero and negative widths become 1 before the cast, which would otherwise turn -1 into
  // 4294967295.
  m.setDataBytesPerLine(static_cast<uint32_t>(BytesPerLine < 1 ? 1 : BytesPerLine));
  m.setbShowAddr(Address);
  m.setbShowText(Text);
}

void CodeWindowPage::setScrollMaxima(int Lhs, int Rhs) {
  // Qt pulls back a bar that stands past its new end, and that runs sbCodeWindowChange: at 4000
  // with a maximum of 100 it moves to 100.
  sbCodeWindowLHS->setMaximum(std::max(Lhs, 0));
  sbCodeWindowRHS->setMaximum(std::max(Rhs, 0));
}

void CodeWindowPage::setPanelFont(const QFont& F) {
  qelhpCodeWinLHS->setFont(F);
  qelhpCodeWinRHS->setFont(F);
}

void CodeWindowPage::UpdateMemoryWindowContents() {
  qelhpCodeWinLHS->update();
  qelhpCodeWinRHS->update();
}

void CodeWindowPage::refresh(const WindowModel& Model) {
  setScrollMaxima(Model.sbCodeWindowLHS_Max, Model.sbCodeWindowRHS_Max);
  UpdateMemoryWindowContents();
}

}  // namespace tarn
