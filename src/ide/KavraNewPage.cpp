/*
 * Builds the page around one disassembler tool object that holds the grids, options and positions,
 * and keeps the widgets in step with it. Input travels from a widget through a handler to the
 * tool, after which showTool, or the lighter showCells, writes the tool's state back into the
 * views. While syncing_ is set, handlers that also react to changes made by code do not pass them
 * back to the tool. Models must exist before the views, and the views before the wiring and event
 * filters; on destruction the views go before the tool. The copy into a source tab needs just the
 * host and prompt interfaces.
 */
#include "ide/KavraNewPage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "disasm/KavraNewDialogs.h"
#include "ide/KavraNewDialogs.h"
#include "ide/KavraNewModels.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

// The size is passed along, so a zero byte inside the string does not end the text early.
QString qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The byte array is named so that its data lives until the copy is made; the length counts UTF-8
// bytes, not characters.
std::string str(const QString& s) {
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The main grid's cell editors: every change of the text goes to the tool
// at once (which updates, except for the two label columns), and the keys
// typed into an editor reach the grid's key handling before the editor's.
class MainGridDelegate : public QStyledItemDelegate {
 public:
  // The page is the delegate's parent and so owns it, which also keeps page_ valid for as long as
  // editors can exist.
  MainGridDelegate(KavraNewPage& Page, std::function<void(int, int, const std::string&)> Changed)
      : QStyledItemDelegate(&Page), page_(Page), changed_(std::move(Changed)) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // The tool counts grid rows from 1 and the model from 0, so model row 0 is tool row 1;
      // columns agree. Both are fixed here because an editor serves one cell.
      const int column = Index.column(), row = Index.row() + 1;
      // textEdited reports typing alone, so filling the editor with the cell's present text does
      // not come back as a change. With the editor as context, the link ends when the editor is
      // deleted.
      QObject::connect(e, &QLineEdit::textEdited, e,
                       [this, column, row](const QString& t) { changed_(column, row, str(t)); });
    }
    return w;
  }

 protected:
  bool eventFilter(QObject* Editor, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(Event);
      // Returning true swallows the key. Keys the page does not consume go on to the base filter,
      // which handles the usual commit, cancel and tab keys.
      if (page_.mainGridKey(k->key(), k->modifiers(), k->text())) return true;
    }
    return QStyledItemDelegate::eventFilter(Editor, Event);
  }

 private:
  KavraNewPage& page_;
  std::function<void(int, int, const std::string&)> changed_;
};

// Where Courier New is not installed, the hint and the fixed pitch flag steer Qt to another
// monospaced font, which keeps the columns aligned.
QFont fixedFont() {
  QFont f("Courier New");
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  return f;
}

}  // namespace

// Every return of false comes before ReplaceSource, so a refusal, a failed save or a missing tab
// leaves the tab's text in place. The index found first is used for all later calls on the host.
bool KavraNewCopyToTarn(KavraNew& Tool, KavraNewPageHost& Host, KavraNewPrompt& Prompt) {
  const std::string name = kKavraNewSourceName;
  const int index = Host.FindOrAddSource(name);
  if (index < 0) {
    Prompt.ShowMessage("The source tab " + name + " could not be opened.");
    return false;
  }
  if (Host.SourceChanged(index)) {
    switch (Prompt.AskSave(name + " has unsaved changes. Save them before the new disassembly "
                                  "replaces its text?")) {
      case KavraNewPrompt::Answer::Yes:
        // A failed save must stop here, or the replacement below would destroy the changes the
        // user asked to keep.
        if (!Host.SaveSource(index)) return false;
        break;
      case KavraNewPrompt::Answer::No:
        // No to saving is not yet consent to lose the text, so it takes a second, explicit answer.
        if (!Prompt.Confirm("Replace the unsaved text of " + name +
                            " with the new disassembly? The changes will be lost."))
          return false;
        break;
      case KavraNewPrompt::Answer::Cancel:
        return false;
    }
  }
  Host.ReplaceSource(index, Tool.KavraNewSourceLines());
  return true;
}

