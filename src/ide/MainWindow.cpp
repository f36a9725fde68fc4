/*
 * Builds the main window of the assembler and emulator and routes commands between its parts.
 * Construction runs in three dependent steps: the tabs are made, then filled with parts that are
 * joined by callbacks, then the menus are attached to what exists by then. The parts share the
 * source table, the window model and the emulation session's memory, so an assembly writes where
 * the machines run. AssBTNClick is the centre: its assembling_ flag stays set while window events
 * are still being handled, and commands that would replace the sources or close the window test
 * it. The last methods are services, many of them passed straight on to a part.
 */
#include "ide/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "editor/qt/QelEditor.h"
#include "ide/EmulationPages.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/EmulatorScreen.h"
#include "ide/FileCommands.h"
#include "ide/FileCommandsModel.h"
#include "ide/FindArea.h"
#include "ide/InfoWindows.h"
#include "ide/KavraNewPage.h"
#include "ide/KavraNewPageWindow.h"
#include "ide/KeyMapping.h"
#include "ide/LinkWindow.h"
#include "ide/LoaderCharsPages.h"
#include "ide/MemoryExportGroup.h"
#include "ide/MemoryWindows.h"
#include "ide/NotesPage.h"
#include "ide/PaletteTabs.h"
#include "ide/Reports.h"
#include "ide/RunControlWidget.h"
#include "ide/SaveArea.h"
#include "ide/ScreenToolsArea.h"
#include "ide/SourceTabs.h"
#include "ide/SourceTabsEditor.h"
#include "ide/StartupAreas.h"
#include "ide/TextExports.h"
#include "ide/TimersPage.h"
#include "ide/WindowFit.h"
#include "ide/WordLists.h"
#include "platform/Files.h"
#include "window/LocalWindow.h"

namespace tarn {

namespace {
// One row of the page table: name becomes the page widget's object name, caption its tab text, and
// visible tells whether the tab shows when the window is built.
struct PageInfo {
  const char* name;
  const char* caption;
  bool visible;
};
// Captions and design visibility of the main pages, in MainPage order.
constexpr PageInfo kPages[] = {
    {"tsSource", "Tarn (assembler)", true},
    {"tsTarnCode", "Tarn Code", true},
    {"tsTarnSyms", "Tarn Symbols", true},
    {"tsEmulation", "Emulator", true},
    {"tsEmulation2", "Emulator2", true},
    {"tsGraphics", "Graphics", false},
    {"tsKavra", "Kavra", false},
    {"tsKavraNew", "Kavra New", false},
    {"tsTorvex", "Torvex", true},
    {"tsBattle", "Battle", true},
    {"tsStimulation", "Stimulation", true},
    {"tsOptions", "Options", false},
    {"tsConfiguration", "Config", true},
    {"tsNotes", "Notes", true},
    {"tsUserDebug", "User Debug", false},
    {"tsInternalDebugging", "IntDeb", false},
    {"tsProfileData", "Profile Data", false},
    {"tsBitsAndPieces", "BitsAndPieces", false},
    {"tsFunnyStuff", "FunnyStuff", false},
    {"tsTarnSource", "Tarn v1.0 source", false},
};
// Rows are looked up by MainPage value, so a page added to the enum needs a row at the same
// position. Only the count is checked here; two swapped rows would still compile and give the
// pages each other's captions.
static_assert(std::size(kPages) == static_cast<std::size_t>(MainPage::Count));

// A double-click on a text view runs Action once the control has placed
// the caret.
class DoubleClickFilter : public QObject {
 public:
  // The parent owns the filter, so the code that creates it with new has nothing to delete.
  DoubleClickFilter(std::function<void()> Action, QObject* Parent)
      : QObject(Parent), action_(std::move(Action)) {}
  // The base filter returns false, so the double-click still travels on to the watched widget
  // after the action has run.
  bool eventFilter(QObject* O, QEvent* E) override {
    const bool handled = QObject::eventFilter(O, E);
    if (E->type() == QEvent::MouseButtonDblClick) action_();
    return handled;
  }

 private:
  std::function<void()> action_;
};

constexpr const char* kNoSave = "The monkey didn't teach me how to save this, sorry... ";

// A memo of the model shown in a plain text view that follows it.
class MemoView : public MemoListener {
 public:
  // Registers and then copies the text the memo already holds, so a view made late still starts
  // complete.
  MemoView(Memo& M, QPlainTextEdit* V) : memo_(M), view_(V) {
    memo_.setListener(this);
    changed(memo_);
  }
  // Unregisters only while this view is still the memo's listener; one that has taken over since
  // then keeps its place.
  ~MemoView() override {
    if (memo_.listener() == this) memo_.setListener(nullptr);
  }
  void lineAdded(const Memo&, const std::string& line) override {
    view_->appendPlainText(QString::fromStdString(line));
  }
  void cleared(const Memo&) override { view_->clear(); }
  // Rebuilds the whole view. Its text blocks have to match the memo's lines one to one, because
  // mSymbolsDblClick uses a block number as an index into the memo.
  void changed(const Memo& m) override {
    view_->setPlainText(QString::fromStdString(m.text()).replace("\r\n", "\n"));
  }

