#pragma once
// The program's start-up and shutdown as the main window runs them: the
// order of the creation steps, the main source from the command line, the
// one-shot start-up message with its run counter, "Clear all registry
// settings" with its chain of confirmations, and the close and destroy
// order. The window supplies each step's work as a hook and the dialogs
// through a prompt, so the order and the dialogs are tested without a
// display.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarn {

namespace platform {
class SettingsStore;
}
class SettingsBinding;
class WindowServices;

// The window's message dialogs.
class MessagePrompt {
 public:
  enum class Kind { Warning, Error, Information, Confirmation, Plain };
  enum class Buttons { Ok, OkCancel, YesNo };
  enum class Answer { Ok, Cancel, Yes, No };
  virtual ~MessagePrompt() = default;
  virtual Answer Ask(Kind K, const std::string& Text, Buttons B) = 0;
};

// The first command-line parameter and whether that file exists.
struct CommandLineFile {
  bool present = false;
  std::string name;
  bool exists = false;
};
CommandLineFile GetCommandLineFile(const std::vector<std::string>& Args);

// The start-up message for a run counter; empty for none.
std::string StartUpMessageText(int64_t FireupCount);

// The steps of the main window's creation, in their order.
enum class CreateStep {
  ClearEmulatorText,
  CreateScriptInterpreter,
  ClearPresetsAndBreakpointFiles,
  ShowSpectrumPageAndHideTemplates,
  CreateGif,
  CreateHighlightingTries,
  InitTarnEditor,
  AddNewFileSource,
  ResetMemoryCells,
  ExtractFromRegistry,
  ElevatePriority,
  ShowBitsAndPieces,
  InitSymbolsAndTokens,
  InstallIdleHandler,
  RecentFiles,
  WireTorvexAndColdReset,
  WireConsoles,
  InitExtraFormsHandling,
  BuildPortMapAndCompile,
  InitGraphicFiles,
  CodeWindowScrollRange,
  OpenSound,
  ResetMachine,
};
inline constexpr int kCreateStepCount = static_cast<int>(CreateStep::ResetMachine) + 1;
const char* CreateStepName(CreateStep Step);

// The steps of the destruction, in their order.
enum class DestroyStep {
  ClosePorts,
  CloseBreakpointOutputFiles,
  FreeNubrinScreen,
  CloseExtraFormsHandling,
  DestroyTarnEditor,
  FreeTokens,
  FreeHighlightingTries,
  CloseSound,
};

class Startup {
 public:
  Startup(WindowServices& Window, platform::SettingsStore& Store, SettingsBinding& Binding,
          MessagePrompt& Prompt)
      : window_(Window), store_(Store), binding_(Binding), prompt_(Prompt) {}

  // The work of each step; a step without a hook is skipped.
  std::map<CreateStep, std::function<void()>> createHooks;
  std::map<DestroyStep, std::function<void()>> destroyHooks;
  // Opens the main source (TarnLoadMainSource); errors are caught and ignored.
  std::function<void(const std::string&)> TarnLoadMainSource;
  // The check-save questions of the close; false when the user cancelled.
  std::function<bool()> TarnCheckSave, KavraCheckSave, KavraNewCheckSave;
  // The first-run message also shows the Notes page.
  std::function<void()> ShowNotesPage;
  // Sound output opened at start-up (its result is the sound-open flag).
  std::function<bool()> SoundOpen;

  // The creation handler: every step in order. Args are the program's
  // command-line parameters (without the program name).
  void FormCreate(const std::vector<std::string>& Args);
  // The start-up timer's one shot, two seconds after start.
  void StartUpTimerTimer();
  void btnClearAllRegistrySettingsClick();
  void DeleteAllSettings();
  // The close handler: true when the window may close ("free").
  bool FormClose();
  void FormDestroy();

  bool bSoundOpen() const { return soundOpen_; }
  bool bStartUpTimerEnabled() const { return timerEnabled_; }
  // The main source chosen at start-up (empty or "NEWFILE.ASM": none opened).
  const std::string& startupMainSource() const { return mainSource_; }

 private:
  void run(CreateStep Step);
  void run(DestroyStep Step);
  void extractFromRegistry(const std::vector<std::string>& Args);
  using Kind = MessagePrompt::Kind;
  using Buttons = MessagePrompt::Buttons;
  using Answer = MessagePrompt::Answer;

  WindowServices& window_;
  platform::SettingsStore& store_;
  SettingsBinding& binding_;
  MessagePrompt& prompt_;
  bool soundOpen_ = false;
  bool timerEnabled_ = true;
  std::string mainSource_;
};

}  // namespace tarn
