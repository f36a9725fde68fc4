#pragma once
// The main window's controls that the core reads and writes, as plain values
// named like the controls. The settings store reads and writes this model; the
// Qt window binds its widgets to it. Defaults are the controls' design values.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "window/Memo.h"
#include "window/MemoryForms.h"

namespace tarn {

// A control that a source declares with OPTIONBOOL, OPTIONINT, OPTIONFLOAT or
// OPTIONLIST. The assembler creates it, reads the user's setting back from it
// and frees it; the window draws it (with the font of TarnHexMemo) and writes
// the user's changes into Checked, Value or ItemIndex.
struct OptionControl {
  enum class Kind : uint8_t { Bool, Num, Float, List };
  Kind kind = Kind::Bool;
  std::string Name;               // the option key that finds it again
  bool bReferenced = true;        // an option statement of this assembly used it
  bool bOnAssemblePanel = false;  // parent gbAssemble, else tsOptions
  std::string Caption;            // of the check box, else of the label L1
  // The check box, number edit or list box.
  int Left = 0, Top = 0, Width = 0;
  // The label L1 of number edits and lists (sized to its text).
  int LabelLeft = 0, LabelTop = 0;
  bool Checked = false;            // Bool
  long double Value = 0;           // Num, Float
  std::string DisplayFormat;       // Num ",0", Float ",0.##########"
  int DecimalPlaces = 0;           // Float 10
  std::vector<std::string> Items;  // List
  int ItemIndex = -1;              // List; -1 when the box shows none
};

class OptionControlListener {
 public:
  virtual ~OptionControlListener() = default;
  // Controls were created or freed, or the panels they sit on changed.
  virtual void optionControlsChanged() = 0;
};

// The source-declared option controls, newest first. Entries never move
// while they live, so a view may keep a pointer to one.
struct OptionControlList {
  std::list<OptionControl> controls;
  // OPTIONSIZE moved the controls onto the assemble panel.
  bool bOptionsOnAssemblePanel = false;
  // Width in pixels of a text in the controls' font; the window supplies
  // it. Without one, a fixed pitch of 8 pixels stands in.
  std::function<int(const std::string&)> TextWidth;
  OptionControlListener* listener = nullptr;

  int textWidth(const std::string& Text) const {
    return TextWidth ? TextWidth(Text)
                     : static_cast<int>(std::min<std::size_t>(Text.size(), 0x0FFFFFFF) * 8);
  }
  void changed() const {
    if (listener) listener->optionControlsChanged();
  }
};

struct WindowModel {
  // Machine list: ItemIndex of combMachineType; no item is selected until the
  // settings or the user choose one.
  int combMachineType = -1;

  // Reporting.
  bool cbReportEveryPass = false;  // "Show reports on every pass"
  bool cbDetailedReports = false;  // "Detailed Reports"
  bool cbShowWarningsInSource = true;
  bool cbShowAssembleTimes = false;  // "Show Assemble Times"

  // Assembler options page: the source options' values at each pass start.
  bool cbStrictMode = false;
  bool cbORG_Change = false;
  bool cbAllowFloatingLabels = false;
  bool cbSilentLeadingZero = false;
  bool cbExecutingChecks = false;
  bool cbStringIndexFromZero = false;
  bool cbLogicOperatorHighPriority = true;  // the only option box ticked at design
  bool cbSupportStringEscapes = false;
  bool cbSimpleDisplacementCalc = false;
  bool cbThenEmulateNotTorvex = false;

  int64_t jceKeloBaud = 115200;  // development link speed

  // Emulation.
  bool cbUseTStates = true;        // "T-States"
  bool cbEmulateTrapping = false;  // "Trap on error"
  bool cbStepLDIREtc = true;       // "Step skips LDIR(etc)"
  bool cbEnableDataBreakpoints = true;
  bool cbFollowExecution = true;
  bool cbAllowNoises = false;
  double jceNumSoundBuffers = 6;  // 4..14

