/*
 * Joins the start-up, settings, assembly, menu and Battle parts of the main window and connects
 * them through callbacks. The constructor wires the parts; the window then sets hooks such as
 * EditorOf, adds the menus and pages, and calls FormCreate, which runs the creation steps, places
 * the window and starts the message timer. The assembly engine is made on first use, so code that
 * can run earlier tests engine_ first. Closing goes the other way: the window's bounds go into the
 * model before the settings are saved.
 */
#include "ide/StartupAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/qt/QelEditor.h"
#include "ide/DefaultFiles.h"
#include "ide/EditorLineLinks.h"
#include "ide/StartupPrompt.h"
#include "ide/WindowFit.h"
#include "memory/MemoryImage.h"
#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

// Members are built in the order of their declaration, whatever the order here. store, binding and
// prompt must stay declared before startup, which is given references to all three, and the
// initializers use the parameter Window because window_ is set later.
StartupAreas::StartupAreas(WindowServices& Window, QWidget* Parent,
                           std::unique_ptr<MessagePrompt> Prompt)
    : store(),
      binding(store, Window),
      prompt(Prompt ? std::move(Prompt) : std::make_unique<QtMessagePrompt>(Parent)),
      startup(Window, store, binding, *prompt),
      templates(Window),
      editorOptions(Window.model()),
      battle(Window.model()),
      window_(Window),
      parent_(Parent) {
  startUpTimer_.setSingleShot(true);
  startUpTimer_.setInterval(2000);
  QObject::connect(&startUpTimer_, &QTimer::timeout, [this] { startup.StartUpTimerTimer(); });
  // Values whose controls act when the settings change them.
  binding.after("jceKvn_DataExcess", [this] { editorOptions.jceTTR_LabelChange(); });
  // The callback does not look at the assemble-times value; it hands the model's current font name
  // and size to SetEditorFont.
  binding.after("bShowAssembleTimes", [this] {
    editorOptions.SetEditorFont(window_.model().EditorFontName, window_.model().EditorFontSize);
  });
  binding.onChange("jcePaddingWidth", [this] { editorOptions.jcePaddingWidthChange(); });
  // Tests engine_ instead of calling assembly(), so saving settings does not build the engine just
  // to free its option components.
  binding.beforeSave = [this] {
    if (engine_) engine_->FreeOptionComponents();
  };
  // The list is gathered afresh on each call, so it follows editors that come and go. It is empty
  // while EditorOf is unset, and sources without an editor are skipped.
  editorOptions.Editors = [this] {
    std::vector<TQelEditor*> editors;
    for (int i = 0; EditorOf && i < SourceTable::kMaxSources; ++i)
      if (TQelEditor* e = EditorOf(i)) editors.push_back(e);
    return editors;
  };
  assemblyHooks.LinksChanged = [this] { applyLinks(); };
  // cbShowDualLine: the compared bytes show when an import loaded some.
  assemblyHooks.AfterAssemble = [this](bool bShowDualLine) {
    for (TQelEditor* e : editorOptions.Editors()) e->View.SetShowDualLine(bShowDualLine);
    if (AfterAssemble) AfterAssemble();
  };
  // EditorOf is looked up when the hook runs, not now, because the window fills it in after
  // construction.
  assemblyHooks.LineBreakpointProgram = [this](int Source, int Line) {
    return LineBreakpointValue(EditorOf ? EditorOf(Source) : nullptr, Line);
  };
  // recentFiles is created by addFileMenuItems, so the File menu must be built before FormCreate
  // for this step to fill the submenu.
  startup.createHooks[CreateStep::RecentFiles] = [this] {
    if (recentFiles) recentFiles->UpdateParentMenu();
  };
}

StartupAreas::~StartupAreas() = default;

// The first call builds the engine and later calls return the same one. MakeEngine, when set, has
// to return an engine, since the result is used at once.
AssemblyArea& StartupAreas::assembly() {
  if (!engine_) {
    engine_ = MakeEngine ? MakeEngine() : std::make_unique<AssemblyEngine>(window_);
    // The hooks are copied here, so later changes to assemblyHooks do not reach an engine that
    // already exists.
    engine_->area().hooks = assemblyHooks;
  }
  return engine_->area();
}

bool StartupAreas::bAssembling() const {
  return engine_ && engine_->bAssembling();
}

void StartupAreas::AssBTNClick() {
  // Called for its side effect: it makes sure engine_ exists before the next line uses it.
  assembly();
  engine_->AssBTNClick();
}

void StartupAreas::applyLinks() {
  if (engine_) ApplyLineLinks(engine_->area(), engine_->memory(), EditorOf);
}

