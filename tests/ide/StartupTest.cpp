/*
 * Runs the program's start, settings and close over a settings file in a temporary folder. A
 * ProgramRun bundles a window, a store, the binding between them, a scripted prompt and the
 * Startup under test; making another over the same file plays the next start of the program.
 * FormCreate loads the settings, FormClose saves them unless a save check refuses or they were
 * cleared, and FormDestroy runs the shutdown steps. Hooks, callbacks and scripted answers must be
 * in place before the call they are meant to affect, and a run must be closed before its settings
 * can show up in the next one.
 */
#include "ide/Startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "ide/SettingsBinding.h"
#include "ide/SettingsSchema.h"
#include "platform/SettingsStore.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Answer = MessagePrompt::Answer;

// Answers the dialogs from a script and keeps their texts.
class ScriptedPrompt : public MessagePrompt {
 public:
  std::deque<Answer> answers;
  std::vector<std::string> texts;
  Answer Ask(Kind, const std::string& Text, Buttons) override {
    texts.push_back(Text);
    // An empty script means OK, so tests that set no answers accept whatever they are asked, and a
    // script may leave out its last OK.
    if (answers.empty()) return Answer::Ok;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
};

// One run of the program over a settings file.
struct ProgramRun {
  // Members are built in the order they are declared, not in the order of this list. The binding
  // needs the store and window, and startup needs the other four, so it has to stay last.
  explicit ProgramRun(const std::string& file) : store(file), binding(store, window) {}
  RecordingWindow window;
  platform::SettingsStore store;
  SettingsBinding binding;
  ScriptedPrompt prompt;
  Startup startup{window, store, binding, prompt};
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_startup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The folders in between don't exist yet, so a save has to create them along with the file.
    file = dir + "/config/tarn/settings.ini";
  }
  void TearDown() override { fs::remove_all(dir); }
  // Opens a store of its own for each call, so it sees what has reached the file and not what a
  // run still holds. "<missing>" tells an absent setting from one stored as empty text.
  std::string stored(const std::string& name) {
    platform::SettingsStore store(file);
    std::string text;
    const std::string key =
        platform::SettingsStore::RegKeyPath(kSettingsBase, kSettingsSection, kSettingsUser);
    return store.RegTryReadString(key, name, text) ? text : "<missing>";
  }
  std::string dir, file;
};

TEST_F(StartupTest, AFreshStartThenQuitWritesEverySettingWithItsDefault) {
  {
    ProgramRun run(file);
    run.startup.FormCreate({});
    EXPECT_EQ(run.window.model().FireupCount, 0);
    ASSERT_TRUE(run.startup.FormClose());
    run.startup.FormDestroy();
  }
  ASSERT_TRUE(fs::exists(file));
  WindowModel fresh;
  // The design value of InitialFile is replaced by the name a start without a source is expected
  // to save.
  fresh.InitialFile = "NEWFILE.ASM";
  int checked = 0;
  for (const SettingDef& def : SettingsSchema()) {
    if (def.flags & SettingDef::kReadOnly) continue;
    // A setting of rows is stored under a name per row; row 0 is expected to be there and empty.
    if (def.kind == SettingKind::Rows) {
      EXPECT_EQ(stored(SettingRowName(def, 0)), "") << def.name;
      continue;
    }
    // A fixed default that differs from the design value is what the read
    // gives a fresh window.
    if (def.fixedDefault) {
      // The default goes through the same reading code as a stored text, so it has to be in stored
      // form: "true" becomes the encoded -1 and "false" the encoded 0.
      ASSERT_TRUE(ApplySettingText(
          def, fresh,
          def.kind == SettingKind::Bool
              ? platform::SettingsStore::encodeInt(std::string(def.fixedDefault) == "true" ? -1 : 0)
              : std::string(def.fixedDefault)))
          << def.name;
    }
    // The run counter is compared with a plain 0, what a first run saves, and not with the model's
    // text.
    const std::string expected = def.kind == SettingKind::Fireup
                                     ? platform::SettingsStore::encodeInt(0)
                                     : SettingText(def, fresh);
    EXPECT_EQ(stored(def.name), expected) << def.name;
    ++checked;
  }
  // Keeps the loop from passing without checking much, should the schema shrink or the filters
  // skip too many settings.
  EXPECT_GT(checked, 100);
  EXPECT_EQ(stored("KeloBaud"), platform::SettingsStore::encodeInt(115200));
  EXPECT_EQ(stored("eKavraNewStart"), "<missing>") << "read only";
}