 private:
  // Neither pointer nor reference is owned. The destructor still uses the memo, so the memo has to
  // outlive this object.
  Memo& memo_;
  QPlainTextEdit* view_;
};
}  // namespace

MainWindow::MainWindow(std::unique_ptr<Dialogs> Dlg, QWidget* Parent)
    : QMainWindow(Parent), dialogs(std::move(Dlg)) {
  setObjectName("Form1");
  setWindowTitle("tarn z80 grumpy assembler");
  resize(model_.FormWidth, model_.FormHeight);
  // A caller that passes no dialogs gets the Qt ones. This has to come before createAreas, which
  // hands *dialogs to the save and file parts.
  if (!dialogs) dialogs = std::make_unique<QtDialogs>(this);
  // The order is fixed: createAreas fills the pages and the button row made by createPages, and
  // createMenus calls on session, saveArea and fileCommands, which createAreas makes.
  createPages();
  createAreas();
  createMenus();
  // Room for small screens: pages and side-panel pages scroll, so do the
  // tab bars and the run controls.
  if (emulator && emulator->controls) ScrollSideways(*emulator->controls);
  if (emulator && emulator->pcEmulator1) ScrollPagesWhenCramped(*emulator->pcEmulator1);
  ScrollPagesWhenCramped(*pcMainApp);
  ScrollTabBars(*this);
  EndTabsPastHiddenOnes(*pcMainApp);
}

MainWindow::~MainWindow() {
  // The editors go before the source table they are recorded in, and the
  // views before the widgets Qt deletes after this.
  linkWindow.reset();
  emulator.reset();
  // Null if the tool was never opened, which delete accepts. A deleted child also leaves its
  // parent widget, so Qt does not delete it a second time.
  delete kavraNew;
  // A MemoView's destructor reaches into its memo. The memos are still there, since members and
  // bases are destroyed only after this body has run.
  dbgView_.reset();
  intDebView_.reset();
  symbolsView_.reset();
  notesView_.reset();
  reports.reset();
  findArea.reset();
  sourceTabs.reset();
}

void MainWindow::createPages() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(2, 2, 2, 2);
  pcMainApp = new QTabWidget(central);
  pcMainApp->setObjectName("pcMainApp");
  // Each page gets a tab, hidden or not, so that the tab index equals the MainPage value:
  // tsTarnSyms is row 2 of the table and tab 2. Removing a tab instead of hiding it would shift
  // the ones after it.
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    auto* p = new QWidget(pcMainApp);
    p->setObjectName(kPages[i].name);
    layouts_[i] = new QVBoxLayout(p);
    layouts_[i]->setContentsMargins(2, 2, 2, 2);
    pages_[i] = p;
    pcMainApp->addTab(p, QString::fromUtf8(kPages[i].caption));
    pcMainApp->setTabVisible(static_cast<int>(i), kPages[i].visible);
  }
  column->addWidget(pcMainApp, 1);

  // The assemble panel: the Assemble button and the assembly counts.
  gbAssemble = new QFrame(central);
  gbAssemble->setObjectName("gbAssemble");
  gbAssemble->setFixedHeight(model_.gbAssembleHeight);
  static_cast<QFrame*>(gbAssemble)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* row = gbAssembleRow = new QHBoxLayout(gbAssemble);
  row->setContentsMargins(6, 4, 6, 4);
  btnAssemble = new QPushButton("Assemble", gbAssemble);
  btnAssemble->setObjectName("btnAssemble");
  btnAssemble->setMinimumWidth(110);
  row->addWidget(btnAssemble);
  btnAssembleEmu = new QPushButton("Assemble then Emulate", gbAssemble);
  btnAssembleEmu->setObjectName("btnAssembleEmu");
  row->addWidget(btnAssembleEmu);
  column->addWidget(gbAssemble);
  setCentralWidget(central);

  // The model keeps only a coarse page: Source, Emulation or Other. EmulationMsg reads it, when
  // there is no emulator, to decide whether a message also goes to the debug memo. The connection
  // is made after the tabs are added, so building them does not write to the model.
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this](int) {
    const MainPage p = activePage();
    model_.pcMainApp = p == MainPage::tsSource      ? WindowModel::MainPage::Source
                       : p == MainPage::tsEmulation ? WindowModel::MainPage::Emulation
                                                    : WindowModel::MainPage::Other;
  });
  connect(btnAssemble, &QPushButton::clicked, this, [this] {
    // Pressed again while an assembly runs: the assembler stops at its next
    // look at the window.
    AssBTNClick();
  });
  connect(btnAssembleEmu, &QPushButton::clicked, this, [this] {
    // Unlike the Assemble button, this one does nothing during an assembly and so cannot abort it.
    if (!assembling_) AssBTNClick(true);
  });
}

