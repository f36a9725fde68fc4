/*
 * Takes the settings through starts and closes of the program against a file in a temporary
 * folder. Each start or close opens its own store on that file, so the disk is the one thing that
 * links two windows in a test. A start fills the window's model and leaves its complaints in
 * mDebugMemo, which is why the tests also check that the memo is empty after a good read. A close
 * writes the model back and reports failure by its result and a message box.
 */
#include "ide/WindowSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ide/SettingsSchema.h"
#include "platform/SettingsStore.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The Python test looks up this same section name, so a change in how key paths are encoded has to
// be made in both places.
const char kSection[] = "[software.Halvenor.Vovodiz%20Z80._v1.00._users.App]\n";

class WindowSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_winset_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The tarn subfolder is not made here, so tests that save without calling writeFile also check
    // that it gets created.
    file_ = dir_ + "/tarn/settings.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void writeFile(const std::string& text) {
    fs::create_directories(dir_ + "/tarn");
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // start reads it.
    std::ofstream(file_) << text;
  }
  // One start of the program: a fresh window reads the settings.
  void start(RecordingWindow& window) {
    platform::SettingsStore store(file_);
    WindowSettings(store, window.model(), &window).ExtractFromRegistry();
  }
  bool close(RecordingWindow& window) {
    platform::SettingsStore store(file_);
    return WindowSettings(store, window.model(), &window).SaveToRegistry();
  }
  std::string dir_, file_;
};

TEST_F(WindowSettingsTest, SchemaListsEveryValueOnce) {
  std::set<std::string> names;
  int read = 0;
  for (const SettingDef& d : SettingsSchema()) {
    // insert().second is false for a name already in the set, and the name is then printed.
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    // Write-only entries still have to be unique but are left out of the count of 150.
    if (!(d.flags & SettingDef::kWriteOnly)) ++read;
  }
  EXPECT_EQ(read, 150);
  EXPECT_EQ(std::string(SettingsSchema().front().name), "FormLeft");
  EXPECT_EQ(std::string(SettingsSchema()[149].name), "odBackupDir_InitialDir");
}

TEST_F(WindowSettingsTest, AFreshFolderGivesTheDesignStateWithItsExceptions) {
  RecordingWindow window;
  WindowModel& m = window.model();
  m.jceKeloBaud = 2000000;  // the control's design value; the read default differs
  // Set to true first, so that the false expected below has to come from the load and not from the
  // model's initial state.
  m.cbBattleRandCode = m.cbHouseBots = true;
  start(window);
  EXPECT_EQ(m.jceKeloBaud, 115200);
  EXPECT_EQ(m.jceBackupCount, 9);
  EXPECT_EQ(m.jceHexPanelLHS_BPL, 16);
  EXPECT_EQ(m.jceHexPanelRHS_BPL, 16);
  EXPECT_EQ(m.mDBPn(1).lines(), std::vector<std::string>{"(a = 128) and (hl > 42) and (hl < 60)"});
  EXPECT_TRUE(m.mDBPn(2).empty());
  EXPECT_FALSE(m.cbBattleRandCode);
  EXPECT_FALSE(m.cbHouseBots);
  EXPECT_EQ(m.combMachineType, -1);
  EXPECT_EQ(m.FireupCount, 0);
  EXPECT_EQ(m.mUserNotes.lines(), std::vector<std::string>{"You can make your own notes here..."});
  EXPECT_TRUE(m.cbEmulatorPanelVisible);
  EXPECT_FALSE(m.bHeavenOrHell);
  EXPECT_TRUE(m.mDebugMemo.empty()) << m.mDebugMemo.text();
}