void StartupAreas::FormCreate(const std::vector<std::string>& Args) {
  // Set before the steps run, so a close that arrives during one of them already takes the full
  // path in FormClose.
  started_ = true;
  startup.FormCreate(Args);
  // Placement has to follow startup.FormCreate, whose settings step loads the bounds into the
  // model.
  if (parent_) {
    // The stored bounds, brought inside the screen; a window that lies on
    // no screen is centred.
    const WindowModel& m = window_.model();
    PlaceFormOnScreen(*parent_, {m.FormLeft, m.FormTop, m.FormWidth, m.FormHeight});
  }
  // Started last, so the two seconds count from the end of creation and the run counter is loaded
  // by then.
  startUpTimer_.start();
}

bool StartupAreas::FormClose() {
  // Without a start there are no loaded settings to write back, so only TarnCheckSave decides;
  // when it is unset the window may close.
  if (!started_) return !startup.TarnCheckSave || startup.TarnCheckSave();
  if (parent_) {
    WindowModel& m = window_.model();
    // Taken before startup.FormClose because that call saves the model. If the user then cancels,
    // only the model has changed. geometry() leaves out the window frame.
    const QRect g = parent_->geometry();
    m.FormLeft = g.left(), m.FormTop = g.top(), m.FormWidth = g.width(), m.FormHeight = g.height();
  }
  return startup.FormClose();
}

void StartupAreas::FormDestroy() {
  // Without a start the creation steps never ran, so their counterparts are skipped too.
  if (started_) startup.FormDestroy();
}

void StartupAreas::addFileMenuItems(QMenu* File) {
  for (const SourceTemplate& t : SourceTemplates()) {
    // Copied into the action, which outlives the loop variable t.
    const std::string memo = t.memo;
    File->addAction(QString::fromUtf8(t.caption),
                    [this, memo] { templates.NewFromTemplate(memo); });
  }
  File->addSeparator();
  QMenu* reopen = File->addMenu(QStringLiteral("&Reopen"));
  reopen->setObjectName("Reopen1");
  recentFiles = std::make_unique<RecentFiles>(&window_, reopen, ProgramDataFolder());
}

void StartupAreas::addEditMenuItems(QMenu* Edit) {
  Edit->addAction(QStringLiteral("Gamble"), [this] { editorOptions.mnuGambleClick(); });
}

void StartupAreas::buildOptionsButtons(QVBoxLayout* Page) {
  auto* row = new QHBoxLayout;
  auto* font = new QPushButton(QStringLiteral("Set Editor Font"));
  font->setObjectName("btnSetFont");
  QObject::connect(font, &QPushButton::clicked, [this] {
    WindowModel& m = window_.model();
    bool ok = false;
    // Fixed-pitch fonts only, unless the user asked for all of them.
    const QFont chosen = QFontDialog::getFont(
        &ok, QFont(QString::fromStdString(m.EditorFontName), m.EditorFontSize), parent_, {},
        m.cbNonFixedPitchFonts ? QFontDialog::FontDialogOptions() : QFontDialog::MonospacedFonts);
    // On cancel the font stays as it was. pointSize() is -1 for a font sized in pixels, and then
    // the model's size is kept: -1 with a stored 10 passes 10.
    if (ok)
      editorOptions.SetEditorFont(chosen.family().toStdString(),
                                  chosen.pointSize() > 0 ? chosen.pointSize() : m.EditorFontSize);
  });
  btnClearAllRegistrySettings = new QPushButton(QStringLiteral("Clear all registry settings"));
  btnClearAllRegistrySettings->setObjectName("btnClearAllRegistrySettings");
  QObject::connect(btnClearAllRegistrySettings, &QPushButton::clicked,
                   [this] { startup.btnClearAllRegistrySettingsClick(); });
  row->addWidget(font);
  row->addWidget(btnClearAllRegistrySettings);
  row->addStretch(1);
  Page->addLayout(row);
  Page->setAlignment(row, Qt::AlignTop);
}