void MainWindow::createAreas() {
  // The emulation front end first: the machines call the window while they
  // power on, and every editor made from here on gets its margin events.
  emulator = std::make_unique<EmulatorFrontEnd>(*this);
  QWidget* source = page(MainPage::tsSource);
  Splitter1 = new QSplitter(Qt::Vertical, source);
  Splitter1->setObjectName("Splitter1");
  pageLayout(MainPage::tsSource)->addWidget(Splitter1);

  // Source tabs over the report log.
  wordTables = std::make_unique<EditorWordTables>();
  wordTables->fillTries();
  // Editors made between here and the setting of OnEditorCreated below miss that callback;
  // wireEmulator goes through them afterwards.
  sourceTabs = std::make_unique<SourceTabs>(sources_, model_, wordTables.get(), Splitter1);
  Splitter1->addWidget(sourceTabs->pcTarn);
  reports = std::make_unique<Reports>(model_, Splitter1, statusBar());
  Splitter1->addWidget(reports->mDebugMemo);
  // Height gained by the window is shared four to one between the source tabs and the log.
  Splitter1->setStretchFactor(0, 4);
  Splitter1->setStretchFactor(1, 1);
  gbAssembleRow->addWidget(reports->CountsPanel, 1);

  saveArea = std::make_unique<SaveArea>(*sourceTabs, model_, *dialogs);
  findArea = std::make_unique<FindArea>(*sourceTabs, model_, this);

  sourceTabs->SourcePageShown = [this] { return SourcePageShown(); };
  sourceTabs->ShowSourcePage = [this] { showPage(MainPage::tsSource); };
  sourceTabs->SetCaption = [this](const std::string& t) {
    setWindowTitle(QString::fromStdString(t));
  };
  // Takes the callback that was set just above, so that assignment has to come first. The
  // templates further down take it the same way.
  saveArea->SetCaption = sourceTabs->SetCaption;
  sourceTabs->SetStatusMode = [this](const std::string& t) { reports->ShowAssemblyStatus(t); };
  sourceTabs->ShowLocationStatus = [this](const std::string& t) { reports->ShowLocationStatus(t); };
  sourceTabs->OnAssembleRequest = [this](int) { AssBTNClick(); };
  sourceTabs->OnEditorCreated = [this](SourceEditor& e) {
    if (findArea) findArea->attach(e);
    if (emulator) emulator->editorCreated(e);
  };
  // This ends by starting the emulator, so sourceTabs and reports have to exist by now. session,
  // fileCommands and paletteTabs are made further down, and nothing the start calls back may
  // depend on them.
  wireEmulator();
  reports->OnLineClicked = [this](const std::string& line, int column) {
    sourceTabs->OpenEditorLine(line, column);
  };
  findArea->AssemblyIdle = [this] { return !assembling_; };

  auto* dbg = new QPlainTextEdit(page(MainPage::tsFunnyStuff));
  dbg->setObjectName("mDbg");
  dbg->setReadOnly(true);
  pageLayout(MainPage::tsFunnyStuff)->addWidget(dbg);
  dbgView_ = std::make_unique<MemoView>(mDbg, dbg);
  auto* intDeb = new QPlainTextEdit(page(MainPage::tsInternalDebugging));
  intDeb->setObjectName("mInternalDebugging");
  intDeb->setReadOnly(true);
  pageLayout(MainPage::tsInternalDebugging)->addWidget(intDeb);
  intDebView_ = std::make_unique<MemoView>(mInternalDebugging, intDeb);
  findArea->ShowIntDebug = [this](const std::string& t) { mInternalDebugging.add(t); };

  auto* symbols = new QPlainTextEdit(page(MainPage::tsTarnSyms));
  symbols->setObjectName("mSymbols");
  symbols->setReadOnly(true);
  pageLayout(MainPage::tsTarnSyms)->addWidget(symbols);
  symbolsView_ = std::make_unique<MemoView>(model_.mSymbols, symbols);
  // A scrolling text view gets its mouse events at the viewport, so the filter is installed there
  // and not on the view. The view is the filter's parent, so the captured pointer stays valid for
  // as long as the filter exists.
  symbols->viewport()->installEventFilter(new DoubleClickFilter(
      [this, symbols] {
        const QTextCursor c = symbols->textCursor();
        mSymbolsDblClick(c.blockNumber(), c.positionInBlock());
      },
      symbols));

  notesView_ = std::make_unique<NotesLink>(model_.mUserNotes, page(MainPage::tsNotes));
  pageLayout(MainPage::tsNotes)->addWidget(notesView_->view());

  auto* memo2 = new QPlainTextEdit(page(MainPage::tsTarnSource));
  memo2->setObjectName("Memo2");
  memo2->setReadOnly(true);
  memo2->setPlainText(
      "; The first release of the assembler was a single page of macros over\n"
      "; another assembler's output. Its text is long gone; this page keeps its\n"
      "; place.\n");
  pageLayout(MainPage::tsTarnSource)->addWidget(memo2);

  fileCommands = std::make_unique<FileCommands>(*this, *dialogs, pcMainApp,
                                                pageLayout(MainPage::tsProfileData));
  // The assembly the window's driver runs, over the memory the machines use.
  fileCommands->assembly = [this]() -> Assembly& { return emulator->session.assembly(); };
  paletteTabs = std::make_unique<PaletteTabs>(
      page(MainPage::tsGraphics),
      [this](const std::string& n) { return PaletteSourceRelative(sources_, n); });
  // True means go on: only Cancel stops the command, while a refusal to save lets it continue.
  fileCommands->checkSave = [this] { return saveArea->TarnCheckSave() != DialogResult::Cancel; };
  fileCommands->loadMainSource = [this](const std::string& f) { openMainSource(f); };
  // The callbacks capture the window and look the parts up when they are called. That is why this
  // one can name session, which is made further down, but it must not run before then.
  fileCommands->TarnShowHex = [this] { session->assembly().TarnShowHex(); };
  // The memory is found on each use through fileCommands->assembly, so that callback has to be set
  // before this one can run.
  loaderCharsPages = std::make_unique<LoaderCharsPages>(
      *this, [this]() -> MemoryImage& { return FileCommandsMemory(fileCommands->assembly()); });
  wireScreenTools();
  paletteTabs->setGraphicsVisible = [this](bool v) { setPageVisible(MainPage::tsGraphics, v); };
  // Each failure text that comes back is shown in a message of its own; an empty list shows
  // nothing.
  sourceTabs->OnSourcesCleared = [this] {
    for (const std::string& failure : paletteTabs->assets.ClearGraphicFiles()) ShowMessage(failure);
  };

  HistoryForm = new THistoryForm(this);
  AboutForm = new TAboutForm(this, HistoryForm);
  LicenseForm = new TLicenseForm(this);

  kavraNewLink = std::make_unique<KavraNewPageWindow>(*sourceTabs, *saveArea, *dialogs);
  // kavraNew is read when the check runs, not now, so a tool opened later is seen; it is still
  // null if the page was never opened. The inner callback lets the check bring the page to the
  // front.
  KavraNewCheckSave = [this] {
    return kavraNewLink->KavraNewCheckSave(kavraNew, [this] { showPage(MainPage::tsKavraNew); });
  };
  // Qt calls slots in the order they were connected, so the slot from createPages has already
  // updated the model when this one runs. The first visit also creates the tool.
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this](int) {
    if (activePage() == MainPage::tsKavraNew) kavraNewPage().enter();
  });
  session = std::make_unique<StartupAreas>(*this, this);
  session->binding.after("bEmulatorPanelVisible", [this] {
    if (emulationPages) emulationPages->settingsRead();
  });
  wirePanelSettings();
  session->EditorOf = [this](int i) -> TQelEditor* { return sourceTabs->editor(i); };
  session->startup.TarnLoadMainSource = [this](const std::string& f) { openMainSource(f); };
  // This check is wider than the one the templates get below: QueryClose asks about the Kavra work
  // too, the templates only about the sources.
  session->startup.TarnCheckSave = [this] { return QueryClose(); };
  session->startup.ShowNotesPage = [this] { showPage(MainPage::tsNotes); };
  paletteTabs->keepSpriteFilesWidth(model_.pcSpriteFilesWidth);
  session->binding.after("pcSpriteFiles", [this] { paletteTabs->applySpriteFilesWidth(); });
  session->templates.TarnCheckSave = [this] {
    return saveArea->TarnCheckSave() != DialogResult::Cancel;
  };
  session->templates.TarnClearSources = [this] { sourceTabs->TarnClearSources(); };
  session->templates.SetCaption = sourceTabs->SetCaption;
  session->templates.ShowSourcePage = sourceTabs->ShowSourcePage;
  // Puts the template's lines into the first tab. ClearModified comes after the load so that the
  // new text does not count as the user's edit. The tab name and the page are updated even when
  // there is no editor 0.
  session->templates.LoadEditor0 = [this](const std::vector<std::string>& Lines) {
    if (SourceEditor* e = sourceTabs->editor(0)) {
      e->Files.LoadTextStrings(Lines);
      e->ClearModified();
    }
    sourceTabs->UpdateTabName(0);
    showPage(MainPage::tsSource);
  };
  AssemblyArea::Hooks& assemble = session->assemblyHooks;
  if (emulator) {
    // One assembly and one image: the machines run over what it planted.
    session->MakeEngine = [this] {
      return std::make_unique<AssemblyEngine>(*this, emulator->session.assembly(),
                                              emulator->session.memory());
    };
    assemble.Emulator_AfterAssembly = [this] { emulator->session.afterAssembly(); };
    assemble.Next_ResetVideo = [this] { emulator->session.Next_ResetVideo(); };
    emulator->run.Next_ResetVideo = [this] { emulator->session.Next_ResetVideo(); };
    assemble.EmulatorAssembled = [this] {
      emulator->assembled();
      memoryWindowsAssembled();
    };
  }
  assemble.ActiveSourceIndex = [this] { return sourceTabs->ActiveSourceIndex(); };
  // The index asked for is ignored: a call for one editor copies them all.
  assemble.CopyEditorToLines = [this](int) { sourceTabs->CopyAllEditorsToLines(); };
  assemble.TarnSaveAll = [this] { saveArea->TarnSaveAll(); };
  assemble.CaptionChanged = [this](const std::string& c) {
    btnAssemble->setText(QString::fromStdString(c));
  };
  session->AfterAssemble = [this] { reports->refresh(); };
  session->buildBattlePage(pageLayout(MainPage::tsBattle));
  session->buildOptionsButtons(pageLayout(MainPage::tsConfiguration));
  wireConfigPage();
  wireLink();
  setMinimumSize(400, 400);
}