TEST_F(WindowSettingsTest, ValuesSurviveARestart) {
  {
    RecordingWindow window;
    start(window);
    WindowModel& m = window.model();
    // A negative number checks that the sign survives the stored form.
    m.FormLeft = -20;
    m.combMachineType = 4;
    m.cbMFD_WP3 = true;
    m.cbMWD_WP = false;
    m.jceKeloBaud = 2000000;
    m.jceMouseWheelProp = 0.45;
    m.jceTTR_Label = 30.7;  // stored truncated
    // The space and the comma check that a value is neither split nor cut short.
    m.eCPM_Path = "drives/a b, c.bin";
    // The line break has to be encoded, since a setting takes one line of the file.
    m.mUserNotes.setText("line 1\nline 2");
    // Rows 0 and 32 are the two ends of the terminal's 33 rows.
    m.qelTorvexRows[0] = "> hello";
    m.qelTorvexRows[32] = "last row";
    m.eKavraNewStart = "8000";  // read but never written
    m.jceGIFDelay = 9;          // written but never read
    m.mDBPn(3).setText("(a = 1)");
    ASSERT_TRUE(close(window));
  }
  RecordingWindow window;
  start(window);
  const WindowModel& m = window.model();
  EXPECT_EQ(m.FormLeft, -20);
  EXPECT_EQ(m.combMachineType, 4);
  EXPECT_TRUE(m.cbMFD_WP3);
  EXPECT_FALSE(m.cbMWD_WP);
  EXPECT_EQ(m.jceKeloBaud, 2000000);
  EXPECT_DOUBLE_EQ(m.jceMouseWheelProp, 0.45);
  EXPECT_EQ(m.jceTTR_Label, 30);
  EXPECT_EQ(m.eCPM_Path, "drives/a b, c.bin");
  EXPECT_EQ(m.mUserNotes.lines(), (std::vector<std::string>{"line 1", "line 2"}));
  EXPECT_EQ(m.qelTorvexRows[0], "> hello");
  EXPECT_EQ(m.qelTorvexRows[32], "last row");
  EXPECT_EQ(m.eKavraNewStart, "C000");
  EXPECT_EQ(m.jceGIFDelay, 4);
  EXPECT_EQ(m.mDBP[3].lines(), std::vector<std::string>{"(a = 1)"});
  // The first start found no count and left it at 0, which the close saved; reading a stored count
  // adds one. In the junk test a stored 4 becomes 5 in the same way.
  EXPECT_EQ(m.FireupCount, 1);
  EXPECT_TRUE(window.model().mDebugMemo.empty()) << window.model().mDebugMemo.text();
}

TEST_F(WindowSettingsTest, JunkValuesGetTheirDefaultsAndAreNamed) {
  // The good values show that plain decimal (3) and $ with hex digits (4) are both accepted.
  writeFile(std::string(kSection) +
            "FormLeft=abc\n"
            "DisplayUpdateRate=$00000000000000FF\n"  // outside 1..10
            "jceNumSoundBuffers=lots\n"
            "bAllowNoises=maybe\n"
            "combMachineType=3\n"
            "FireupCount=$0000000000000004\n"
            "KeloBaud=\n");  // empty: the default, and no junk
  RecordingWindow window;
  // FormLeft falls back to what the model holds before the load, so 33 has to survive the
  // unreadable "abc".
  window.model().FormLeft = 33;
  start(window);
  const WindowModel& m = window.model();
  EXPECT_EQ(m.FormLeft, 33);
  EXPECT_EQ(m.sbDisplayUpdateRate, 6);
  EXPECT_EQ(m.jceNumSoundBuffers, 6);
  EXPECT_FALSE(m.cbAllowNoises);
  EXPECT_EQ(m.combMachineType, 3);
  EXPECT_EQ(m.FireupCount, 5);
  EXPECT_EQ(m.jceKeloBaud, 115200);
  ASSERT_EQ(m.mDebugMemo.count(), 1u);
  // The names do not follow the file, where jceNumSoundBuffers stands before bAllowNoises.
  EXPECT_EQ(m.mDebugMemo.line(0),
            "Settings that could not be read were given their defaults: FormLeft, "
            "DisplayUpdateRate, bAllowNoises, jceNumSoundBuffers.");
}