// Memory, Settings, Host and Prompt must outlive the page, since Host, Prompt and Settings are
// kept as references and the tool is built on Memory. The start-up file name is copied, so later
// changes of that setting have no effect here.
KavraNewPage::KavraNewPage(const MemoryImage& Memory, const WindowModel& Settings,
                           KavraNewPageHost& Host, KavraNewPrompt& Prompt, QWidget* Parent)
    : QWidget(Parent),
      tool_(std::make_unique<KavraNew>(Memory)),
      host_(Host),
      prompt_(Prompt),
      settings_(Settings),
      initialFile_(Settings.InitialKavraNewFile) {
  // ---- The group of buttons, edits and options ----------------------------
  gbKavraNew = new QGroupBox(
      "KAVRA Z80 Disassembler - New interface - experimental and not yet fully "
      "functional");
  btnKavraNewClearType = new QPushButton("Clear Type");
  KavraNewUpdateAutoLabels = new QPushButton("Update Auto Labels");
  btnKavraNewLoad = new QPushButton("Load/Reset");
  btnKavraNewCopyToTarn = new QPushButton("Copy To Tarn");
  btnKavraNewClearReturnAddrs = new QPushButton("Clear ReturnAddrs");
  eKavraNewStart = new QLineEdit(qs(tool_->options.eKavraNewStart));
  eKavraNewLength = new QLineEdit(qs(tool_->options.eKavraNewLength));
  for (QLineEdit* e : {eKavraNewStart, eKavraNewLength}) e->setMaximumWidth(80);
  cbKavraNewCollapse = new QCheckBox("Collapse multi-byte instructions");
  cbKavraNewDefaultToHex = new QCheckBox("Default to hex numbers");
  cbKavraNewCommentAddr = new QCheckBox("CommentAddr");
  auto* top = new QGridLayout(gbKavraNew);
  int col = 0;
  for (QPushButton* b : {btnKavraNewClearType, KavraNewUpdateAutoLabels, btnKavraNewLoad,
                         btnKavraNewCopyToTarn, btnKavraNewClearReturnAddrs})
    top->addWidget(b, 0, col++);
  top->addWidget(new QLabel("Start:"), 1, 0, Qt::AlignRight);
  top->addWidget(eKavraNewStart, 1, 1);
  top->addWidget(new QLabel("Length:"), 1, 2, Qt::AlignRight);
  top->addWidget(eKavraNewLength, 1, 3);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {cbKavraNewCollapse, cbKavraNewDefaultToHex, cbKavraNewCommentAddr})
    checks->addWidget(c);
  checks->addStretch();
  top->addLayout(checks, 2, 0, 1, 6);
  // The buttons fill columns 0 to 4; the empty column 5 takes the spare width, so they stay
  // together at the left.
  top->setColumnStretch(5, 1);

  // ---- The grids ----------------------------------------------------------
  KavraNew& k = *tool_;
  mainModel_ = new KavraNewMainModel(k, this);
  returnModel_ = new KavraNewGridModel(
      k.jvSG_ReturnAddrs, [](int) { return false; }, {64, 113}, this);
  ixModel_ = new KavraNewGridModel(k.sgOffsetsIX, &KavraNew::sgOffsetsSelectCell, {}, this);
  iyModel_ = new KavraNewGridModel(k.sgOffsetsIY, &KavraNew::sgOffsetsSelectCell, {}, this);
  patternModel_ = new KavraNewGridModel(
      k.sgPatterns, [](int c) { return c == 1; }, {64, 200}, this);
  // Typing in an offset or pattern grid marks the tool changed.
  for (auto [m, g] : {std::pair{ixModel_, &k.sgOffsetsIX}, std::pair{iyModel_, &k.sgOffsetsIY},
                      std::pair{patternModel_, &k.sgPatterns}})
    m->onEdit = [this, g](int c, int r, const std::string& s) {
      // The pointer g leads into the tool's own grid, so the write lands there directly; it stays
      // valid because tool_ is never replaced.
      tool_->bKavraNewModified = true;
      g->cell(c, r) = s;
    };

  jvSG_Kavra = makeGrid(mainModel_);
  jvSG_Kavra->setFont(fixedFont());
  // The bar is hidden but still works: its value is the top row, and its valueChanged signal
  // carries wheel and keyboard scrolling to the tool. The address bar beside the grid is what the
  // user sees.
  jvSG_Kavra->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The header raises small section sizes to its minimum, so without this the collapsed rows could
  // come out taller than the tool asks.
  jvSG_Kavra->verticalHeader()->setMinimumSectionSize(1);
  jvSG_Kavra->verticalHeader()->setDefaultSectionSize(KavraNew::kNormalRowHeight);
  jvSG_Kavra->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // AnyKeyPressed opens an editor for a typed character, but just for keys that eventFilter has
  // let through to the view.
  jvSG_Kavra->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::EditKeyPressed);
  jvSG_Kavra->setItemDelegate(
      new MainGridDelegate(*this, [this](int c, int r, const std::string& s) {
        // After each typed character the cells alone are refreshed. showTool could also scroll the
        // grid or move the current cell while the user is still typing.
        tool_->jvSG_KavraSetEditText(c, r, s);
        showCells();
      }));
  jvSG_Kavra->setContextMenuPolicy(Qt::CustomContextMenu);
  // Indexed by tool row, so entry 0 is unused. It starts at the height makeGrid gives every row
  // and afterwards records what the header was last told, which lets showRowHeights skip unchanged
  // rows.
  shownHeights_.assign(KavraNew::kMainRows, KavraNew::kNormalRowHeight);
  sbKavraNewAddr = new QScrollBar(Qt::Vertical);
  // The bar spans the 16-bit address space, and a page step moves 256 bytes.
  sbKavraNewAddr->setRange(0, 65535);
  sbKavraNewAddr->setPageStep(256);
  jvSG_ReturnAddrs = makeGrid(returnModel_);
  // A press in this grid is a command to the tool, not a choice of cell, so no selection is shown.
  jvSG_ReturnAddrs->setSelectionMode(QAbstractItemView::NoSelection);
  jvSG_ReturnAddrs->setFocusPolicy(Qt::ClickFocus);
  // The two columns plus 24 pixels make 201; further width goes to the main grid, which has the
  // stretch factor.
  jvSG_ReturnAddrs->setMaximumWidth(64 + 113 + 24);
  sgOffsetsIX = makeGrid(ixModel_);
  sgOffsetsIY = makeGrid(iyModel_);
  sgPatterns = makeGrid(patternModel_);
  mKavraNewHints = new QPlainTextEdit(KavraNewHintsText());
  mKavraNewHints->setReadOnly(true);
  mKavraNewHints->setFont(fixedFont());
  mKavraNewHints->setLineWrapMode(QPlainTextEdit::NoWrap);

  pcKavraNew = new QTabWidget;
  auto* mainPage = new QWidget;
  auto* mainRow = new QHBoxLayout(mainPage);
  mainRow->setContentsMargins(0, 0, 0, 0);
  mainRow->setSpacing(0);
  mainRow->addWidget(jvSG_Kavra, 1);
  mainRow->addWidget(sbKavraNewAddr);
  mainRow->addSpacing(6);
  mainRow->addWidget(jvSG_ReturnAddrs);
  pcKavraNew->addTab(mainPage, "Main");
  pcKavraNew->addTab(sgOffsetsIX, "Offsets_IX");
  pcKavraNew->addTab(sgOffsetsIY, "Offsets_IY");
  auto* patternsPage = new QWidget;
  auto* patterns = new QVBoxLayout(patternsPage);
  patterns->addWidget(sgPatterns, 1);
  patterns->addWidget(
      new QLabel("Patterns may use the letters A, B, W, L, S and I; W and L are doubled "
                 "automatically to cover two bytes."));
  patterns->addWidget(
      new QLabel("A number before a letter repeats it (5S gives SSSSS); blanks are ignored."));
  pcKavraNew->addTab(patternsPage, "Patterns");
  pcKavraNew->addTab(mKavraNewHints, "Hints");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbKavraNew);
  layout->addWidget(pcKavraNew, 1);

  // ---- Popup menu and dialogs ---------------------------------------------
  pmKavraNew = new QMenu(this);
  mnuKavraNewGoto = pmKavraNew->addAction("Goto (Addr)");
  pmKavraNew->addSeparator();
  mnuKavraNewOverwriteTYPE = pmKavraNew->addAction("Overwrite TYPE Block");
  overwriteDialog = new TFormKavraNewOverwrite(k, this);
  gotoDialog = new TFormKavraNewGoto(k, this);
  helpForm = new TKavraNewHelpForm(this);
  // The dialogs are given the tool itself, so the page learns of their changes through these
  // callbacks and then shows the tool again.
  overwriteDialog->onWritten = [this] { showTool(); };
  gotoDialog->onMoved = [this] { showTool(); };

  // ---- Wiring ---------------------------------------------------------------
  connect(btnKavraNewClearType, &QPushButton::clicked, this, [this] {
    tool_->KavraNewInit();
    pcKavraNew->setCurrentIndex(0);
    showTool();
  });
  connect(KavraNewUpdateAutoLabels, &QPushButton::clicked, this, [this] {
    tool_->KavraNewUpdateAutoLabelsClick();
    showTool();
  });
  connect(btnKavraNewLoad, &QPushButton::clicked, this, [this] {
    tool_->btnKavraNewLoadClick();
    showTool();
  });
  connect(btnKavraNewCopyToTarn, &QPushButton::clicked, this, [this] { copyToTarn(); });
  connect(btnKavraNewClearReturnAddrs, &QPushButton::clicked, this, [this] {
    tool_->btnKavraNewClearReturnAddrsClick();
    showTool();
  });
  // Either edit hands over both texts, so the tool gets a matching pair. The setText calls in
  // showTool do not emit textEdited, so no guard is needed.
  for (QLineEdit* e : {eKavraNewStart, eKavraNewLength})
    connect(e, &QLineEdit::textEdited, this, [this] {
      tool_->options.eKavraNewStart = str(eKavraNewStart->text());
      tool_->options.eKavraNewLength = str(eKavraNewLength->text());
      tool_->eKavraNewStartChange();
      showTool();
    });
  // clicked comes from the user and not from setChecked, so showTool can set the three boxes
  // without triggering these handlers.
  connect(cbKavraNewCollapse, &QCheckBox::clicked, this, [this](bool on) {
    tool_->cbKavraNewCollapseClick(on);
    showTool();
  });
  connect(cbKavraNewDefaultToHex, &QCheckBox::clicked, this, [this](bool on) {
    tool_->cbKavraNewDefaultToHexClick(on);
    showTool();
  });
  connect(cbKavraNewCommentAddr, &QCheckBox::clicked, this, [this](bool on) {
    tool_->cbKavraNewCommentAddrClick(on);
    showTool();
  });
  connect(sbKavraNewAddr, &QScrollBar::valueChanged, this, [this](int v) {
    // valueChanged also fires when showTool sets the bar; without this test the tool would be told
    // to move again in the middle of being shown.
    if (syncing_) return;
    tool_->sbKavraNewAddrChange(v);
    showTool();
  });
  connect(jvSG_Kavra->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    // Scrolling goes item by item, so the value is the model row at the top, and the tool's row is
    // one more. Row heights are refreshed even while syncing, because rows newly in view may still
    // lack theirs.
    if (!syncing_) tool_->jvSG_Kavra.TopRow = v + 1;
    showRowHeights();
  });
  // The selection model is created by setModel, so this link must be made after makeGrid and would
  // be lost if the view were given another model.
  connect(jvSG_Kavra->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) {
            // An invalid index means that there is no current cell; the tool then keeps its last
            // position.
            if (syncing_ || !cur.isValid()) return;
            tool_->CurrentRow = cur.row() + 1;
            tool_->CurrentColumn = cur.column();
          });
  connect(jvSG_Kavra, &QTableView::doubleClicked, this, [this] {
    tool_->KavraNewUpdate();
    showCells();
  });
  // The point arrives in viewport coordinates, so the viewport and not the view must translate it
  // to the screen.
  connect(jvSG_Kavra, &QTableView::customContextMenuRequested, this,
          [this](QPoint p) { pmKavraNew->popup(jvSG_Kavra->viewport()->mapToGlobal(p)); });
  connect(jvSG_ReturnAddrs, &QTableView::pressed, this, [this](const QModelIndex& i) {
    tool_->jvSG_ReturnAddrsMouseDown(i.row() + 1);
    showTool();
  });
  connect(mnuKavraNewGoto, &QAction::triggered, this, [this] { mnuKavraNewGotoClick(); });
  connect(mnuKavraNewOverwriteTYPE, &QAction::triggered, this,
          [this] { mnuKavraNewOverwriteTYPEClick(); });
  for (QTableView* v : {sgOffsetsIX, sgOffsetsIY, sgPatterns}) v->installEventFilter(this);
  // Keys, Show and Resize are watched on the view, while mouse events are delivered to its
  // viewport, so both objects need the filter.
  jvSG_Kavra->installEventFilter(this);
  // The viewports are kept: the filter sees events while the views are
  // half destroyed, when asking a view for its viewport is no longer valid.
  mainViewport_ = jvSG_Kavra->viewport();
  ixViewport_ = sgOffsetsIX->viewport();
  mainViewport_->installEventFilter(this);
  // Moves over the IX offsets share the main grid's press position.
  ixViewport_->setMouseTracking(true);
  ixViewport_->installEventFilter(this);
  showTool();
}