// Makes the tool on first use and returns the same one afterwards. The Kavra New Syntax help
// command also comes through here, so asking for help can create the tool while its page is still
// hidden.
KavraNewPage& MainWindow::kavraNewPage() {
  if (!kavraNew) {
    // The tool reads the memory the assemblies write, the emulation session's.
    kavraNew = new KavraNewPage(emulator->session.memory(), model_, *kavraNewLink, *kavraNewLink,
                                page(MainPage::tsKavraNew));
    pageLayout(MainPage::tsKavraNew)->addWidget(kavraNew);
  }
  return *kavraNew;
}

void MainWindow::createMenus() {
  mnuFile = menuBar()->addMenu("&File");
  // Creates, names and connects one menu action. The window is the connection's context, so the
  // slot is not called once the window is gone. The action is returned for callers that set more
  // on it, as TextTidy does with its status tip.
  auto add = [this](QMenu* m, const char* text, const char* name, auto slot,
                    QKeySequence key = {}) {
    QAction* a = m->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(mnuFile, "&New", "New1", [this] { New1Click(); });
  add(mnuFile, "&Open...", "Open1", [this] { Open1Click(); });
  add(mnuFile, "&Save", "Save", [this] { SaveClick(); });
  add(mnuFile, "Save &As...", "SaveAs", [this] { SaveAsClick(); });
  add(mnuFile, "Save A&ll", "SaveAll", [this] { SaveAllClick(); });
  mnuFile->addSeparator();
  session->addFileMenuItems(mnuFile);
  saveArea->UpdateRecentList = [this](const std::string& f) {
    session->recentFiles->UpdateList(f);
  };
  session->recentFiles->OnOpen = [this](const std::string& f) {
    EmulatorStop();
    if (saveArea->TarnCheckSave() != DialogResult::Cancel) openMainSource(f);
  };
  // Called here for the File menu and again below for Backups, with null for the menu that is not
  // being filled. The split puts Backups after Assemble in the menu bar.
  fileCommands->addMenus(mnuFile, nullptr);
  mnuFile->addSeparator();
  add(mnuFile, "E&xit", "Exit1", [this] { Exit1Click(); });

  mnuEdit = menuBar()->addMenu("&Edit");
  add(mnuEdit, "Find", "Find1", [this] { findArea->Find1Click(); });
  QAction* replace = mnuEdit->addAction("Replace");
  replace->setObjectName("Replace1");
  replace->setEnabled(false);
  mnuEdit->addSeparator();
  session->addEditMenuItems(mnuEdit);
  add(mnuEdit, "Copy as spaced text", "mnuCopyAsSpacedText",
      [this] { CopyAsSpacedText(sourceTabs->ActiveEditor()); });
  mnuEdit->addSeparator();
  QAction* tidy = add(mnuEdit, "TextTidy", "mnuTextTidy", [this] { findArea->mnuTextTidyClick(); });
  tidy->setStatusTip("Reformat the source...");
  add(mnuEdit, "TextUglify", "mnuTidyTextTab", [this] { findArea->mnuTidyTextTabClick(); });

  mnuAssemble = menuBar()->addMenu("&Assemble");
  add(mnuAssemble, "&Assemble", "AssBTN", [this] { AssBTNClick(); });
  fileCommands->addMenus(nullptr, menuBar()->addMenu("&Backups"));

  // The pop-up menu of the main pages.
  pcMainApp->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Under the ActionsContextMenu policy Qt builds the pop-up from the widget's own actions, so
  // adding an action to pcMainApp is enough to make it appear.
  auto popup = [this](const char* text, const char* name, auto slot) {
    auto* a = new QAction(QString::fromUtf8(text), pcMainApp);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    pcMainApp->addAction(a);
  };
  popup("&Toggle Code", "ToggleCode1", [this] { findArea->ToggleCode1Click(); });
  popup("Toggle &Profile", "ToggleProfile1", [this] { findArea->ToggleProfile1Click(); });

  if (emulator && emulator->screenTools) menuBar()->addMenu(emulator->screenTools->tapeMenu());

  mnuHelp = menuBar()->addMenu("&Help");
  add(mnuHelp, "History/Documentation", "mnuHistory", [this] {
    HistoryForm->show();
    HistoryForm->raise();
  });
  add(mnuHelp, "License", "mnuLicense", [this] {
    LicenseForm->show();
    LicenseForm->raise();
  });
  add(mnuHelp, "Kavra New Syntax", "mnuKavraNewHelp", [this] { kavraNewPage().showHelp(); });
  fileCommands->addHelpItems(mnuHelp);
  add(mnuHelp, "&About", "About1", [this] { About1Click(); });
}

// Selects a page and first reveals its tab if it is hidden, as when the Kavra New save check asks
// for a page whose option is off. The tab then stays visible until setPageVisible hides it.
void MainWindow::showPage(MainPage P) {
  const int i = static_cast<int>(P);
  if (!pcMainApp->isTabVisible(i)) pcMainApp->setTabVisible(i, true);
  pcMainApp->setCurrentIndex(i);
}

void MainWindow::setPageVisible(MainPage P, bool Visible) {
  pcMainApp->setTabVisible(static_cast<int>(P), Visible);
}

// The cast relies on tab index and MainPage value being equal. With no current tab the index is
// -1, and the source page is given instead.
MainPage MainWindow::activePage() const {
  const int i = pcMainApp->currentIndex();
  return i < 0 ? MainPage::tsSource : static_cast<MainPage>(i);
}

void MainWindow::mSymbolsDblClick(int Line, int Column) {
  if (Line < 0 || static_cast<std::size_t>(Line) >= model_.mSymbols.count()) return;
  sourceTabs->OpenEditorLine(model_.mSymbols.line(static_cast<std::size_t>(Line)), Column);
}

// ---- File menu ---------------------------------------------------------------

void MainWindow::New1Click() {
  // The assembler pumps the window's events while it runs: the sources it
  // reads stay until it is done.
  if (assembling_) return;
  // The machine is stopped before the save question, so it stays stopped even when the user
  // cancels and keeps the sources.
  EmulatorStop();
  if (saveArea->TarnCheckSave() == DialogResult::Cancel) return;
  sourceTabs->TarnClearSources();
  // With no file name the table marks source 0 as new; SaveClick then proposes no name for a
  // symbols file either.
  sources_.SourceFiles[0].FileName.clear();
  setWindowTitle("Tarn-ish [NEWFILE.ASM]");
  sourceTabs->ClearEditorText(0);
  sourceTabs->UpdateTabName(0);
}

void MainWindow::Open1Click() {
  if (assembling_) return;
  EmulatorStop();
  // On the Stimulation page Open fills that page's memo and leaves the sources alone, so there is
  // no save question. If the file cannot be read, the memo keeps its old lines.
  if (activePage() == MainPage::tsStimulation) {
    if (auto name = dialogs->OpenDialog({"Stim", "txt", "*.txt|*.txt"})) {
      std::vector<std::string> lines;
      if (LocalWindow::readLines(*name, lines)) model_.mStimulation.setLines(std::move(lines));
    }
    return;
  }
  // The save question comes before the file choice. Cancelling either one leaves the loaded
  // sources as they are.
  if (saveArea->TarnCheckSave() == DialogResult::Cancel) return;
  const auto name = dialogs->OpenDialog({"", "asm", SaveArea::kSourceFilter});
  if (!name) return;
  openMainSource(*name);
  // The recent list gets the name that the load recorded in the source table, not the text the
  // dialog returned.
  if (saveArea->UpdateRecentList) saveArea->UpdateRecentList(sources_.SourceFiles[0].FileName);
}

// Shared by the Open command, the recent list, the start-up and the file commands. A load error
// goes to the location status without a message box, and the source page is shown either way.
void MainWindow::openMainSource(const std::string& FileName) {
  sourceTabs->TarnLoadMainSource(FileName);
  if (!sourceTabs->LastFileError.empty()) reports->ShowLocationStatus(sourceTabs->LastFileError);
  showPage(MainPage::tsSource);
}

void MainWindow::saveMemoAs(Memo& memo, const FileDialogSpec& Spec) {
  const auto name = dialogs->SaveDialog(Spec);
  if (!name) return;
  // Binary mode keeps each line end at the two characters written below; in text mode Windows
  // would turn the \n into a further \r\n. If the file cannot be opened, the stream is in a failed
  // state, the writes do nothing and the check after the loop reports it.
  std::ofstream out(*name, std::ios::binary | std::ios::trunc);
  for (const std::string& l : memo.lines()) out << l << "\r\n";
  if (!out) dialogs->MessageDlg("Could not write " + *name, DialogKind::Error, DialogButtons::Ok);
}

void MainWindow::SaveClick() {
  switch (activePage()) {
    case MainPage::tsSource:
      // The second argument is the only thing that separates Save (true) from Save As (false).
      saveArea->SaveTarnFile(sourceTabs->pcTarn->currentIndex(), true);
      break;
    case MainPage::tsTarnSyms: {
      std::string name = sources_.SourceFiles[0].FileName;
      // The proposed name follows the main source: game.asm gives game.sym. An empty name is left
      // empty, because replace_extension would turn it into a bare .sym.
      if (!name.empty()) name = std::filesystem::path(name).replace_extension(".sym").string();
      saveMemoAs(model_.mSymbols, {name, "sym", "Symbols|*.sym|Source|*.asm|All Files|*.*"});
      break;
    }
    case MainPage::tsTarnCode:
      dialogs->MessageDlg(std::string(kNoSave) +
                              "Looks like binary? Try adding 'output_bin \"c:\\gorm\",0,$FFFF' "
                              "in the source...",
                          DialogKind::Warning, DialogButtons::Abort);
      break;
    case MainPage::tsConfiguration:
      dialogs->MessageDlg(
          std::string(kNoSave) + "Looks like configurations - I'll save them when you leave.",
          DialogKind::Warning, DialogButtons::Ok);
      break;
    case MainPage::tsNotes:
      dialogs->MessageDlg(
          "The notes here are saved on exit in the registry. You can copy and paste them into "
          "something else...",
          DialogKind::Warning, DialogButtons::Ok);
      break;
    case MainPage::tsStimulation:
      saveMemoAs(model_.mStimulation, {"Stim", "txt", "*.txt|*.txt"});
      break;
    default:
      dialogs->MessageDlg(std::string(kNoSave) + "Looks worth saving. Pity...", DialogKind::Warning,
                          DialogButtons::Abort);
      break;
  }
}

void MainWindow::SaveAsClick() {
  switch (activePage()) {
    case MainPage::tsSource:
      saveArea->SaveTarnFile(sourceTabs->pcTarn->currentIndex(), false);
      break;
    case MainPage::tsNotes:
      dialogs->MessageDlg(std::string(kNoSave) + "Looks worth saving. Pity...", DialogKind::Warning,
                          DialogButtons::Abort);
      break;
    // The remaining pages need no case of their own. For symbols and stimulation SaveClick already
    // asks for a name each time, and the others only explain why they cannot be saved.
    default:
      SaveClick();
      break;
  }
}

void MainWindow::SaveAllClick() {
  saveArea->TarnSaveAll();
  // KavraSave is an optional callback, so it is tested before the call.
  if (KavraSave) KavraSave();
}

// close() ends in closeEvent, which can still refuse, so the window may stay open with the machine
// already stopped.
void MainWindow::Exit1Click() {
  EmulatorStop();
  close();
}

void MainWindow::About1Click() {
  // show() does nothing on a window that is already visible; hiding it first makes the box appear
  // afresh each time.
  AboutForm->hide();
  AboutForm->show();
  AboutForm->raise();
}

// One call sets both tabs from the model. The two options are independent, so either page can show
// without the other.
void MainWindow::cbEnableKavraClick() {
  setPageVisible(MainPage::tsKavra, model_.cbEnableKavra);
  setPageVisible(MainPage::tsKavraNew, model_.cbEnableKavraNew);
}

void MainWindow::cbExtraDebuggingTabClick() {
  setPageVisible(MainPage::tsUserDebug, model_.cbExtraDebuggingTab);
}

void MainWindow::cbShowInternalDebuggingClick() {
  setPageVisible(MainPage::tsInternalDebugging, model_.cbShowInternalDebugging);
  findArea->ApplyEditorOptionsToAll();
}

// Asks in turn about the sources, Kavra and Kavra New, and the first Cancel ends it with false.
// What was saved before that stays saved. A callback that is not set counts as having no
// objection.
bool MainWindow::QueryClose() {
  if (saveArea->TarnCheckSave() == DialogResult::Cancel) return false;
  if (KavraCheckSave && KavraCheckSave() == DialogResult::Cancel) return false;
  return !(KavraNewCheckSave && KavraNewCheckSave() == DialogResult::Cancel);
}

void MainWindow::closeEvent(QCloseEvent* E) {
  // Closing during an assembly aborts it; the window stays until it ends.
  if (assembling_) {
    // Only a request: the assembler has to notice it, and the user closes the window again
    // afterwards.
    model_.bAbortRequest = true;
    E->ignore();
    return;
  }
  if (!session->FormClose()) {
    E->ignore();
    return;
  }
  // From here on the close can no longer be refused, so the memory windows are closed only now,
  // followed by the session's own clean-up.
  memoryWindowsClose();
  session->FormDestroy();
  E->accept();
}

void MainWindow::wireEmulator() {
  // Read in both directions by the two callbacks below. A page without a row, such as tsNotes, is
  // reported as Other, and asking to show Other does nothing. The table is static because the
  // callbacks run long after this method has returned.
  static constexpr std::pair<MainPage, HostPage> kHostPages[] = {
      {MainPage::tsSource, HostPage::Source},
      {MainPage::tsEmulation, HostPage::Emulation},
      {MainPage::tsEmulation2, HostPage::Emulation2},
      {MainPage::tsBattle, HostPage::Battle},
      {MainPage::tsTorvex, HostPage::Torvex}};
  emulator->CurrentPage = [this] {
    for (const auto& [p, h] : kHostPages)
      if (activePage() == p) return h;
    return HostPage::Other;
  };
  emulator->ShowPage = [this](HostPage h) {
    for (const auto& [p, hp] : kHostPages)
      if (hp == h) showPage(p);
  };
  emulator->Editor = [this](int i) -> TQelEditor* { return sourceTabs->editor(i); };
  emulator->ShowTab = [this](int i) {
    // An index without an editor is ignored, leaving the current tab in place.
    if (sourceTabs->editor(i)) sourceTabs->pcTarn->setCurrentIndex(i);
  };
  emulator->ActiveEditor = [this]() -> TQelEditor* { return sourceTabs->ActiveEditor(); };
  emulator->area.OpenEditorLine = [this](const std::string& line, int column) {
    sourceTabs->OpenEditorLine(line, column);
  };
  // Catches up on the editors made before OnEditorCreated was set; later ones reach the emulator
  // through that callback.
  for (int i = 0; i < SourceTable::kMaxSources; ++i)
    if (SourceEditor* e = sourceTabs->editor(i)) emulator->editorCreated(*e);
  pageLayout(MainPage::tsEmulation)->addWidget(emulator->createPage(page(MainPage::tsEmulation)));
  // Before the power-on, whose CP/M reset sets the console devices up.
  wireCpmTerminal(emulator->session, emulator->pcEmulator1);
  wireEmulationPages(emulator->screen, emulator->pcEmulator1, emulator->session,
                     emulator->area.bShowEmulationInSource);
  wireKeys();
  wireEmulatorSidePages(emulator->pcEmulator1, emulator->session);
  wirePanels(emulator->session, emulator->run);
  wirePanelViews(emulator->panel, [this](int Source, int Line) {
    emulator->area.ShowALineInAnEditor(Source, Line);
  });
  // Has to stay last: the machines call the window while they power on, and the callbacks and
  // pages set up above must be in place by then.
  emulator->start();
}

// The emulator side panel's pages and buttons of the file commands and the
// loader-character tools.
void MainWindow::wireScreenTools() {
  if (!emulator || !emulator->pcEmulator1 || !emulator->screenTools) return;
  emulator->pcEmulator1->addTab(loaderCharsPages->tsTapeMode4Stuff, "Mode 4");
  emulator->pcEmulator1->addTab(loaderCharsPages->tsEPC_Edit, "Edit Screen");
  emulator->screenTools->SaveScreen = [this] { fileCommands->btnSaveScreenClick(); };
  emulator->screenTools->mouse.Mode4MouseDown = [this](int32_t x, int32_t y, bool shift) {
    // Looked up at each click, since the same screen click is handled differently while the Edit
    // Screen tab is the one showing.
    const bool editShown = emulator->pcEmulator1->currentWidget() == loaderCharsPages->tsEPC_Edit;
    loaderCharsPages->screenMouseDown(x, y, shift, editShown);
  };
  loaderCharsPages->loaderChars().ClearSpectrumDisplayCharCell = [this](int cx, int cy) {
    emulator->blankScreenCell(cx, cy);
  };
}

// A second call during an assembly does not start another; it asks the running one to stop and
// returns at once. That is how the Assemble button doubles as an abort button.
void MainWindow::AssBTNClick(bool ThenEmulate) {
  if (assembling_) {
    model_.bAbortRequest = true;
    return;
  }
  // Not from inside a run slice: the core is still running over the image.
  if (emulator && emulator->run.busy()) return;
  // Set before any work, because ProcessMessages lets clicks and close requests in while the
  // assembler runs. Without the flag such a click would start a second assembly inside the first.
  assembling_ = true;
  sourceTabs->CopyAllEditorsToLines();
  ShowFirstReleaseOnRequest();
  SaveDirtyGraphicFiles();
  if (emulator) {
    // The run control stops and resets the machine, then the assembly
    // driver fills the memory the machines run over.
    emulator->run.AssBTNClick = [this] { session->AssBTNClick(); };
    // Both calls reach the assembler through the callback set just above, so it has to be in place
    // first.
    ThenEmulate ? emulator->run.btnAssembleEmuClick() : emulator->run.btnAssembleClick();
  } else {
    session->AssBTNClick();
  }
  assembling_ = false;
  reports->refresh();
}

// ---- Assembly -----------------------------------------------------------------

void MainWindow::ShowFirstReleaseOnRequest() {
  // The first line has to equal the question exactly. A match only reveals the tab and does not
  // switch to it, and no match leaves a revealed tab as it is.
  const auto& lines = sources_.SourceFiles[0].Lines;
  if (!lines.empty() && lines[0] == kFirstReleaseQuestion)
    setPageVisible(MainPage::tsTarnSource, true);
}

// Runs an assembly and gives its result; false also means that none could be started. The test is
// repeated here because AssBTNClick, called during an assembly, would abort it.
bool MainWindow::AssembleMainSource(bool ThenEmulate) {
  if (assembling_ || (emulator && emulator->run.busy())) return false;
  AssBTNClick(ThenEmulate);
  return session->assembly().LastAssemblyResult();
}

// ---- Window services -----------------------------------------------------------

std::string MainWindow::AddSourceFile(const std::string& FileName, bool bReload) {
  // Cleared at the start of each call, so an index or a fault left by an earlier file is not taken
  // for this one's.
  problem_ = {};
  lastIndex_ = -1;
  std::string path = FileName;
  // Takes the path by reference and may change it, so the load and the fault lookup below use path
  // and not FileName.
  sourceTabs->CheckFilePath(path);
  std::string tab;
  lastIndex_ = sourceTabs->AddSource(path, tab, bReload, false);
  // The file is looked at for a fault only if a tab is still free. With every tab taken the table
  // is the reason for the failure, so problem_ stays empty and the two cases can be told apart.
  if (lastIndex_ < 0 && sourceTabs->GetFreeSourceTab() >= 0) {
    problem_.Fault = platform::fileFault(path);
    problem_.Folder = platform::shownFolder(std::filesystem::path(path).parent_path().string());
  }
  // An empty string stands for failure; otherwise the result is the text that AddSource put into
  // tab.
  return lastIndex_ < 0 ? std::string() : tab;
}

void MainWindow::AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) {
  findArea->AddTorvexError(Source, LineNo, Kind, Msg);
}