TEST_F(WindowSettingsTest, MalformedLinesAreIgnoredAndNamedAndTheGoodValuesKept) {
  // The bad lines come before the section, so the reader has to recover from them to find
  // eGameCode.
  writeFile(std::string("\x01\x02 garbage [[[\n[unterminated\n") + kSection + "eGameCode=KEPT\n");
  RecordingWindow window;
  start(window);
  EXPECT_EQ(window.model().eGameCode, "KEPT");
  EXPECT_EQ(window.model().jceKeloBaud, 115200);
  // Several bad lines still give a single message.
  ASSERT_EQ(window.model().mDebugMemo.count(), 1u);
  EXPECT_EQ(window.model().mDebugMemo.line(0),
            "The settings file " + file_ + " has lines that are not settings; they are ignored.");
  // The close writes a clean file.
  ASSERT_TRUE(close(window));
  RecordingWindow next;
  start(next);
  EXPECT_EQ(next.model().eGameCode, "KEPT");
  EXPECT_TRUE(next.model().mDebugMemo.empty()) << next.model().mDebugMemo.text();
}

TEST_F(WindowSettingsTest, ShorterKeysAndTheDeveloperFlagAreRead) {
  // The same name under two keys shows which wins: the longer key's SECTION beats BASE.
  // EditorFontSize stands only under the shortest key and is still found, as $0C = 12. The flag
  // comes from a separate key.
  writeFile(
      "[software.Halvenor.Vovodiz%20Z80]\neGameCode=BASE\nEditorFontSize=$000000000000000C\n"
      "[software.Halvenor.Vovodiz%20Z80._v1.00]\neGameCode=SECTION\n"
      "[software.Halvenor.Qel%20Globals._v1.00._users.Low%20Security]\n"
      "bHeavenOrHell=$FFFFFFFFFFFFFFFF\n");
  RecordingWindow window;
  start(window);
  EXPECT_EQ(window.model().eGameCode, "SECTION");
  EXPECT_EQ(window.model().EditorFontSize, 12);
  EXPECT_TRUE(window.model().bHeavenOrHell);
}

TEST_F(WindowSettingsTest, ClearedSettingsAreNotWritten) {
  RecordingWindow window;
  start(window);
  window.model().bSaveSettings = false;
  // Skipping the save counts as success, and the missing file shows that the start did not write
  // one either.
  ASSERT_TRUE(close(window));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(WindowSettingsTest, AnUnreadableFileAndAnUnwritableFolderAreReported) {
  // A folder where the file should be: it can be neither read nor written.
  fs::create_directories(file_);
  RecordingWindow window;
  start(window);
  const WindowModel& m = window.model();
  EXPECT_EQ(m.jceKeloBaud, 115200);
  // The start tests writing as well as reading, so the user learns at once that changes will be
  // lost.
  ASSERT_EQ(m.mDebugMemo.count(), 2u);
  EXPECT_EQ(m.mDebugMemo.line(0),
            "Cannot read the settings file " + file_ + "; the settings start from their defaults.");
  EXPECT_EQ(m.mDebugMemo.line(1), "Cannot write the settings file " + file_ +
                                      ". Changes to the settings in this run will not be kept.");
  EXPECT_FALSE(close(window));
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0],
            "The settings could not be saved. Cannot write the settings file " + file_ + ".");
}

TEST_F(WindowSettingsTest, TheSavedFileReadsWithPythonsConfigParser) {
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  RecordingWindow window;
  start(window);
  // Row 10 is stored as TorvexTerm0A, its index in two hex digits.
  window.model().qelTorvexRows[10] = "row ten";
  ASSERT_TRUE(close(window));
  const std::string script = dir_ + "/read.py";
  // RawConfigParser leaves % signs in values alone, and optionxform = str keeps the case of names;
  // by default they are lowered, and two that differ only in case would clash.
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.RawConfigParser()\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1])\n"
                           "s = c['software.Halvenor.Vovodiz%20Z80._v1.00._users.App']\n"
                           "print(len(s), s['KeloBaud'], s['bMFD_WP0'], s['eCPM_Path'], "
                           "s['TorvexTerm0A'], s['jceMouseWheelProp'])\n";
  const std::string out = dir_ + "/out.txt";
  ASSERT_EQ(std::system(("python3 " + script + " " + file_ + " > " + out).c_str()), 0);
  // In the expected text 115200 appears as hex 1C200, and a true flag as sixteen F digits.
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  // 150 values, less the two read-only ones, plus the two written only, and
  // the terminal's 33 rows in place of one name.
  EXPECT_EQ(text.str(), "182 $000000000001C200 $FFFFFFFFFFFFFFFF cpm_drive.bin row ten 0.3\n");
}

}  // namespace
}  // namespace tarn
