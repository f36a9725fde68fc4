/*
 * Drives the main window from creation to destruction as ordered steps whose work is supplied from
 * outside as hooks. FormCreate walks the creation steps; its settings step loads the window model
 * and picks the main source, and some later steps read that model to decide whether they run.
 * FormClose asks the save questions and writes the settings back, then FormDestroy releases things
 * in its own order. The flags soundOpen_ and bSaveSettings carry earlier decisions into that last
 * stage.
 */
#include "ide/Startup.h"

#include <exception>
#include <filesystem>

#include "ide/SettingsBinding.h"
#include "ide/SettingsSchema.h"
#include "platform/SettingsStore.h"
#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

// Only the first argument counts. A name not found on disk still comes back as present, and a
// folder or a failed lookup gives exists = false without an exception.
CommandLineFile GetCommandLineFile(const std::vector<std::string>& Args) {
  CommandLineFile f;
  if (Args.empty()) return f;
  f.present = true;
  f.name = Args.front();
  std::error_code ec;
  f.exists = std::filesystem::is_regular_file(f.name, ec);
  return f;
}

// Matches exact counts only: 2 to 999, for example, give an empty string, which StartUpTimerTimer
// takes as no dialog.
std::string StartUpMessageText(int64_t FireupCount) {
  switch (FireupCount) {
    case 0:
      return "This seems to be the first time you have run Tarn\r"
             "Please look at the Notes tab for advice on starting out...";
    case 1:
      return "Did you know that nine out of ten users find \"helpful\" hint messages like this "
             "on start-up really annoying?\rI mean, like REALLY, REALLY, annoying.\rNot just "
             "mildy... ah... right... I won't do it again... sorry...";
    case 1000:
      return "You've run Tarn 1000 times...\rGood gods, haven't you grown tired of Z80 "
             "programming yet?";
    case 10000:
      return "You've run Tarn 10,000 times...\rHeroic? Insane? Who knows... I'll tell you at "
             "1,000,000 times...";
    default:
      return {};
  }
}

// The table is indexed by the enum's value, so its order must follow CreateStep exactly. A name
// left out would still compile and leave a null pointer at the end.
const char* CreateStepName(CreateStep Step) {
  static const char* const kNames[kCreateStepCount] = {"ClearEmulatorText",
                                                       "CreateScriptInterpreter",
                                                       "ClearPresetsAndBreakpointFiles",
                                                       "ShowSpectrumPageAndHideTemplates",
                                                       "CreateGif",
                                                       "CreateHighlightingTries",
                                                       "InitTarnEditor",
                                                       "AddNewFileSource",
                                                       "ResetMemoryCells",
                                                       "ExtractFromRegistry",
                                                       "ElevatePriority",
                                                       "ShowBitsAndPieces",
                                                       "InitSymbolsAndTokens",
                                                       "InstallIdleHandler",
                                                       "RecentFiles",
                                                       "WireTorvexAndColdReset",
                                                       "WireConsoles",
                                                       "InitExtraFormsHandling",
                                                       "BuildPortMapAndCompile",
                                                       "InitGraphicFiles",
                                                       "CodeWindowScrollRange",
                                                       "OpenSound",
                                                       "ResetMachine"};
  const int i = static_cast<int>(Step);
  return i >= 0 && i < kCreateStepCount ? kNames[i] : "";
}

// find adds no entry for a step without a hook, and the second test avoids calling an empty
// std::function, which would throw.
void Startup::run(CreateStep Step) {
  if (auto h = createHooks.find(Step); h != createHooks.end() && h->second) h->second();
}

void Startup::run(DestroyStep Step) {
  if (auto h = destroyHooks.find(Step); h != destroyHooks.end() && h->second) h->second();
}

// Steps run in enum order, so reordering CreateStep reorders the start. ExtractFromRegistry must
// stay ahead of ElevatePriority, ShowBitsAndPieces and OpenSound, which test settings it loads.
void Startup::FormCreate(const std::vector<std::string>& Args) {
  for (int s = 0; s < kCreateStepCount; ++s) {
    const auto step = static_cast<CreateStep>(s);
    if (step == CreateStep::ExtractFromRegistry) {
      extractFromRegistry(Args);
      run(step);
    } else if (step == CreateStep::OpenSound) {
      // With noises off SoundOpen is not called and the flag is false, so FormDestroy leaves out
      // CloseSound. The step's hook runs either way.
      soundOpen_ = window_.model().cbAllowNoises && SoundOpen && SoundOpen();
      run(step);
    } else if (step == CreateStep::ElevatePriority) {
      if (window_.model().cbElevatePriority) run(step);
    } else if (step == CreateStep::ShowBitsAndPieces) {
      if (window_.model().bHeavenOrHell) run(step);
    } else {
      run(step);
    }
  }
  timerEnabled_ = true;
}

