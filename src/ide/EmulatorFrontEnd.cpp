/*
 * Joins the emulated machines, the areas that control them and the emulator page's widgets, mostly
 * by filling function hooks. The constructor hands the areas *this as their host and sets the
 * hooks that need no widget; createPage builds the widgets and sets the hooks that draw into them.
 * A drawn Spectrum picture goes from area.ScreenChanged to screenTools, whose PictureChanged hook
 * gives screen the buffer to paint. The window calls start once to power on, and assembled passes
 * each finished assembly on to run and panel.
 */
#include "ide/EmulatorFrontEnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/qt/QelEditor.h"
#include "ide/DataBreakpointsWidget.h"
#include "ide/EmulatorScreen.h"
#include "ide/LineBreakpoints.h"
#include "ide/LoaderChars.h"
#include "ide/RegisterPanelWidget.h"
#include "ide/RunControlWidget.h"
#include "ide/ScreenMouseFilter.h"
#include "ide/ScreenToolsArea.h"
#include "memory/Z80Registers.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {
// The emulator messages memo follows the model's memo line by line.
class MemoView : public MemoListener {
 public:
  explicit MemoView(QPlainTextEdit* Edit) : edit_(Edit) {}
  void lineAdded(const Memo&, const std::string& line) override {
    edit_->appendPlainText(QString::fromStdString(line));
  }
  void cleared(const Memo&) override { edit_->clear(); }
  void changed(const Memo& memo) override {
    // CR LF pairs become single line feeds: "a\r\nb" is set as "a\nb", two lines.
    edit_->setPlainText(QString::fromStdString(memo.text()).replace("\r\n", "\n"));
  }

 private:
  QPlainTextEdit* edit_;
};
}  // namespace

// The members are built in the header's order, and each takes references to earlier ones (run
// needs area and panel), so reordering the declarations would pass on unbuilt objects. The widget
// pointers are not yet initialised when the areas receive *this.
EmulatorFrontEnd::EmulatorFrontEnd(WindowServices& Window)
    : window(Window),
      session(Window),
      area(Window.model(), Window.sources(), session.memory(), session.machines(), *this),
      panel(Window.model(), Window.sources(), session.registers(), session.memory(),
            session.machines(), area, *this),
      run(Window.model(), session.registers(), session.memory(), session.machines(), area, panel,
          *this),
      overlay(session.registers(), session.memory(), area, *this),
      dataBreakpoints(Window.model(), session.memory(), session.breakpointEngine(),
                      session.bridge(), *this) {
  run.ClearPagingPresets = [this] { session.clearPagingPresets(); };
  overlay.setSymbols(session.symbols());
  run.SetSoundPacing = [this](bool on) { session.setSoundPacing(on); };
  const auto countersAndMargins = [this] {
    session.showEmulatorCounters();
    LinkEditorLinesToCells(*this, session.memory());
  };
  run.ShowCountersAndMargins = countersAndMargins;
  // Every frame end while the emulation is followed in the source: the
  // counters only; walking every cell fifty times a second would cost more
  // than the frame, and the lines' links change only with an assembly.
  area.RefreshFollowedSource = [this] { session.showEmulatorCounters(); };
  overlay.SetStatus0 = [this](const std::string& t) { window.model().StatusBar1[0] = t; };
}

EmulatorFrontEnd::~EmulatorFrontEnd() {
  // The model belongs to the window and would keep a bare pointer to mEmuView_, which dies with
  // this object and writes into a widget of the page deleted next.
  window.model().mEmulatorMessages.setListener(nullptr);
  // The page's widgets hold the areas; they go first.
  delete page_;
}

void EmulatorFrontEnd::showMainPage(HostPage Page) {
  // Following the run in the source ends before the page changes, even when no ShowPage hook is
  // set.
  if (Page == HostPage::Emulation || Page == HostPage::Emulation2)
    area.bShowEmulationInSource = false;
  if (ShowPage) ShowPage(Page);
}

void EmulatorFrontEnd::showEmulatorMessagesPage() {
  if (pcEmulator1 && mEmu) pcEmulator1->setCurrentWidget(mEmu);
}

void EmulatorFrontEnd::clearFocus() {
  if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
}

void EmulatorFrontEnd::processMessages() {
  QApplication::processEvents();
}

void EmulatorFrontEnd::editorCreated(TQelEditor& Editor) {
  breakpoints.attach(Editor);
  // The earlier handler is captured before the assignment replaces it, so it still runs, ahead of
  // the stop. Attaching the same editor twice would chain the stop twice.
  Editor.View.OnActivity = [this, before = Editor.View.OnActivity] {
    if (before) before();
    run.StopIfRunning();
  };
}