void MainWindow::ClearEditorErrors() {
  findArea->ClearEditorErrors();
}

// emulator is null while its own constructor runs and again once the destructor has reset it. The
// machines may call in at such times, so this method and the forwarders below test it.
void MainWindow::EmulatorStop() {
  if (emulator) emulator->run.EmulatorStop();
}

// Without an emulator the message goes straight into the model: to the emulator messages, to the
// third status field, and to the debug memo only while the source page is active. reports is
// tested too, because it is made after the emulator.
void MainWindow::EmulationMsg(const std::string& Text) {
  if (emulator) {
    emulator->area.EmulationMsg(Text);
  } else {
    model_.mEmulatorMessages.add(Text);
    if (model_.pcMainApp == WindowModel::MainPage::Source) model_.mDebugMemo.add(Text);
    model_.StatusBar1[2] = Text;
  }
  if (reports) reports->refresh();
}

void MainWindow::ClearEmulatorMessages() {
  if (emulator) emulator->area.ClearEmulatorMessages();
}
// The memory windows and the timers are refreshed along with the registers, even when there is no
// emulator.
void MainWindow::UpdateRegisterDisplay(bool Flag) {
  if (emulator) emulator->panel.UpdateRegisterDisplay(Flag);
  memoryWindowsRefresh();
  if (timersPage) timersPage->UpdateTimerWindow();
}
void MainWindow::UpdateEmulatorScreen(bool bFlag) {
  if (emulator) emulator->area.UpdateEmulatorScreen(bFlag);
}
void MainWindow::NASCOM_UpdateScreen() {
  if (emulator && emulator->screenTools) emulator->screenTools->NASCOM_UpdateScreen();
}
void MainWindow::SetRunLine(int Source, int Line) {
  if (emulator) emulator->area.SetRunLine(Source, Line);
}
void MainWindow::MarkALineInAnEditor(int Source, int Line) {
  if (emulator) emulator->area.MarkALineInAnEditor(Source, Line);
}
void MainWindow::ShowAYRegisters(bool bVisible) {
  if (emulator) emulator->panel.gbAY_RegsVisible = bVisible;
}
void MainWindow::AddADataBreakpoint(int ID, uint32_t Address) {
  if (emulator) emulator->dataBreakpoints.AddADataBreakpoint(ID, Address);
}
void MainWindow::SetADataBreakpointText(int ID, const std::string& Text) {
  // The fallback names the base class on purpose: an unqualified call would come back to this
  // override and recurse without end.
  if (emulator)
    emulator->dataBreakpoints.SetADataBreakpointText(ID, Text);
  else
    WindowServices::SetADataBreakpointText(ID, Text);
}
void MainWindow::DataBP_CompileAll() {
  if (emulator) emulator->session.DataBP_CompileAll();
}

