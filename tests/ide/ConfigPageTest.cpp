// The Config page: every option of the settings has one control (here or on
// another page), a control writes its model value and runs its handler, the
// value survives a save and a load, and the code-flags box swaps the code
// page's panels for the assembly's code memo.
#include "ide/ConfigPage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <map>
#include <variant>

#include "ide/AssemblyArea.h"
#include "ide/CodeWindowPage.h"
#include "ide/MainWindowTestSupport.h"
#include "ide/SettingsBinding.h"
#include "ide/SettingsSchema.h"
#include "ide/StartupAreas.h"
#include "ide/TestApp.h"
#include "platform/SettingsStore.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// The map joins two lists, the options this page shows and the names owned elsewhere, and counts
// how often each name occurs. The schema is then checked against it. A setting in neither list
// reads as 0, because the lookup creates a zero entry, and one in both reads as 2, so either slip
// fails with the setting's name.
TEST(ConfigPageTest, EveryCheckBoxAndNumberSettingHasExactlyOneHome) {
  std::map<std::string, int> homes;
  for (const ConfigOption& o : ConfigOptions()) {
    ASSERT_NE(FindSetting(o.setting), nullptr) << o.setting;
    ++homes[o.setting];
    // Only an option placed on the same row as another may leave its caption empty.
    EXPECT_TRUE(o.sameRow || *o.caption) << o.setting << " has no caption";
  }
  for (const char* n : ConfigOwnedElsewhere()) {
    ASSERT_NE(FindSetting(n), nullptr) << n;
    ++homes[n];
  }
  RecordingWindow window;
  for (const SettingDef& def : SettingsSchema()) {
    // The field is a variant of pointers into the model, and the pointer's type tells what kind of
    // value the setting holds. Strings, memos and string lists are left out of the count, so a
    // text setting may lack a control without failing here.
    const SettingField f = def.field(window.model());
    const bool number = !std::holds_alternative<std::string*>(f) &&
                        !std::holds_alternative<Memo*>(f) &&
                        !std::holds_alternative<std::vector<std::string>*>(f);
    // Settings of kind Fireup are exempt from the rule of one home.
    if (number && def.kind != SettingKind::Fireup) {
      EXPECT_EQ(homes[def.name], 1) << def.name;
    }
  }
  // The first run's page is the editor options.
  EXPECT_STREQ(ConfigTabCaption(ConfigTab::Editor), "Editor");
}

// The process id in the file name keeps test runs side by side from sharing a file. Removing it
// before and after each test means the first store starts without one.
class ConfigPageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestApp();
    file = (std::filesystem::temp_directory_path() /
            ("tarn_config_" + std::to_string(::getpid()) + ".ini"))
               .string();
    std::filesystem::remove(file);
  }
  void TearDown() override { std::filesystem::remove(file); }
  std::string file;
};