TEST_F(StartupTest, ClearingTheSettingsThenClosingWritesNothing) {
  {
    ProgramRun first(file);
    first.startup.FormCreate({});
    first.startup.FormClose();
  }
  ASSERT_NE(stored("FireupCount"), "<missing>");
  const auto sizeBefore = fs::file_size(file);
  {
    ProgramRun run(file);
    int placementsSaved = 0;
    // Counts how often the shutdown step that would save the extra forms' placements runs. After a
    // clear it must not, or the close would bring settings back.
    run.startup.destroyHooks[DestroyStep::CloseExtraFormsHandling] = [&] { ++placementsSaved; };
    run.startup.FormCreate({});
    // The first run saved 0, so this one counts 1. Further down, the run after the clear finds no
    // counter and is back at 0.
    EXPECT_EQ(run.window.model().FireupCount, 1);
    run.startup.btnClearAllRegistrySettingsClick();  // OK to every dialog
    EXPECT_EQ(stored("FireupCount"), "<missing>");
    const auto afterClear = fs::last_write_time(file);
    // A changed setting gives the close something to save, so the unchanged write time and the
    // missing bAllowNoises both show that saving is off.
    run.window.model().cbAllowNoises = true;
    EXPECT_TRUE(run.startup.FormClose());
    run.startup.FormDestroy();
    EXPECT_EQ(placementsSaved, 0);
    EXPECT_EQ(fs::last_write_time(file), afterClear) << "the close wrote to the file";
  }
  EXPECT_LT(fs::file_size(file), sizeBefore);
  EXPECT_EQ(stored("bAllowNoises"), "<missing>");
  ProgramRun next(file);
  next.startup.FormCreate({});
  EXPECT_EQ(next.window.model().FireupCount, 0) << "the next start is a first run";
}

TEST_F(StartupTest, TheClearSettingsDialogChain) {
  const std::string phew =
      "Phew... thank fuck for that... are you insane? Pressing \"Clear all registry settings?\"";
  const std::string back = "Well... okay... would you like them back?";
  const std::string shazam = "Shazam! They're all back again. Don't do it again!";
  const std::string gone = "Oh, it's no good trying to cancel now, they're all gone...";
  const std::string warned = "You should have listened before, I warned you, didn't I?";
  const std::string yesTheyAre =
      "Oh, yes they are...You should have listened before, I warned you, didn't I?";
  const std::string deleted = "All Tarn's registry settings deleted...";
  struct Case {
    std::deque<Answer> answers;
    bool bDeleted;
    std::vector<std::string> tail;  // the texts after the five warnings (or the first)
  };
  const Answer O = Answer::Ok, C = Answer::Cancel, Y = Answer::Yes, N = Answer::No;
  // Five warnings each need an OK; a Cancel at one ends in phew with nothing lost. The sixth
  // dialog reports the deletion, and OK there is final. Cancel there leads on to gone, where Yes
  // brings warned and No brings yesTheyAre, repeated until Yes. In the fourth row Cancel, Yes,
  // Yes, OK thus shows gone, warned, back and shazam, the last answered by the empty script. Once
  // the sixth dialog is cancelled the settings end up present, even if the offer to bring them
  // back is declined.
  const Case cases[] = {
      {{C}, false, {phew}},
      {{O, O, O, O, C}, false, {phew}},
      {{O, O, O, O, O, O}, true, {deleted}},
      {{O, O, O, O, O, C, Y, Y, O}, false, {deleted, gone, warned, back, shazam}},
      {{O, O, O, O, O, C, Y, N}, false, {deleted, gone, warned}},
      {{O, O, O, O, O, C, N, N, Y, C}, false, {deleted, gone, yesTheyAre, yesTheyAre, back}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.back());
    ProgramRun run(file);
    run.startup.FormCreate({});
    // Saves the settings first, so there is a FireupCount in the file for the dialogs to delete or
    // keep.
    run.startup.FormClose();
    run.prompt.answers = c.answers;
    run.prompt.texts.clear();
    run.startup.btnClearAllRegistrySettingsClick();
    EXPECT_EQ(!run.window.model().bSaveSettings, c.bDeleted);
    EXPECT_EQ(stored("FireupCount") == "<missing>", c.bDeleted);
    // A Cancel at the first question means one warning was shown; the other rows get through five,
    // counting a fifth that was cancelled. What follows is compared with tail.
    const std::size_t skip = c.answers.front() == C ? 1 : 5;
    ASSERT_GE(run.prompt.texts.size(), skip);
    EXPECT_EQ(std::vector<std::string>(run.prompt.texts.begin() + static_cast<long>(skip),
                                       run.prompt.texts.end()),
              c.tail);
  }
}