KavraNewPage::~KavraNewPage() {
  // This must come first: the widgets deleted below still send events to the filter, which would
  // otherwise reach for views already gone.
  closing_ = true;
  // The views and dialogs read the tool's grids until they go: they go
  // before the tool does.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // The models go after the views that read them. tool_ is a member, so it is destroyed only once
  // this body has finished.
  qDeleteAll(findChildren<KavraNewGridModel*>(Qt::FindDirectChildrenOnly));
}

// The view has no parent yet; the layout or tab it is put into takes ownership. The model must
// already know its columns, since the widths are read here once.
QTableView* KavraNewPage::makeGrid(KavraNewGridModel* Model) {
  auto* v = new QTableView;
  v->setModel(Model);
  v->verticalHeader()->hide();
  // Scrolling per item makes the scroll bar's value a row number. scrollTo and the TopRow handler
  // both depend on that.
  v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  v->verticalHeader()->setDefaultSectionSize(KavraNew::kNormalRowHeight);
  // Fixed stops the user from dragging rows, while resizeSection still works from code.
  v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  for (int c = 0; c < Model->columnCount(); ++c) v->setColumnWidth(c, Model->columnWidth(c));
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectItems);
  v->setWordWrap(false);
  return v;
}

// ---- Showing the tool ---------------------------------------------------------