// The inner block destroys the first window, store, binding and page before a second set is built
// on the same file. The values checked at the end can therefore have come only through the saved
// settings.
TEST_F(ConfigPageStoreTest, ControlsWriteTheModelRunTheirHandlersAndSurviveARestart) {
  {
    RecordingWindow window;
    platform::SettingsStore store(file);
    SettingsBinding binding(store, window);
    std::vector<std::string> ran;
    // Handlers are registered under setting names, while findChild takes the names of the
    // controls: BackupFileCount here is jceBackupCount there. Each lambda copies the pointer n,
    // which stays valid because it points to a string literal.
    for (const char* n :
         {"bStrictMode", "BackupFileCount", "bMouseWheelFraction", "jceMouseWheelProp", "eMorvoHD"})
      binding.onChange(n, [&ran, &window, n] {
        // The other radio button is off by the time its partner acts.
        if (std::string(n) == "bMouseWheelFraction") {
          EXPECT_FALSE(window.model().rbMouseWheelFixedLines);
        }
        ran.push_back(n);
      });
    ConfigPage page(window.model(), binding);
    // A click toggles the box, so the later check for true holds only if it starts off.
    ASSERT_FALSE(window.model().cbStrictMode);
    page.findChild<QCheckBox*>("cbStrictMode")->click();
    page.findChild<QDoubleSpinBox*>("jceBackupCount")->setValue(3);
    page.findChild<QRadioButton*>("rbMouseWheelFraction")->click();
    page.findChild<QDoubleSpinBox*>("jceMouseWheelProp")->setValue(0.55);
    auto* hd = page.findChild<QLineEdit*>("eMorvoHD");
    // With all the text selected, insert replaces the old path; without the selection it would add
    // to it at the cursor.
    hd->selectAll();
    hd->insert("drives/hd.img");
    const WindowModel& m = window.model();
    EXPECT_TRUE(m.cbStrictMode);
    EXPECT_EQ(m.jceBackupCount, 3);
    EXPECT_TRUE(m.rbMouseWheelFraction);
    EXPECT_FALSE(m.rbMouseWheelFixedLines);
    EXPECT_DOUBLE_EQ(m.jceMouseWheelProp, 0.55);
    EXPECT_EQ(m.eMorvoHD, "drives/hd.img");
    // Comparing the whole list checks the order and also that each edit ran its handler once. A
    // second run, or a run caused by another control's edit, would add an entry.
    EXPECT_EQ(ran,
              (std::vector<std::string>{"bStrictMode", "BackupFileCount", "bMouseWheelFraction",
                                        "jceMouseWheelProp", "eMorvoHD"}));
    // A model change from code shows only after a refresh, and runs nothing.
    ran.clear();
    window.model().cbAllowNoises = true;
    page.refreshFromModel();
    EXPECT_TRUE(page.findChild<QCheckBox*>("cbAllowNoises")->isChecked());
    EXPECT_TRUE(ran.empty());
    // Saving takes the values from the model, so cbAllowNoises, set from code and not by its box,
    // is expected back after the load too.
    ASSERT_TRUE(binding.Save());
  }
  RecordingWindow window;
  platform::SettingsStore store(file);
  SettingsBinding binding(store, window);
  ConfigPage page(window.model(), binding);
  // The page was built from the new window's model before anything was loaded. This hook has to be
  // in place before Load, since it is what brings the loaded values into the controls.
  binding.afterAll = [&page] { page.refreshFromModel(); };
  binding.Load();
  EXPECT_TRUE(page.findChild<QCheckBox*>("cbStrictMode")->isChecked());
  EXPECT_TRUE(page.findChild<QCheckBox*>("cbAllowNoises")->isChecked());
  EXPECT_EQ(page.findChild<QDoubleSpinBox*>("jceBackupCount")->value(), 3);
  EXPECT_TRUE(page.findChild<QRadioButton*>("rbMouseWheelFraction")->isChecked());
  EXPECT_FALSE(page.findChild<QRadioButton*>("rbMouseWheelFixedLines")->isChecked());
  EXPECT_DOUBLE_EQ(page.findChild<QDoubleSpinBox*>("jceMouseWheelProp")->value(), 0.55);
  EXPECT_EQ(page.findChild<QLineEdit*>("eMorvoHD")->text(), "drives/hd.img");
}

// The window's settings file lives in a folder of the test's own.
class ConfigPageWindowTest : public MainWindowFixture {
 protected:
  // The variable must point to the test's folder before the base class sets up. The old value is
  // copied into a string because the pointer from getenv may not survive the setenv.
  void SetUp() override {
    const char* old = getenv("XDG_CONFIG_HOME");
    keep = old ? old : "";
    hadConfig = old != nullptr;
    configDir =
        std::filesystem::temp_directory_path() / ("tarn_config_mw_" + std::to_string(::getpid()));
    std::filesystem::remove_all(configDir);
    setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    MainWindowFixture::SetUp();
  }
  // This undoes SetUp in reverse: the base class finishes while the variable still names the
  // test's folder, then the variable is restored, and the folder goes last.
  void TearDown() override {
    MainWindowFixture::TearDown();
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(configDir);
  }
  // Takes the setting's name, bShowCodeFlags, not the model's cbShowCodeFlags. The cast is
  // unchecked, so the setting must be one shown as a check box.
  QCheckBox* box(const char* Setting) {
    return static_cast<QCheckBox*>(window->configPage->control(Setting));
  }
  std::string keep;
  // Tells a variable that was unset from one that was set but empty; keep is an empty string in
  // both cases.
  bool hadConfig = false;
  std::filesystem::path configDir;
};