// Three runs over one file have the counters 0, 1 and 2: a first-run message, a second message,
// then none. The timer fires twice in each run, yet one text at most is shown, and the notes page
// opens once over the three runs.
TEST_F(StartupTest, TheStartUpMessageFollowsTheRunCounterAndShowsOnce) {
  int notes = 0;
  for (int runNo = 0; runNo < 3; ++runNo) {
    ProgramRun run(file);
    run.startup.ShowNotesPage = [&] { ++notes; };
    run.startup.FormCreate({});
    run.startup.StartUpTimerTimer();
    run.startup.StartUpTimerTimer();
    if (runNo == 0) {
      ASSERT_EQ(run.prompt.texts.size(), 1u);
      EXPECT_EQ(run.prompt.texts[0].rfind("This seems to be the first time", 0), 0u);
    } else if (runNo == 1) {
      ASSERT_EQ(run.prompt.texts.size(), 1u);
      EXPECT_EQ(run.prompt.texts[0].rfind("Did you know that nine out of ten", 0), 0u);
    } else {
      EXPECT_TRUE(run.prompt.texts.empty());
    }
    // The close stores the counter; without it the next pass would be a first run again.
    run.startup.FormClose();
  }
  EXPECT_EQ(notes, 1);
  // The milestone messages hang on the exact count: 999 gives an empty text, 1000 and 10000 have
  // their own.
  EXPECT_EQ(StartUpMessageText(999), "");
  EXPECT_NE(StartUpMessageText(1000).find("1000 times"), std::string::npos);
  EXPECT_NE(StartUpMessageText(10000).find("10,000 times"), std::string::npos);
}

TEST_F(StartupTest, TheCommandLineFileWhenItExistsElseTheLastMainSource) {
  const std::string last = dir + "/last.asm", given = dir + "/given.asm";
  std::ofstream(last) << " nop\n";
  std::ofstream(given) << " halt\n";
  {
    ProgramRun run(file);
    run.startup.FormCreate({});
    // The name in source record 0 is saved at the close and becomes the last main source for the
    // runs below.
    run.window.sources().SourceFiles[0].FileName = last;
    run.startup.FormClose();
  }
  const struct {
    std::vector<std::string> args;
    std::string opened;
  } cases[] = {{{given}, given}, {{dir + "/missing.asm"}, last}, {{}, last}};
  // These runs are never closed, so what one of them opens can't change the saved name the next
  // one falls back on. A missing file on the command line counts as none given.
  for (const auto& c : cases) {
    ProgramRun run(file);
    std::string opened;
    run.startup.TarnLoadMainSource = [&](const std::string& f) { opened = f; };
    run.startup.FormCreate(c.args);
    EXPECT_EQ(opened, c.opened);
  }
  // An error while opening is ignored and the start goes on.
  ProgramRun run(file);
  bool reset = false;
  run.startup.TarnLoadMainSource = [](const std::string&) { throw std::runtime_error("bad"); };
  run.startup.createHooks[CreateStep::ResetMachine] = [&] { reset = true; };
  run.startup.FormCreate({});
  EXPECT_TRUE(reset);
}

