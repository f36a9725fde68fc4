#pragma once
// The main window: the menu bar, the main pages, the assemble panel and the
// status bar, and the window services the core calls, forwarded to the area
// that owns each. Every area is a member created in createAreas(), the one
// place where areas are built and wired; an area knows the window model,
// the services it needs and a parent widget, never this class.
//
// A further area: a member below, built in createAreas() after the areas it
// needs, its widgets put into pageLayout(its page), and the window services
// it carries out overridden here and forwarded to it.
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ide/Dialogs.h"
#include "window/Memo.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QKeyEvent;

namespace tarn {

class EditorWordTables;
class FileCommands;
class FindArea;
class CpmTerminalPage;
class CodeWindowPage;
class ConfigPage;
class RunControl;
class RegisterPanel;
class FrontPanelsPage;
class EmulationSession;
class EmulationPages;
class KeyMapping;
class MemoryWindows;
class TimersPage;
class PcKeyboardState;
class EmulatorFrontEnd;
class KavraNewPage;
class KavraNewPageWindow;
class LinkWindow;
class LoaderCharsPages;
class NotesLink;
class PaletteTabs;
class Reports;
class SaveArea;
class SourceTabs;
class StartupAreas;
class TAboutForm;
class THistoryForm;
class TLicenseForm;

// The pages of pcMainApp in their order.
enum class MainPage : int {
  tsSource,
  tsTarnCode,
  tsTarnSyms,
  tsEmulation,
  tsEmulation2,
  tsGraphics,
  tsKavra,
  tsKavraNew,
  tsTorvex,
  tsBattle,
  tsStimulation,
  tsOptions,
  tsConfiguration,
  tsNotes,
  tsUserDebug,
  tsInternalDebugging,
  tsProfileData,
  tsBitsAndPieces,
  tsFunnyStuff,
  tsTarnSource,
  Count
};

class MainWindow : public QMainWindow, public WindowServices {
  // First, so that they outlive every area built over them.
  WindowModel model_;
  SourceTable sources_;

 public:
  // Dialogs: the prompts to use; null for the Qt dialogs.
  explicit MainWindow(std::unique_ptr<Dialogs> Dlg = nullptr, QWidget* Parent = nullptr);
  ~MainWindow() override;

  // ---- Pages ---------------------------------------------------------------
  QTabWidget* pcMainApp;
  QWidget* page(MainPage P) const { return pages_[static_cast<std::size_t>(P)]; }
  // The layout an area puts its widgets into.
  QVBoxLayout* pageLayout(MainPage P) const { return layouts_[static_cast<std::size_t>(P)]; }
  void showPage(MainPage P);
  // A double-click on the symbols page at (Line, Column) of its text: the
  // source line that text names is shown.
  void mSymbolsDblClick(int Line, int Column);
  void setPageVisible(MainPage P, bool Visible);
  MainPage activePage() const;
  bool SourcePageShown() const { return activePage() == MainPage::tsSource; }

