#pragma once
// The main window's start-up, settings, assembly, recent-files, template,
// colour and Battle areas in one owner, so that the window wires them with a
// few lines: it constructs this, fills the hooks that reach its own areas
// (the source tabs, the save prompts) and calls the entry points from its
// buttons, menus and close event.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/AssemblyArea.h"
#include "ide/BattlePage.h"
#include "ide/EditorOptions.h"
#include "ide/GotoDefinition.h"
#include "ide/RecentFiles.h"
#include "ide/SettingsBinding.h"
#include "ide/SourceTemplates.h"
#include "ide/Startup.h"
#include "platform/SettingsStore.h"

class QMenu;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarn {

class StartupAreas {
 public:
  // Window: the main window's services; Parent: the main window widget (the
  // dialogs' parent); Prompt: null for the Qt message boxes.
  StartupAreas(WindowServices& Window, QWidget* Parent,
               std::unique_ptr<MessagePrompt> Prompt = nullptr);
  ~StartupAreas();

  platform::SettingsStore store;
  SettingsBinding binding;
  std::unique_ptr<MessagePrompt> prompt;
  Startup startup;
  SourceTemplatesArea templates;
  EditorOptions editorOptions;
  BattlePage battle;
  GotoDefinition gotoDefinition;
  std::unique_ptr<RecentFiles> recentFiles;

  // The editor of a source record, null when it has none.
  std::function<TQelEditor*(int Source)> EditorOf;
  // After every press of Assemble (the report log, focus, register consoles).
  std::function<void()> AfterAssemble;

  // The assembler and the memory image, made at the first assembly (the
  // image is large, and a start must be quick).
  AssemblyArea& assembly();
  // Whether the first assembly has made it yet.
  bool hasAssembly() const { return engine_ != nullptr; }
  AssemblyArea::Hooks assemblyHooks;
  // Makes the engine over another owner's assembly (unset: its own).
  std::function<std::unique_ptr<AssemblyEngine>()> MakeEngine;
  bool bAssembling() const;
  // The Assemble button and menu item.
  void AssBTNClick();

  // The start: the creation steps, the window's stored bounds, then the
  // start-up timer. Args without the program name.
  void FormCreate(const std::vector<std::string>& Args);
  // The close event: false keeps the window open. Before FormCreate (a
  // window made by a test) only the check-save questions are asked and no
  // settings are written.
  bool FormClose();
  void FormDestroy();

  // Widgets on the window's pages and menus.
  void addFileMenuItems(QMenu* File);  // the five templates and "&Reopen"
  void addEditMenuItems(QMenu* Edit);  // "Gamble"
  void buildBattlePage(QVBoxLayout* Page);
  void buildOptionsButtons(QVBoxLayout* Page);  // "Clear all registry settings", "Set Editor Font"
  QPushButton* btnClearAllRegistrySettings = nullptr;

 private:
  // The assembly's links into the editors' lines and margins.
  void applyLinks();

  WindowServices& window_;
  QWidget* parent_;
  bool started_ = false;
  std::unique_ptr<AssemblyEngine> engine_;
  QTimer startUpTimer_;
};

}  // namespace tarn