// The controls take their first values from the model and write edits straight back through
// references to it, so the model must outlive the page. Values are set before the signals are
// connected, so filling a control does not write to the model.
void StartupAreas::buildBattlePage(QVBoxLayout* Page) {
  WindowModel& m = window_.model();
  Page->addWidget(
      new QLabel(QStringLiteral("Coming soon to an assembler near you! Battle mode... ")));
  Page->addWidget(
      new QLabel(QStringLiteral("Can you write code to control your tanks and defeat the enemy?")));
  auto* form = new QFormLayout;
  auto* folder = new QLineEdit(QString::fromStdString(m.eBattleFolder));
  folder->setObjectName("eBattleFolder");
  QObject::connect(folder, &QLineEdit::textChanged,
                   [&m](const QString& t) { m.eBattleFolder = t.toStdString(); });
  form->addRow(QStringLiteral("Folder containing competitor binary code."), folder);
  auto* type = new QComboBox;
  type->setObjectName("nBattleType");
  type->addItems(
      {"Last Tank Driving", "Destroy Headquarters", "Avoid The Voskulator", "Quorvinzone"});
  type->setCurrentIndex(m.nBattleType);
  QObject::connect(type, &QComboBox::currentIndexChanged, [&m](int i) { m.nBattleType = i; });
  form->addRow(QStringLiteral("Game:"), type);
  auto* house = new QCheckBox(QStringLiteral("House Bots"));
  house->setObjectName("cbHouseBots");
  house->setChecked(m.cbHouseBots);
  QObject::connect(house, &QCheckBox::toggled, [&m](bool b) { m.cbHouseBots = b; });
  form->addRow(house);
  auto number = [&form](const char* name, const char* label, double& value) {
    auto* e = new QSpinBox;
    e->setObjectName(name);
    // QSpinBox ends at 99 by default, so the range must come before the value; otherwise 250 would
    // be cut to 99.
    e->setRange(0, 1000000);
    // The model holds a double and the box shows whole numbers: 2.7 appears as 2, but the model
    // keeps 2.7 until the user changes the box.
    e->setValue(static_cast<int>(value));
    // value refers to the model's field and not to a local, so the capture stays valid after
    // number returns.
    QObject::connect(e, &QSpinBox::valueChanged, [&value](int v) { value = v; });
    form->addRow(QString::fromUtf8(label), e);
  };
  number("jceBattleTeamSize", "Team size:", m.jceBattleTeamSize);
  number("jceBattleFuelCount", "Fuel count:", m.jceBattleFuelCount);
  auto* code = new QLineEdit(QString::fromStdString(m.eGameCode));
  code->setObjectName("eGameCode");
  QObject::connect(code, &QLineEdit::textChanged,
                   [&m](const QString& t) { m.eGameCode = t.toStdString(); });
  auto* randomize = new QPushButton(QStringLiteral("<- Randomize"));
  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(code);
  codeRow->addWidget(randomize);
  form->addRow(QStringLiteral("Game Code:"), codeRow);
  auto* rand = new QCheckBox(QStringLiteral("Randomize"));
  rand->setObjectName("cbBattleRandCode");
  rand->setChecked(m.cbBattleRandCode);
  QObject::connect(rand, &QCheckBox::toggled, [&m](bool b) { m.cbBattleRandCode = b; });
  form->addRow(rand);
  Page->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* play = new QPushButton(QStringLiteral("Play"));
  buttons->addWidget(play);
  buttons->addWidget(new QPushButton(QStringLiteral("Pause")));
  buttons->addWidget(new QPushButton(QStringLiteral("Stop")));
  buttons->addStretch(1);
  Page->addLayout(buttons);
  auto* events = new QPlainTextEdit;
  events->setObjectName("mEvents");
  events->setReadOnly(true);
  Page->addWidget(events, 1);
  // Copies the battle's text and game code to the widgets. A changed code fires textChanged, which
  // only writes the same text back to the model.
  auto show = [this, events, code] {
    events->setPlainText(QString::fromStdString(battle.mEvents.text()));
    code->setText(QString::fromStdString(window_.model().eGameCode));
  };
  show();
  QObject::connect(randomize, &QPushButton::clicked, [this, show] {
    battle.btnBattleRandomizeClick();
    show();
  });
  QObject::connect(play, &QPushButton::clicked, [this, show] {
    battle.Button1Click();
    show();
  });
  // tsBattleEnter: the page shows.
  struct EnterFilter : QObject {
    std::function<void()> onShow;
    // Runs the callback on a Show event, then passes the event on, so the page still handles it.
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && onShow) onShow();
      return QObject::eventFilter(o, e);
    }
  };
  // The layout must already be installed on its page here; without a parent widget no filter is
  // added and showing the page refreshes nothing.
  if (QWidget* page = Page->parentWidget()) {
    auto* filter = new EnterFilter;
    // Parented to the page, so it is deleted with it.
    filter->setParent(page);
    filter->onShow = [this, show] {
      battle.tsBattleEnter();
      show();
    };
    page->installEventFilter(filter);
  }
}

}  // namespace tarn