QWidget* EmulatorFrontEnd::createPage(QWidget* Parent) {
  auto* page = new QWidget(Parent);
  page_ = page;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(2, 2, 2, 2);
  auto* left = new QVBoxLayout;
  screen = new EmulatorScreen(page);
  screen->setObjectName("EmulatorScreen");
  screen->setBitmap(&area.spectrumBitmap());
  left->addWidget(screen, 1);
  controls = new RunControlWidget(run, window.model(), page);
  left->addWidget(controls);
  row->addLayout(left, 3);

  pcEmulator1 = new QTabWidget(page);
  pcEmulator1->setObjectName("pcEmulator1");
  registers = new RegisterPanelWidget(panel, pcEmulator1);
  pcEmulator1->addTab(registers, "Registers");
  mEmu = new QPlainTextEdit(pcEmulator1);
  mEmu->setObjectName("mEmu");
  mEmu->setReadOnly(true);
  pcEmulator1->addTab(mEmu, "Emulator");
  dataBreakpointsPage = new DataBreakpointsWidget(dataBreakpoints, window.model(), pcEmulator1);
  pcEmulator1->addTab(dataBreakpointsPage, "Breakpoint Code");
  // The limits override the 3 to 1 split: at about 1600 pixels the panel's quarter would be 400
  // and is raised to 420; at 2800 it would be 700 and is held at 560.
  pcEmulator1->setMinimumWidth(420);
  pcEmulator1->setMaximumWidth(560);
  row->addWidget(pcEmulator1, 1);

  mEmuView_ = std::make_unique<MemoView>(mEmu);
  window.model().mEmulatorMessages.setListener(mEmuView_.get());

  screenTools =
      std::make_unique<ScreenToolsArea>(window, session.memory(), session.tape(), pcEmulator1);
  pcEmulator1->addTab(screenTools->spectrumOptionsPage(), "Spectrum Options");
  screenTools->connectMachines(session.machines(), area.renderer());
  // setBitmap keeps only the address, so the buffer must outlive this call. A new picture also
  // takes the place of blanked_, which ends any blanked cells.
  screenTools->screens.PictureChanged = [this](const PixelBuffer& b) {
    screen->setBitmap(&b);
    screen->frameChanged();
  };
  new ScreenMouseFilter(
      screen, screenTools->mouse, [this] { return screen->pictureRect(); },
      [this] {
        const PixelBuffer* b = screenTools->screens.picture();
        return b ? QSize(b->width, b->height) : QSize(640, 512);
      });
  area.NubrinScreenChanged = [this](bool bNewFrame) {
    screenTools->UpdateEmulatorScreen_Nubrin(bNewFrame);
  };
  area.ScreenChanged = [this] { screenTools->spectrumDrawn(area.spectrumBitmap()); };
  registers->OnIntEnabledClick = [this](bool on) {
    // IFF2 is the Z80's saved copy of IFF1, which RETN restores; EI and DI likewise set both.
    session.registers().IFF1 = on;
    session.registers().IFF2 = on;
  };
  run.StateChanged = [this] { controls->refresh(); };
  // The run keys work from every page of the window.
  QWidget* top = Parent ? Parent->window() : page;
  // The shortcut belongs to the top window but the connection to page, so once the page is deleted
  // a key no longer calls into this object.
  const auto key = [page, top](Qt::Key k, auto slot) {
    auto* s = new QShortcut(QKeySequence(k), top);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, page, slot);
  };
  key(Qt::Key_F7, [this] { run.EmulatorStep(); });
  key(Qt::Key_F8, [this] { run.EmulatorRun(); });
  key(Qt::Key_F9, [this] { run.EmulatorStop(); });
  key(Qt::Key_F4, [this] { run.EmulatorToggleFollow(); });
  return page;
}

void EmulatorFrontEnd::blankScreenCell(int CX, int CY) {
  if (!screen || !screen->bitmap()) return;
  // The first blanking copies the shown picture, leaving the machine's own buffer untouched;
  // further ones find blanked_ already shown and add their cell to it.
  if (screen->bitmap() != &blanked_) blanked_ = *screen->bitmap();
  Mode4BlankCell(blanked_, CX, CY);
  screen->setBitmap(&blanked_);
  screen->frameChanged();
}

void EmulatorFrontEnd::start() {
  session.powerOn();
  panel.InitRegisterConsoles();
  // The idle handler: once the queue is empty, at a gentle pace.
  idle_ = std::make_unique<QTimer>();
  idle_->setInterval(50);
  // idle_ is declared after overlay and so destroyed before it: no tick can reach a dead overlay.
  QObject::connect(idle_.get(), &QTimer::timeout, [this] { overlay.IdleHandler(); });
  idle_->start();
}

void EmulatorFrontEnd::assembled() {
  run.EmulatorAssembled();
  panel.InitRegisterConsoles();
}

}  // namespace tarn