void MainWindow::GetMemoCaretPos(const Memo& memo, int& Line, int& Column) {
  Line = Column = 0;
  if (&memo == &model_.mDebugMemo) reports->caretPos(Line, Column);
}

// The counterpart of GetMemoCaretPos: a position for any memo but the debug memo is dropped.
void MainWindow::SetMemoCaretPos(Memo& memo, int Line, int Column) {
  if (&memo == &model_.mDebugMemo) reports->setCaretPos(Line, Column);
}

// reports is refreshed first so that new log lines are on show before events are handled. Handling
// them can re-enter the window's commands, so callers must expect clicks and close requests to
// arrive in here.
void MainWindow::ProcessMessages() {
  reports->refresh();
  QApplication::processEvents();
}

void MainWindow::ShowMessage(const std::string& Text) {
  dialogs->MessageDlg(Text, DialogKind::Information, DialogButtons::Ok);
}

// ---- Graphic assets ------------------------------------------------------------

bool MainWindow::bAddSprites(const std::string& File, const std::string& Name, int A, int, int,
                             int) {
  // Of the numbers only A is passed on; the four unnamed ones are accepted and ignored.
  return paletteTabs->assets.bAddSprites(File, Name, A);
}

bool MainWindow::bAddPalette(const std::string& File, const std::string& Name,
                             const std::string& Format, int N) {
  // The last two arguments change places here: the number goes before the format.
  return paletteTabs->assets.bAddPalette(File, Name, N, Format);
}

// AssBTNClick calls this just before assembling, so failures go into the debug memo as lines; a
// message box for each would hold the assembly up until it was answered.
void MainWindow::SaveDirtyGraphicFiles() {
  for (const std::string& failure : paletteTabs->assets.SaveDirtyGraphicFiles())
    model_.mDebugMemo.add(failure);
}

void MainWindow::GetEditorFont(uint32_t Base, int Count) {
  loaderCharsPages->GetEditorFont(Base, Count);
}

}  // namespace tarn