  // ---- Areas (created in createAreas) ---------------------------------------
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<EditorWordTables> wordTables;  // the editors' highlighting words
  std::unique_ptr<SourceTabs> sourceTabs;
  std::unique_ptr<Reports> reports;
  std::unique_ptr<SaveArea> saveArea;
  std::unique_ptr<FindArea> findArea;
  std::unique_ptr<EmulatorFrontEnd> emulator;  // run control, registers, breakpoints, screen
  // The CP/M console over the emulator screen, its choices a side page: the
  // machine's output, typed keys into its input ring.
  CpmTerminalPage* cpmTerminal = nullptr;
  // The emulation pages' show, enter and exit, the terminal's place and the
  // side-panel box.
  std::unique_ptr<EmulationPages> emulationPages;
  // The PC keys as the running machine sees them.
  std::unique_ptr<KeyMapping> keyMapping;
  // The emulator's "Timers" tab, refreshed with the registers.
  TimersPage* timersPage = nullptr;
  // The memory windows the assembler's TARNMEM lists, after each assembly.
  std::unique_ptr<MemoryWindows> memoryWindows;
  void memoryWindowsAssembled();
  void memoryWindowsRefresh();
  void memoryWindowsClose();
  // The Emulator2 page's front panels and text I/O over their machines, and
  // the "Tarn Code" page's hex panels.
  FrontPanelsPage* frontPanels = nullptr;
  CodeWindowPage* codePage = nullptr;
  ConfigPage* configPage = nullptr;
  void HexPanelSetBaseAddr(int Panel, uint32_t Address) override;
  void Homebrew_VDU_Setup(int Mode) override;
  void MembershipDrive7Seg(int Position, uint8_t Value) override;
  void qelCMembership_WriteChar(uint8_t Ch) override;
  // The Kavra New page, made at the first entry of its tab, and its link to the window.
  KavraNewPage* kavraNew = nullptr;
  std::unique_ptr<KavraNewPageWindow> kavraNewLink;
  KavraNewPage& kavraNewPage();
  // Start-up and shutdown, settings, the Assemble button, recent files,
  // templates, colours and the Battle page.
  std::unique_ptr<StartupAreas> session;
  std::unique_ptr<FileCommands> fileCommands;
  std::unique_ptr<PaletteTabs> paletteTabs;
  // The "Mode 4" and "Edit Screen" pages, for the emulator side panel.
  std::unique_ptr<LoaderCharsPages> loaderCharsPages;
  // The development link: its page, console, port and side tab.
  std::unique_ptr<LinkWindow> linkWindow;
  THistoryForm* HistoryForm = nullptr;
  TAboutForm* AboutForm = nullptr;
  TLicenseForm* LicenseForm = nullptr;
  // The debug memo of the hidden FunnyStuff page.
  Memo mDbg{"mDbg"};
  // The memo of the internal-debugging page.
  Memo mInternalDebugging{"mInternalDebugging"};

  // ---- Controls -------------------------------------------------------------
  QSplitter* Splitter1;        // the source tabs over the report log
  QWidget* gbAssemble;         // the assemble panel at the bottom
  QHBoxLayout* gbAssembleRow;  // its row: the button, then the counts
  QPushButton* btnAssemble;
  QPushButton* btnAssembleEmu;
  QMenu *mnuFile, *mnuEdit, *mnuAssemble, *mnuHelp;

  // ---- Commands -------------------------------------------------------------
  void New1Click();
  void Open1Click();
  void SaveClick();
  void SaveAsClick();
  void SaveAllClick();
  void Exit1Click();
  void About1Click();
  // Assembles the main source; true when the assembly succeeded.
  bool AssembleMainSource(bool ThenEmulate = false);
  // The Assemble button and menu item (and Assemble then Emulate): the
  // window's assembly driver, through the run control when it stands.
  void AssBTNClick(bool ThenEmulate = false);
  // Opens FileName as the main source (the command line's file).
  void openMainSource(const std::string& FileName);
  // The hidden first-release page shows for the rest of the run once the
  // main source's first line asks for it (kFirstReleaseQuestion).
  static constexpr const char* kFirstReleaseQuestion = "Can I see the first release?";
  void ShowFirstReleaseOnRequest();
  // Option boxes that show or hide pages, run when a box changes.
  void cbEnableKavraClick();
  void cbExtraDebuggingTabClick();
  void cbShowInternalDebuggingClick();
  // The disassemblers' definitions: set by their pages. The close asks them
  // after the sources, Save All saves the Kavra one after the sources.
  std::function<DialogResult()> KavraCheckSave, KavraNewCheckSave;
  std::function<void()> KavraSave;
  // The check-saves that run before the window closes; false stops the close.
  bool QueryClose();

