// PC keys through the real window to every machine that has a keyboard:
// the NASCOM 2 matrix, the Membership Card keypad, the Ostrel's switches,
// the Next's half-rows and the navigation codes of the CP/M, Ostrel and
// Morvo; and what the emulation pages do when shown and entered: the CP/M
// terminal over the screen with the focus, the side-panel box.
#include <QCheckBox>
#include <QKeyEvent>

#include "MachineKeysProbe.h"
#include "ide/EmulationPages.h"
#include "ide/EmulatorFrontEnd.h"
#include "ide/MainWindowTestSupport.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

constexpr int kSpectrum48K = 0, kCpm = 5, kNascom = 6, kOstrel = 8, kMembership = 9, kNext = 14,
              kMorvo = 18;

class MachineKeysTest : public MainWindowFixture {
 protected:
  void select(int item) {
    window->model().eRomFolder = dir.string();
    window->model().eCPM_Path = (dir / "drive.bin").string();
    window->model().combMachineType = item;
    window->emulator->run.combMachineTypeChange();
    ProbeTakeInput(session());
  }
  EmulationSession& session() { return window->emulator->session; }
  // Sent where the key would arrive: the focused control, else the window.
  void key(QEvent::Type type, int qtKey, const QString& text = {}) {
    QWidget* to = window->focusWidget() ? window->focusWidget() : window.get();
    QKeyEvent e(type, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(to, &e);
  }
  void press(int qtKey, const QString& text = {}) { key(QEvent::KeyPress, qtKey, text); }
  void release(int qtKey) { key(QEvent::KeyRelease, qtKey); }
  template <class T>
  T* child(const char* name) {
    return window->findChild<T*>(name);
  }
};

TEST_F(MachineKeysTest, NascomMatrixFollowsTheTableOnTheEmulatorPage) {
  select(kNascom);
  window->showPage(MainPage::tsEmulation);
  struct Case {
    int qtKey, row, mask;
  } cases[] = {{Qt::Key_Q, 5, 0x10},      {Qt::Key_Comma, 4, 0x02},      {Qt::Key_Left, 2, 0x40},
               {Qt::Key_Return, 0, 0x02}, {Qt::Key_Apostrophe, 0, 0x40}, {Qt::Key_3, 5, 0x08}};
  const auto idle = ProbeNascomKeyRows(session());
  for (const Case& c : cases) {
    press(c.qtKey);
    auto rows = idle;
    rows[static_cast<std::size_t>(c.row)] &= static_cast<uint8_t>(~c.mask);
    EXPECT_EQ(ProbeNascomKeyRows(session()), rows) << std::hex << c.qtKey;
    release(c.qtKey);
    EXPECT_EQ(ProbeNascomKeyRows(session()), idle) << std::hex << c.qtKey;
  }
  // Off the emulation page the matrix stays as it is.
  window->showPage(MainPage::tsSource);
  press(Qt::Key_Q);
  EXPECT_EQ(ProbeNascomKeyRows(session()), idle);
  release(Qt::Key_Q);
}

TEST_F(MachineKeysTest, MembershipKeypadOnTheSecondPageUnlessItsConsoleHasTheKeys) {
  select(kMembership);
  window->showPage(MainPage::tsEmulation2);
  // While the card's console has the focus the keys are its own.
  auto* console = child<QWidget>("qelCMembership");
  ASSERT_NE(console, nullptr);
  console->setFocus();
  press(Qt::Key_A);
  EXPECT_EQ(ProbeMembershipKeypad(session())[10], 0);
  release(Qt::Key_A);
  console->clearFocus();
  struct Case {
    int qtKey, pad;
  } cases[] = {{Qt::Key_A, 10}, {Qt::Key_0, 0}, {Qt::Key_7, 7}, {Qt::Key_F, 15}};
  for (const Case& c : cases) {
    press(c.qtKey);
    std::array<uint8_t, 16> down{};
    down[static_cast<std::size_t>(c.pad)] = 1;
    EXPECT_EQ(ProbeMembershipKeypad(session()), down) << c.pad;
    release(c.qtKey);
    EXPECT_EQ(ProbeMembershipKeypad(session()), (std::array<uint8_t, 16>{})) << c.pad;
  }
  // No Spectrum key moves there; on the first page the keypad is left alone.
  const auto rows = ProbeKeyRows(session(), false);
  window->showPage(MainPage::tsEmulation);
  press(Qt::Key_A);
  EXPECT_EQ(ProbeMembershipKeypad(session())[10], 0);
  release(Qt::Key_A);
  EXPECT_EQ(rows, ProbeKeyRows(session(), false));
}

TEST_F(MachineKeysTest, OstrelButtonsAndNavigationCodesOnAnyPage) {
  select(kOstrel);
  window->showPage(MainPage::tsSource);
  struct Case {
    int qtKey, flag;
    std::string input;
  } cases[] = {{Qt::Key_Left, 0, "\x11"},
               {Qt::Key_Z, 0, ""},
               {Qt::Key_Right, 1, "\x12"},
               {Qt::Key_X, 1, ""},
               {Qt::Key_Space, 2, ""}};
  for (const Case& c : cases) {
    press(c.qtKey);
    std::array<uint8_t, 3> down{};
    down[static_cast<std::size_t>(c.flag)] = 1;
    EXPECT_EQ(ProbeOstrelButtons(session()), down) << c.flag;
    EXPECT_EQ(ProbeTakeInput(session()), c.input) << c.flag;
    release(c.qtKey);
    EXPECT_EQ(ProbeOstrelButtons(session()), (std::array<uint8_t, 3>{})) << c.flag;
  }
  // Typed characters reach the running machine from its own page only.
  RunControl& run = window->emulator->run;
  run.EmulatorRun();
  ASSERT_TRUE(run.running());
  ProbeTakeInput(session());
  press(Qt::Key_B, "b");
  EXPECT_EQ(ProbeTakeInput(session()), "");
  window->showPage(MainPage::tsEmulation2);
  press(Qt::Key_B, "b");
  EXPECT_EQ(ProbeTakeInput(session()), "\x02") << "b through the Ostrel's key map";
  run.EmulatorStop();
}

TEST_F(MachineKeysTest, EachMachineItsOwnKeyHookAndTheNextItsOwnHalfRows) {
  struct Case {
    int item, qtKey;
    std::string input;
  } cases[] = {{kCpm, Qt::Key_Left, "\x13"},   {kCpm, Qt::Key_PageUp, "\x12"},
               {kCpm, Qt::Key_Delete, "\x07"}, {kMorvo, Qt::Key_Left, "\x11"},
               {kMorvo, Qt::Key_End, "\x1F"},  {kOstrel, Qt::Key_Home, "\x15"},
               {kNascom, Qt::Key_Left, ""},    {kSpectrum48K, Qt::Key_Left, ""}};
  for (const Case& c : cases) {
    select(c.item);
    window->showPage(MainPage::tsSource);
    press(c.qtKey);
    release(c.qtKey);
    EXPECT_EQ(ProbeTakeInput(session()), c.input) << c.item << " " << std::hex << c.qtKey;
  }

  select(kNext);
  window->showPage(MainPage::tsEmulation);
  const auto spectrum = ProbeKeyRows(session(), false);
  press(Qt::Key_A);
  EXPECT_EQ(ProbeKeyRows(session(), true)[1], 0xFE);
  EXPECT_EQ(ProbeKeyRows(session(), false), spectrum);
  release(Qt::Key_A);
  EXPECT_EQ(ProbeKeyRows(session(), true)[1], 0xFF);
}

TEST_F(MachineKeysTest, EnteringTheEmulationPageReleasesAHeldSpectrumKey) {
  select(kSpectrum48K);
  window->showPage(MainPage::tsEmulation);
  press(Qt::Key_A);
  ASSERT_EQ(ProbeKeyRows(session(), false)[1], 0xFE);
  // Released away from the page: the machine still holds it ...
  window->showPage(MainPage::tsSource);
  release(Qt::Key_A);
  EXPECT_EQ(ProbeKeyRows(session(), false)[1], 0xFE);
  // ... until either emulation page is entered.
  window->showPage(MainPage::tsEmulation2);
  EXPECT_EQ(ProbeKeyRows(session(), false),
            (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(MachineKeysTest, CpmTerminalCoversTheScreenAndTakesTheFocus) {
  window->show();
  auto* screen = child<QWidget>("EmulatorScreen");
  auto* panel = child<QWidget>("pTerminalPanel");
  auto* terminal = child<QWidget>("qelcTerminal");
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(panel->parentWidget(), screen);
  ASSERT_EQ(terminal->parentWidget(), panel);
  // The panel hides the whole picture; the terminal sits in its middle.
  auto covered = [&] {
    const QRect t = terminal->geometry();
    return panel->geometry() == screen->rect() &&
           (t.width() >= panel->width() ||
            std::abs(t.center().x() - panel->rect().center().x()) <= 1);
  };

  select(kCpm);
  window->showPage(MainPage::tsEmulation);
  EXPECT_TRUE(terminal->isVisible());
  EXPECT_TRUE(covered());
  EXPECT_EQ(window->focusWidget(), terminal);
  screen->resize(screen->width() + 30, screen->height() + 20);
  EXPECT_TRUE(covered()) << "follows the screen's size";

  // Typed into the terminal, letters reach the CP/M console; a running
  // machine's page keeps the keys from the controls but the character
  // still types.
  press(Qt::Key_D, "d");
  EXPECT_EQ(ProbeTakeInput(session()), "d");
  RunControl& run = window->emulator->run;
  run.EmulatorRun();
  ASSERT_TRUE(run.running());
  ProbeTakeInput(session());
  press(Qt::Key_Left);
  press(Qt::Key_D, "d");
  EXPECT_EQ(ProbeTakeInput(session()),
            "\x13"
            "d")
      << "the machine's cursor code only, not the terminal's too";
  run.EmulatorStop();

  select(kSpectrum48K);
  EXPECT_FALSE(terminal->isVisible());
  window->showPage(MainPage::tsSource);
  window->showPage(MainPage::tsEmulation);
  EXPECT_EQ(window->focusWidget(), screen);

  // The NASCOM lays out its own screen: no terminal either.
  select(kNascom);
  EXPECT_FALSE(terminal->isVisible());
  // The front-panel machines leave the first page as it was.
  select(kCpm);
  select(kMembership);
  EXPECT_TRUE(terminal->isVisibleTo(screen));
}

TEST_F(MachineKeysTest, SidePanelBoxHidesAndShowsTheSidePanel) {
  window->show();
  auto* box = child<QCheckBox>("cbEmulatorPanelVisible");
  auto* side = child<QWidget>("pcEmulator1");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(side, nullptr);
  window->showPage(MainPage::tsEmulation);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(side->isVisible());
  box->click();
  EXPECT_FALSE(window->model().cbEmulatorPanelVisible);
  EXPECT_FALSE(side->isVisible());
  EXPECT_TRUE(box->isVisible()) << "the box stays to bring the panel back";
  box->click();
  EXPECT_TRUE(window->model().cbEmulatorPanelVisible);
  EXPECT_TRUE(side->isVisible());
  // A stored "off" read at start-up hides it and clears the box.
  window->model().cbEmulatorPanelVisible = false;
  window->emulationPages->settingsRead();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(side->isVisible());
}

}  // namespace
}  // namespace tarn