TEST_F(StartupTest, CreationAndDestructionRunInTheirOrder) {
  ProgramRun run(file);
  std::vector<std::string> order;
  for (int s = 0; s < kCreateStepCount; ++s) {
    const auto step = static_cast<CreateStep>(s);
    // The step is captured by value, because the hook runs long after this pass of the loop has
    // ended.
    run.startup.createHooks[step] = [&order, step] { order.push_back(CreateStepName(step)); };
  }
  run.startup.FormCreate({});
  std::vector<std::string> expected;
  for (int s = 0; s < kCreateStepCount; ++s) {
    const auto step = static_cast<CreateStep>(s);
    // Priority and the developer tab only when their settings say so.
    if (step != CreateStep::ElevatePriority && step != CreateStep::ShowBitsAndPieces)
      expected.push_back(CreateStepName(step));
  }
  EXPECT_EQ(order, expected);

  std::vector<int> destroyed;
  // Hooks are set up to and including CloseSound. As no sound was opened, the expected run is just
  // steps 0 to 6.
  for (int s = 0; s <= static_cast<int>(DestroyStep::CloseSound); ++s)
    run.startup.destroyHooks[static_cast<DestroyStep>(s)] = [&destroyed, s] {
      destroyed.push_back(s);
    };
  run.startup.FormDestroy();
  EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "no sound was opened";
}

TEST_F(StartupTest, ACancelledCheckSaveKeepsTheWindowOpenAndWritesNothing) {
  ProgramRun run(file);
  run.startup.FormCreate({});
  int asked = 0;
  // Counts the call and then agrees. The Kavra check in the middle refuses, so the third check is
  // not reached and asked stays at 1.
  run.startup.TarnCheckSave = [&] { return ++asked, true; };
  run.startup.KavraCheckSave = [] { return false; };
  run.startup.KavraNewCheckSave = [&] { return ++asked, true; };
  EXPECT_FALSE(run.startup.FormClose());
  EXPECT_EQ(asked, 1);
  // Nothing has made the file by now: neither the start nor the refused close writes it.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(StartupTest, LoadingRunsTheHandlersOfChangedControlsOnly) {
  {
    ProgramRun run(file);
    run.startup.FormCreate({});
    run.window.model().cbAllowNoises = true;         // a check box that changes
    run.window.model().combMachineType = 3;          // a list: no handler
    run.window.model().eCPM_Path = "cpm_drive.bin";  // unchanged
    run.window.model().jceTTR_Label = 20;
    run.startup.FormClose();
  }
  ProgramRun run(file);
  std::vector<std::string> followed;
  for (const char* name : {"bAllowNoises", "combMachineType", "eCPM_Path", "jceTTR_Label"})
    run.binding.onChange(name, [] {});
  // This follow-up is tied to a setting that the first run left alone, and it is still expected to
  // run once.
  run.binding.after("jceKvn_DataExcess", [&] { followed.push_back("columns"); });
  const auto ran = run.binding.Load();
  // The handlers run in the binding's own order, not that of registration, where bAllowNoises came
  // first. combMachineType has changed and is loaded, but runs no handler, and eCPM_Path equals
  // the value already in the fresh window.
  EXPECT_EQ(ran, (std::vector<std::string>{"jceTTR_Label", "bAllowNoises"}));
  EXPECT_EQ(followed, (std::vector<std::string>{"columns"}));
  EXPECT_EQ(run.window.model().combMachineType, 3);
}

TEST_F(StartupTest, JunkInTheSettingsTakesItsDefaultAndTheStartGoesOn) {
  // Opening an ofstream doesn't create folders, so they are made first. The section has to be
  // spelled as the store writes its key path, or the two values would not be found at all.
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file) << "[software.Halvenor.Vovodiz%20Z80._v1.00._users.App]\n"
                         "DisplayUpdateRate=banana\nbAllowNoises=$FFFFFFFFFFFFFFFF\n";
  ProgramRun run(file);
  bool reset = false;
  run.startup.createHooks[CreateStep::ResetMachine] = [&] { reset = true; };
  run.startup.FormCreate({});
  EXPECT_TRUE(reset);
  // "banana" is no number, so the rate falls back to its default of 6.
  EXPECT_EQ(run.window.model().sbDisplayUpdateRate, 6);
  // Sixteen F digits are -1 as a signed 64-bit number, the same -1 that is encoded for true in the
  // defaults test.
  EXPECT_TRUE(run.window.model().cbAllowNoises);
}

}  // namespace
}  // namespace tarn