void KavraNewPage::showRowHeights() {
  // A row's height costs the header a walk over all rows, so only the rows
  // that can be on screen from the top row (and those at the end, which
  // decide the scroll range) take their heights; the others take theirs
  // when they scroll into view.
  QHeaderView* h = jvSG_Kavra->verticalHeader();
  const std::vector<uint8_t>& want = tool_->RowHeights;
  // Dividing by the collapsed height gives the largest number of rows that could fit; the extra 2
  // covers the rounding and a partly shown row. With a height of 3, a 300 pixel viewport would
  // give 102.
  const int span = jvSG_Kavra->viewport()->height() / KavraNew::kCollapsedRowHeight + 2;
  const int top = jvSG_Kavra->verticalScrollBar()->value() + 1;
  auto apply = [&](int from, int to) {
    // Both ends are clamped to tool rows 1 to kMainRows - 1, so a range running past the end, or
    // starting below 1 in a tall window, stays inside the vectors.
    for (int r = std::max(1, from); r <= std::min(to, KavraNew::kMainRows - 1); ++r) {
      const auto i = static_cast<std::size_t>(r);
      if (want[i] == shownHeights_[i]) continue;
      // Tool row r is header section r - 1. The stored height is updated with it, or the row would
      // be resized again on every call.
      h->resizeSection(r - 1, want[i]);
      shownHeights_[i] = want[i];
    }
  };
  apply(top, top + span);
  apply(KavraNew::kMainRows - span, KavraNew::kMainRows - 1);
}