TEST_F(ConfigPageWindowTest, CodeFlagsSwapThePanelsForTheAssemblysCodeMemo) {
  window->openMainSource(write("main.asm", "  org 0x8000\n  ld a,1\n  ret\n"));
  ASSERT_TRUE(window->AssembleMainSource()) << window->model().mDebugMemo.text();
  CodeWindowPage& code = *window->codePage;
  // isHidden reports the widget's own hidden state, so it works even if the window itself is not
  // on screen, where isVisible would be false.
  EXPECT_FALSE(code.qelhpCodeWinLHS->isHidden());
  EXPECT_TRUE(code.TarnHexMemo->isHidden());
  box("bShowCodeFlags")->click();
  EXPECT_TRUE(window->model().cbShowCodeFlags);
  EXPECT_TRUE(code.qelhpCodeWinLHS->isHidden());
  EXPECT_TRUE(code.qelhpCodeWinRHS->isHidden());
  EXPECT_FALSE(code.TarnHexMemo->isHidden());
  EXPECT_TRUE(code.TarnHexMemo->isReadOnly());
  const Memo& memo = window->session->assembly().TarnHexMemo;
  ASSERT_GT(memo.count(), 0u);
  // Splitting gives one item per line, and a trailing line break would give one too many. The
  // count and the last line together show that the whole memo was copied.
  EXPECT_EQ(code.TarnHexMemo->toPlainText().split('\n').size(),
            static_cast<qsizetype>(memo.count()));
  EXPECT_EQ(code.TarnHexMemo->toPlainText().split('\n').last().toStdString(),
            memo.line(memo.count() - 1));
  // The program at 8000 is ld a,1, which is 3E 01, and ret, which is C9.
  EXPECT_TRUE(code.TarnHexMemo->toPlainText().contains("8000  3E 01 C9"));
  box("bShowCodeFlags")->click();
  EXPECT_FALSE(code.qelhpCodeWinLHS->isHidden());
  EXPECT_TRUE(code.TarnHexMemo->isHidden());
}

TEST_F(ConfigPageWindowTest, LoadedSettingsShowInTheControlsAndRunTheirHandlers) {
  WindowModel& m = window->model();
  m.cbShowCodeFlags = true;
  m.cbDetailedReports = true;
  m.jceHexPanelLHS_BPL = 8;
  ASSERT_TRUE(window->session->binding.Save());
  m.cbShowCodeFlags = false;
  m.cbDetailedReports = false;
  m.jceHexPanelLHS_BPL = 16;
  // Saved are on, on and 8; the model and controls now go back to off, off and 16. Without this
  // the checks after Load could pass on values that were never reloaded.
  window->configPage->refreshFromModel();
  window->session->binding.Load();
  EXPECT_TRUE(box("bShowCodeFlags")->isChecked());
  EXPECT_TRUE(box("bDetailedReports")->isChecked());
  EXPECT_EQ(static_cast<QDoubleSpinBox*>(window->configPage->control("HexPanelLHS_BPL"))->value(),
            8);
  // Their handlers ran: the memo shows, the left panel is 8 bytes wide.
  EXPECT_FALSE(window->codePage->TarnHexMemo->isHidden());
  EXPECT_EQ(window->codePage->qelhpCodeWinLHS->model().DataBytesPerLine(), 8u);
  // The first run's start-up message turns to the editor options.
  window->configPage->tabs->setCurrentIndex(0);
  window->session->startup.ShowNotesPage();
  // The enum's value doubles as the tab's index, so the order of the tabs and of ConfigTab must
  // agree.
  EXPECT_EQ(window->configPage->tabs->currentIndex(), static_cast<int>(ConfigTab::Editor));
}

}  // namespace
}  // namespace tarn