  // ---- Window services --------------------------------------------------------
  WindowModel& model() override { return model_; }
  SourceTable& sources() override { return sources_; }
  std::string AddSourceFile(const std::string& FileName, bool bReload) override;
  SourceFileProblem LastSourceFileProblem() const override { return problem_; }
  int LastSourceFileIndex() const override { return lastIndex_; }
  void AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) override;
  void ClearEditorErrors() override;
  void EmulatorStop() override;
  void EmulationMsg(const std::string& Text) override;
  // The emulator services, forwarded to the emulation front end.
  void ClearEmulatorMessages() override;
  void UpdateRegisterDisplay(bool Flag) override;
  void UpdateEmulatorScreen(bool bFlag) override;
  void NASCOM_UpdateScreen() override;
  void SetRunLine(int Source, int Line) override;
  void MarkALineInAnEditor(int Source, int Line) override;
  void ShowAYRegisters(bool bVisible) override;
  void CPM_InitIODevices() override;
  void CPM_OutputByte(uint8_t B) override;
  void EmulatorPanelLayout(EmulatorPanel Layout) override;
  void AddADataBreakpoint(int ID, uint32_t Address) override;
  void SetADataBreakpointText(int ID, const std::string& Text) override;
  void DataBP_CompileAll() override;
  void GetMemoCaretPos(const Memo& memo, int& Line, int& Column) override;
  void SetMemoCaretPos(Memo& memo, int Line, int Column) override;
  void ProcessMessages() override;
  void ShowMessage(const std::string& Text) override;
  bool bAddSprites(const std::string& File, const std::string& Name, int A, int B, int C,
                   int D) override;
  bool bAddPalette(const std::string& File, const std::string& Name, const std::string& Format,
                   int N) override;
  void SaveDirtyGraphicFiles() override;
  void GetEditorFont(uint32_t Base, int Count) override;

 protected:
  void closeEvent(QCloseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void keyReleaseEvent(QKeyEvent* E) override;

 private:
  void createPages();
  void createAreas();
  void createMenus();
  // The emulation front end's page, hooks and power-on.
  void wireEmulator();
  void wireScreenTools();
  // The CP/M terminal over the driver's input ring, its choices a side page
  // (its own unit: the driver's headers clash with the editor's).
  void wireCpmTerminal(EmulationSession& Session, QTabWidget* Side);
  // The terminal over Screen, the emulation pages' handlers, the box that
  // shows and hides Side.
  void wireEmulationPages(QWidget* Screen, QTabWidget* Side, EmulationSession& Session,
                          bool& bShowEmulationInSource);
  // The key mapping over the machines and the run control.
  void wireKeys();
  // The front panels, the text I/O and the code page over the session; their
  // settings once the settings binding stands.
  void wirePanels(EmulationSession& Session, RunControl& Run);
  // The Emulator2 register display refreshed with the register panel; the
  // hex panels' double-clicks shown through ShowLine.
  void wirePanelViews(RegisterPanel& Panel, std::function<void(int, int)> ShowLine);
  void wirePanelSettings();
  // The Timers tab and the CP/M side page (memory export, host files).
  void wireEmulatorSidePages(QTabWidget* Tabs, EmulationSession& Session);
  // The link page, its side tab and the link's hooks (after the session).
  void wireLink();
  void wireConfigPage();  // ConfigPageWiring.cpp
  // A key event for the key mapping; true when it goes no further.
  bool machineKey(QKeyEvent* E, bool Down);
  void saveMemoAs(Memo& memo, const FileDialogSpec& Spec);

  SourceFileProblem problem_;
  int lastIndex_ = -1;
  std::array<QWidget*, static_cast<std::size_t>(MainPage::Count)> pages_{};
  std::array<QVBoxLayout*, static_cast<std::size_t>(MainPage::Count)> layouts_{};
  std::unique_ptr<MemoListener> dbgView_, intDebView_;
  std::unique_ptr<MemoListener> symbolsView_;
  std::unique_ptr<NotesLink> notesView_;  // the "Notes" page
  bool assembling_ = false;
  std::unique_ptr<PcKeyboardState> keyboard_;
  bool placementsRead_ = false;
};

}  // namespace tarn