void KavraNewPage::showCells() {
  // The cast gives the list a single element type, as the main model has a class of its own.
  // Heights follow the refresh.
  for (KavraNewGridModel* m : {static_cast<KavraNewGridModel*>(mainModel_), returnModel_, ixModel_,
                               iyModel_, patternModel_})
    m->refresh();
  showRowHeights();
}

void KavraNewPage::scrollTo(QTableView* View, int TopGridRow) {
  QAbstractItemModel* m = View->model();
  // Tool row 1 becomes value 0, and a top row of 0 also ends at 0. For an empty model the upper
  // bound would be -1, so it is raised to 0: std::clamp needs its bounds in order.
  const int row = std::clamp(TopGridRow - 1, 0, std::max(0, m->rowCount() - 1));
  View->verticalScrollBar()->setValue(row);
}

void KavraNewPage::showTool() {
  // From here to the reset below, the scroll and current-cell handlers leave the tool alone, so
  // setting one control cannot overwrite state that has yet to be shown.
  syncing_ = true;
  // Heights come before the scrolling because they decide how far the grid can scroll.
  showCells();
  KavraNew& k = *tool_;
  scrollTo(jvSG_Kavra, k.jvSG_Kavra.TopRow);
  scrollTo(sgOffsetsIX, k.sgOffsetsIX.TopRow);
  scrollTo(sgOffsetsIY, k.sgOffsetsIY.TopRow);
  scrollTo(sgPatterns, k.sgPatterns.TopRow);
  // A row or column outside the model gives an invalid index, and the view then keeps its present
  // cell.
  const QModelIndex cur = mainModel_->index(k.CurrentRow - 1, k.CurrentColumn);
  if (cur.isValid() && jvSG_Kavra->currentIndex() != cur) {
    // The current cell may lie outside the rows shown: placing it must not
    // scroll the grid (now or when the grid is first shown).
    jvSG_Kavra->setAutoScroll(false);
    jvSG_Kavra->selectionModel()->setCurrentIndex(cur, QItemSelectionModel::ClearAndSelect);
    jvSG_Kavra->setAutoScroll(true);
  }
  sbKavraNewAddr->setValue(k.sbKavraNewAddr);
  // setText puts the cursor at the end. As every typed character leads back here, writing equal
  // text would throw the cursor out of the middle of a number being edited.
  if (str(eKavraNewStart->text()) != k.options.eKavraNewStart)
    eKavraNewStart->setText(qs(k.options.eKavraNewStart));
  if (str(eKavraNewLength->text()) != k.options.eKavraNewLength)
    eKavraNewLength->setText(qs(k.options.eKavraNewLength));
  cbKavraNewCollapse->setChecked(k.options.cbKavraNewCollapse);
  cbKavraNewDefaultToHex->setChecked(k.options.cbKavraNewDefaultToHex);
  cbKavraNewCommentAddr->setChecked(k.options.cbKavraNewCommentAddr);
  syncing_ = false;
}