  // Which page of pcMainApp shows; the emulators compare it with tsEmulation.
  enum class MainPage { Source, Emulation, Other };
  MainPage pcMainApp = MainPage::Source;

  // Backups and reformatter.
  double jceBackupCount = 9;
  bool cbSeparateDirs = false;  // "Create backup files in separate folders"
  double jceTTR_Label = 24;

  // CP/M.
  std::string eCPM_Path = "cpm_drive.bin";
  std::string eCPM_File0 = "download2.hex";
  std::string eCPM_File1 = "cpm211filespkg.txt";
  std::string eCPM_File2;
  std::string eCPM_SendFilepath;
  std::string eCPM_SendFilename;
  std::string eCPMDefaultDrive = "A";
  bool cbForceCPMNamesToUpperCase = true;

  // Folder of the machines' ROM image files; empty: a "roms" folder beside
  // the program, then one in the user's data folder.
  std::string eRomFolder;

  // Screens.
  std::string eScreenFN = "screen.scr";
  std::string eLoadSpectrumScreen = "screen.scr";

  // Counters shown by ShowEmulatorCounters.
  std::string eProfileTotalTime;
  std::string eProfileTState;

  // Scroll bars of the two code-window hex panels: Max in rows of 16 bytes.
  int sbCodeWindowLHS_Max = 0x10000 / 16;
  int sbCodeWindowRHS_Max = 0x10000 / 16;

  // Status: the three count labels and the status bar panels.
  std::string L_Errors, L_Undef, L_Redef;
  std::array<std::string, 3> StatusBar1;  // panels 0..2

  // Breakpoint-condition programs 1..14 (index 0 unused), their listing and
  // the five output file names (index 0 unused).
  std::array<Memo, 15> mDBP = makeConditionMemos();
  Memo mDataBP_Report{"mDataBP_Report"};
  std::array<std::string, 6> eBP_Output_FN{};

  // Memos.
  Memo mDebugMemo{"mDebugMemo"};  // the output log
  Memo mUserDebug{"mUserDebug"};
  bool cbExtraDebuggingTab = false;
  Memo mSymbols{"mSymbols"};
  Memo mFunctionCode{"mFunctionCode"};
  Memo mStimulation{"mStimulation"};
  bool cbReplayEnabled = true;  // "Enable Replay"
  bool cbReplayLocked = false;  // "Replay Locked"
  Memo mEmulatorMessages{"mEmulatorMessages"};

  // Places of the source-declared option controls: the assemble panel
  // gbAssemble (designed 51 pixels high, at the bottom of the window), the
  // options page tsOptions, and the main page control and splitter above the
  // panel, which the window lays out (the core only moves them by the change
  // of the panel's height).
  int gbAssembleHeight = 51;
  int pcTarnHeight = 0;
  int Splitter1Top = 0;
  bool tsOptionsVisible = false;
  OptionControlList OptionControls;

  // Memory windows requested by the source.
  MemoryFormList ExtraForms;

  // Window fields read by the assembler.
  uint32_t MultipassEnd = 0;
  uint32_t MultipassCnt = 0;
  bool bAbortRequest = false;  // Assemble pressed again ("ABORT!") during an assembly
  bool bHeavenOrHell = false;  // developer flag