void Startup::extractFromRegistry(const std::vector<std::string>& Args) {
  WindowModel& model = window_.model();
  binding_.Load();
  // The command line's file when it exists, else the last main source.
  const CommandLineFile cmd = GetCommandLineFile(Args);
  if (cmd.present && cmd.exists) {
    std::error_code ec;
    // Made absolute because FormClose copies this name into InitialFile: game.asm opened from
    // /work is kept as /work/game.asm, whatever folder the next start has.
    const auto full = std::filesystem::absolute(cmd.name, ec);
    mainSource_ = ec ? cmd.name : full.string();
  } else {
    mainSource_ = model.InitialFile;
  }
  // Slot 0 gets the name even when nothing is loaded below; FormClose reads it from there.
  window_.sources().SourceFiles[0].FileName = mainSource_;
  if (mainSource_.empty() || mainSource_ == "NEWFILE.ASM" || !TarnLoadMainSource) return;
  try {
    TarnLoadMainSource(mainSource_);
  } catch (const std::exception&) {
    // A main source that cannot be opened leaves the tab empty.
  }
}

void Startup::StartUpTimerTimer() {
  if (!timerEnabled_) return;
  // Cleared before the dialog, so a second tick while it is open returns at once.
  timerEnabled_ = false;
  const int64_t count = window_.model().FireupCount;
  const std::string text = StartUpMessageText(count);
  if (text.empty()) return;
  // Comes before Ask, which waits for an answer, because the first-run text points to that page.
  if (count == 0 && ShowNotesPage) ShowNotesPage();
  prompt_.Ask(Kind::Information, text, Buttons::Ok);
}

void Startup::DeleteAllSettings() {
  store_.RegDeleteBaseKey(kSettingsBase);
  window_.model().bSaveSettings = false;
}

void Startup::btnClearAllRegistrySettingsClick() {
  static const char* const kWarnings[] = {
      "You really want me to clear the registry?", "What? All of it?", "Every last bit?",
      "I don't think any other software is going to like that... REALLY? I mean... REALLY "
      "CLEAR ALL THE REGISTRY SETTINGS?\r\rAre you completely mad?",
      "Okay then... don't say I didn't warn you... on your head be it..."};
  for (const char* text : kWarnings) {
    if (prompt_.Ask(Kind::Error, text, Buttons::OkCancel) != Answer::Ok) {
      prompt_.Ask(Kind::Plain,
                  "Phew... thank fuck for that... are you insane? Pressing \"Clear all registry "
                  "settings?\"",
                  Buttons::Ok);
      return;
    }
  }
  // The text says deleted, but that happens only after Ok here: five warnings and this one make
  // six Ok answers in a row.
  if (prompt_.Ask(Kind::Confirmation, "All Tarn's registry settings deleted...",
                  Buttons::OkCancel) == Answer::Ok) {
    DeleteAllSettings();
    return;
  }
  // Nothing has been deleted; the dialogs only pretend otherwise.
  Answer r = Answer::Cancel;
  const char* const kBack = "Well... okay... would you like them back?";
  // Yes followed by No ends quietly, since r is still Cancel; the other paths reach the offer in
  // kBack.
  if (prompt_.Ask(Kind::Error, "Oh, it's no good trying to cancel now, they're all gone...",
                  Buttons::YesNo) == Answer::Yes) {
    if (prompt_.Ask(Kind::Error, "You should have listened before, I warned you, didn't I?",
                    Buttons::YesNo) == Answer::Yes)
      r = prompt_.Ask(Kind::Information, kBack, Buttons::OkCancel);
  } else {
    // Any answer but Yes asks again, so this loop has no other way out.
    while (prompt_.Ask(Kind::Error,
                       "Oh, yes they are...You should have listened before, I warned you, "
                       "didn't I?",
                       Buttons::YesNo) != Answer::Yes) {
    }
    r = prompt_.Ask(Kind::Information, kBack, Buttons::OkCancel);
  }
  if (r == Answer::Ok)
    prompt_.Ask(Kind::Information, "Shazam! They're all back again. Don't do it again!",
                Buttons::OkCancel);
}

// An unset check counts as consent. The first refusal returns before anything is stored, so a
// cancelled close writes no settings.
bool Startup::FormClose() {
  if (TarnCheckSave && !TarnCheckSave()) return false;
  if (KavraCheckSave && !KavraCheckSave()) return false;
  if (KavraNewCheckSave && !KavraNewCheckSave()) return false;
  WindowModel& model = window_.model();
  // Must precede Save: this is the name extractFromRegistry falls back on at the next start.
  model.InitialFile = window_.sources().SourceFiles[0].FileName;
  binding_.Save();
  return true;
}

// The steps are listed by hand, not looped over, so a new DestroyStep runs only once it is added
// here.
void Startup::FormDestroy() {
  run(DestroyStep::ClosePorts);
  run(DestroyStep::CloseBreakpointOutputFiles);
  run(DestroyStep::FreeNubrinScreen);
  // The memory-window placements are settings too: after "Clear all
  // registry settings" they are not written either.
  if (window_.model().bSaveSettings) run(DestroyStep::CloseExtraFormsHandling);
  run(DestroyStep::DestroyTarnEditor);
  run(DestroyStep::FreeTokens);
  run(DestroyStep::FreeHighlightingTries);
  if (soundOpen_) run(DestroyStep::CloseSound);
}

}  // namespace tarn