void KavraNewPage::refresh() {
  showTool();
}

// ---- Entry, output, help -------------------------------------------------------

void KavraNewPage::enter() {
  // The first entry initialises the tool, which shows the "Main" page.
  if (!entered_) pcKavraNew->setCurrentIndex(0);
  // Set before the tool is entered, so a first entry that fails still counts and later entries
  // keep the tab the user chose.
  entered_ = true;
  try {
    // A failure is reported, not passed on, and the page then shows whatever state the tool has
    // reached.
    tool_->tsKavraNewEnter(initialFile_);
  } catch (const std::exception& e) {
    prompt_.ShowMessage(e.what());
  }
  showTool();
}

void KavraNewPage::copyToTarn() {
  // The column widths are the window's current ones.
  KavraNewOptions& o = tool_->options;
  o.TidyLabelWidth = static_cast<int>(settings_.jceTTR_Label);
  o.TidyCommentColumn = static_cast<int>(settings_.jceTTR_Label + settings_.jceTTR_Instruction);
  o.jceKvn_DataExcess = settings_.jceKvn_DataExcess;
  o.cbKavraUseCommaInConditionals = settings_.cbKavraUseCommaInConditionals;
  KavraNewCopyToTarn(*tool_, host_, prompt_);
}

void KavraNewPage::showHelp() {
  helpForm->show();
  helpForm->raise();
}

// ---- The main grid's keys, presses and popup menu ---------------------------------