  // Options, file names, layout and texts kept with the settings (and not
  // named above); each has its control's name and design value.
  int FormLeft = 0, FormTop = 0, FormWidth = 1280, FormHeight = 900;  // main window bounds
  int pcSpriteFilesWidth = 240;
  int64_t FireupCount = 0;  // the counter of this run
  std::string InitialFile = "NEWFILE.ASM";
  std::string InitialKavraFile = "NEWFILE.DEF";
  std::string InitialKavraNewFile = "NEWFILE.DFN";
  bool cbEnableKavra = false, cbEnableKavraNew = false;
  std::string EditorFontName = "Courier New";
  int EditorFontSize = 10;
  bool cbShowItems = false, cbShowCodeFlags = false, cbUseEditorFontInMemoryPanels = false;
  bool cbMemoryDisplayUsesRawVirtualAddresses = false;
  double jceHexPanelLHS_BPL = 16, jceHexPanelRHS_BPL = 16;
  bool cbHexPanelLHS_Text = true, cbHexPanelLHS_Address = true;
  bool cbHexPanelRHS_Text = true, cbHexPanelRHS_Address = true;
  bool cbAutoSave = false, cbShowAssemblyData = false, cbShowProfileData = false;
  Memo mUserNotes = [] {
    Memo m("mUserNotes");
    m.add("You can make your own notes here...");
    return m;
  }();
  std::string jceKeloPort = "/dev/ttyUSB0";  // the link's serial device; empty: none
  bool cbTorvexNextProtocol = false;
  std::vector<std::string> qelTorvexRows = std::vector<std::string>(33);  // 160 x 33 cells
  int qelTorvexCaretX = 0, qelTorvexCaretY = 0;
  bool cbShowCommsBytes = false, cbShowAll = false;
  // CP/M terminal: item indexes of its serial lists and emulation list.
  int cbCT_PortNum = 0, cbCT_Flow = 0, cbCT_BaudRate = 2, cbCT_DataBits = 0, cbCT_Parity = 0,
      cbCT_StopBits = 0, lbCT_Emulation = 0;
  bool rbCT_Default = true, rbCT_External = false;
  std::string eGIF_Path;
  int sbDisplayUpdateRate = 6;       // 1..10
  int sbPhosphorPersistence = 2048;  // 1..65535
  std::string eBattleFolder = "/botCode", eGameCode = "DEADBEEF";
  double jceBattleFuelCount = 100, jceBattleTeamSize = 10;
  bool cbBattleRandCode = true, cbHouseBots = true;
  int nBattleType = 0;
  double jceNIRVANAROWS = 22;
  std::string eNIRVANABASE;
  int sbTapeSpeedError = 1000;           // 10..2000
  int sbTapeWowAndFlutterAmplitude = 0;  // 0..500
  int sbTapeWowAndFlutterFrequency = 1;
  bool cbCommentAddr = false, cbPlantOffsets = false;
  double jceTTR_Instruction = 32, jceTTR_Indent = 2, jceKvn_DataExcess = 0;
  bool cbNonFixedPitchFonts = false;
  double jcePaddingWidth = 0;
  bool cbInvertJoypadYAxis = false;
  int combUARTBehaviour = 0;
  bool cbEmulateTorvex = false, cbChangeToTorvex = true, cbDissUsesSourceCode = false;
  bool cbElevatePriority = false, cbShowInternalDebugging = false;
  bool rbMouseWheelFixedLines = true, rbMouseWheelFraction = false;
  double jceMouseWheelFixedLines = 3, jceMouseWheelProp = 0.3;
  bool cbEmulatorPanelVisible = true, cbDefaultToHex = false;
  std::string eMorvoFloppy0 = "MorvoDrives/floppy0.img", eMorvoFloppy1 = "MorvoDrives/floppy1.img",
              eMorvoFloppy2 = "MorvoDrives/floppy2.img", eMorvoFloppy3 = "MorvoDrives/floppy3.img",
              eMorvoHD = "MorvoDrives/hd0.img";
  bool cbMFD_WP0 = true, cbMFD_WP1 = false, cbMFD_WP2 = false, cbMFD_WP3 = false, cbMWD_WP = true;
  bool cbKavraUseCommaInConditionals = false, cbDissForAncientTarn = false;
  std::string eKavraNewStart = "C000", eKavraNewLength = "4000";
  bool cbKavraNewCommentAddr = false, cbKavraNewDefaultToHex = false;
  std::string odBackupDir_InitialDir;
  double jceGIFFrameInterleave = 2, jceGIFDelay = 4;
  // Cleared by "Clear all registry settings": the close then writes nothing.
  bool bSaveSettings = true;

  Memo& mDBPn(int n) { return mDBP.at(static_cast<std::size_t>(n)); }

 private:
  static std::array<Memo, 15> makeConditionMemos();
};

}  // namespace tarn