bool KavraNewPage::mainGridKey(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text) {
  char ch = 0;
  // Control with a letter gives codes 1 to 26, such as 4 for Ctrl+D and 12 for Ctrl+L. This test
  // comes first because the event's text for such keys is not a printable character.
  if ((Modifiers & Qt::ControlModifier) && Key >= Qt::Key_A && Key <= Qt::Key_Z)
    ch = static_cast<char>(Key - Qt::Key_A + 1);
  else if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    ch = 13;
  else if (!Text.isEmpty() && Text[0].unicode() >= 32)
    ch = static_cast<char>(Text[0].unicode() & 0xFF);
  else
    return false;
  KavraNew::KeyAction action = KavraNew::KeyAction::None;
  const bool consumed = tool_->jvSG_KavraKeyPress(ch, action);
  // The tool cannot open windows, so it asks for the Goto dialog through the action.
  if (action == KavraNew::KeyAction::ShowGoto) mnuKavraNewGotoClick();
  // These codes are Ctrl+I, Ctrl+D, Ctrl+L and Enter (or Ctrl+M). Refreshing just the cells leaves
  // an open editor in place.
  if (ch == 9 || ch == 4 || ch == 12 || ch == 13) showCells();
  return consumed;
}

void KavraNewPage::mainGridPress(QPoint ViewportPos, Qt::KeyboardModifiers Modifiers) {
  // Stored before the validity test, so the popup menu knows the position even when the press hit
  // no cell.
  KavraNewMouseX = ViewportPos.x();
  KavraNewMouseY = ViewportPos.y();
  const QModelIndex i = jvSG_Kavra->indexAt(ViewportPos);
  if (!i.isValid()) return;
  // The top row and address are remembered to find out whether the press made the tool follow an
  // address.
  const int top = tool_->jvSG_Kavra.TopRow;
  const int32_t last = tool_->LastCurrentAddr;
  tool_->jvSG_KavraMouseDown(i.column(), i.row() + 1, Modifiers & Qt::ControlModifier);
  // Nothing moved, so this is an ordinary press, and the view goes on to select the cell itself.
  if (tool_->jvSG_Kavra.TopRow == top && tool_->LastCurrentAddr == last) return;
  showTool();
  jvSG_Kavra->setFocus();
}

void KavraNewPage::mnuKavraNewGotoClick() {
  gotoDialog->show();
  gotoDialog->raise();
}

void KavraNewPage::mnuKavraNewOverwriteTYPEClick() {
  const QModelIndex i = jvSG_Kavra->indexAt(QPoint(KavraNewMouseX, KavraNewMouseY));
  // With no cell at the stored position, the dialog starts from the top row shown.
  const int row = i.isValid() ? i.row() + 1 : tool_->jvSG_Kavra.TopRow;
  overwriteDialog->showForRow(row);
}

bool KavraNewPage::eventFilter(QObject* Watched, QEvent* Event) {
  if (closing_) return false;
  const QEvent::Type t = Event->type();
  if (Watched == mainViewport_ && t == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(Event);
    // Taken before the press is handled, as mainGridPress may change it.
    const int top = tool_->jvSG_Kavra.TopRow;
    mainGridPress(m->position().toPoint(), m->modifiers());
    // A press that followed an address has moved the grid: the view must
    // not put the current cell under the pointer afterwards.
    if (tool_->jvSG_Kavra.TopRow != top) return true;
  } else if (Watched == ixViewport_ && t == QEvent::MouseMove) {
    const QPoint p = static_cast<QMouseEvent*>(Event)->position().toPoint();
    KavraNewMouseX = p.x(), KavraNewMouseY = p.y();
  } else if (Watched == jvSG_Kavra && t == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (mainGridKey(k->key(), k->modifiers(), k->text())) return true;
  } else if (Watched == jvSG_Kavra && (t == QEvent::Show || t == QEvent::Resize)) {
    // The view learns its scroll range only once it has handled this.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Guarded because scrolling to the tool's top row, if the range is still short, would
          // report a smaller value and overwrite that row. The page is the context object, so the
          // queued call is dropped if the page is deleted first.
          syncing_ = true;
          scrollTo(jvSG_Kavra, tool_->jvSG_Kavra.TopRow);
          syncing_ = false;
          showRowHeights();
        },
        Qt::QueuedConnection);
  } else if (t == QEvent::KeyPress &&
             (Watched == sgOffsetsIX || Watched == sgOffsetsIY || Watched == sgPatterns)) {
    tool_->bKavraNewModified = true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace tarn
