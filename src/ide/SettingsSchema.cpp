/*
 * Ties the stored name of a setting to a field of the window model, one table row per setting, and
 * converts between that field and its stored text. A caller walks the table or looks a row up by
 * name, then passes the row to SettingText to get the text or to ApplySettingText to take one in.
 * Both ask the row for a pointer into the model and branch on the type of that pointer; the kind
 * decides only how a double is treated. The setting made of rows goes through neither conversion,
 * and SettingRowName builds the names of its parts.
 */
#include "ide/SettingsSchema.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SettingsStore.h"

namespace tarn {

namespace {

// The order is behaviour: SettingsBinding::Load walks the rows from first to last and runs
// handlers as it goes, so moving a row moves its handler. The two numbers before each lambda are
// inclusive bounds that count only when the flag in front of them is true; 0, 0 after false means
// no limit. The lambdas capture nothing and return the address of a field in the model they are
// given, so the table holds no state of its own. The numbered names use the same index in their
// arrays: mDBP14 is element 14, and element 0 has no row.
constexpr SettingDef kSchema[] = {
    {"FormLeft", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.FormLeft; }},
    {"FormTop", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.FormTop; }},
    {"FormWidth", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.FormWidth; }},
    {"FormHeight", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.FormHeight; }},
    {"pcTarnHeight", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.pcTarnHeight; }},
    {"pcSpriteFiles", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.pcSpriteFilesWidth; }},
    {"FireupCount", SettingKind::Fireup, "-1", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.FireupCount; }},
    {"InitialFile", SettingKind::Text, "NEWFILE.ASM", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.InitialFile; }},
    {"InitialKavraFile", SettingKind::Text, "NEWFILE.DEF", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.InitialKavraFile; }},
    {"InitialKavraNewFile", SettingKind::Text, "NEWFILE.DFN", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.InitialKavraNewFile; }},
    {"bORG_Changes", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbORG_Change; }},
    {"bSilentLeadingZero", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbSilentLeadingZero; }},
    {"bEnableKavra", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEnableKavra; }},
    {"bEnableKavraNew", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEnableKavraNew; }},
    {"bExecutingChecks", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbExecutingChecks; }},
    {"bAllowFloatingLabels", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbAllowFloatingLabels; }},
    {"EditorFontName", SettingKind::Text, "Courier New", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.EditorFontName; }},
    {"EditorFontSize", SettingKind::Int, "10", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.EditorFontSize; }},
    {"bDetailedReports", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbDetailedReports; }},
    {"bShowItems", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowItems; }},
    {"bLogicOperatorHighPriority", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbLogicOperatorHighPriority; }},
    {"bStrictMode", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbStrictMode; }},
    {"bStringIndexFromZero", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbStringIndexFromZero; }},
    {"bShowCodeFlags", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowCodeFlags; }},
    {"bSupportStringEscapes", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbSupportStringEscapes; }},
    {"bSimpleDisplacementCalc", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbSimpleDisplacementCalc; }},
    {"bUseEditorFontInMemoryPanels", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbUseEditorFontInMemoryPanels; }},
    {"HexPanelLHS_BPL", SettingKind::NumInt, "16", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceHexPanelLHS_BPL; }},
    {"AutoSave", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbAutoSave; }},
    {"HexPanelLHS_Text", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbHexPanelLHS_Text; }},
    {"HexPanelLHS_Address", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbHexPanelLHS_Address; }},
    {"HexPanelRHS_BPL", SettingKind::NumInt, "16", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceHexPanelRHS_BPL; }},
    {"HexPanelRHS_Text", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbHexPanelRHS_Text; }},
    {"HexPanelRHS_Address", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbHexPanelRHS_Address; }},
    {"bReportEveryPass", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbReportEveryPass; }},
    {"ShowAssemblyData", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowAssemblyData; }},
    {"ShowProfileData", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowProfileData; }},
    {"bUseTStates", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbUseTStates; }},
    {"bFollowExecution", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbFollowExecution; }},
    {"BackupFileCount", SettingKind::NumInt, "9", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceBackupCount; }},
    {"bBackupSeparateDirs", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbSeparateDirs; }},
    {"bEmulateTrapping", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEmulateTrapping; }},
    {"combMachineType", SettingKind::Int, "-1", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.combMachineType; }},
    {"bShowAssembleTimes", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowAssembleTimes; }},
    {"mUserNotes", SettingKind::Memo, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mUserNotes; }},
    {"KeloPort", SettingKind::Text, "/dev/ttyUSB0", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceKeloPort; }},
    {"KeloBaud", SettingKind::NumInt, "115200", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceKeloBaud; }},
    {"bTorvexNextProtocol", SettingKind::Bool, "false", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbTorvexNextProtocol; }},
    {"TorvexTerm", SettingKind::Rows, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.qelTorvexRows; }},
    {"KeloCaretX", SettingKind::Int, "0", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.qelTorvexCaretX; }},
    {"KeloCaretY", SettingKind::Int, "0", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.qelTorvexCaretY; }},
    {"bShowCommsBytes", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowCommsBytes; }},
    {"bShowAll", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowAll; }},
    {"eScreenFN", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eScreenFN; }},
    {"eLoadSpectrumScreen", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eLoadSpectrumScreen; }},
    {"eCPM_Path", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_Path; }},
    {"eCPM_File0", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_File0; }},
    {"eCPM_File1", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_File1; }},
    {"eCPM_File2", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_File2; }},
    {"eCPM_SendFilepath", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_SendFilepath; }},
    {"eCPM_SendFilename", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eCPM_SendFilename; }},
    {"cbCT_PortNum", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_PortNum; }},
    {"cbCT_Flow", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_Flow; }},
    {"cbCT_BaudRate", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_BaudRate; }},
    {"cbCT_DataBits", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_DataBits; }},
    {"cbCT_Parity", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_Parity; }},
    {"cbCT_StopBits", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCT_StopBits; }},
    {"lbCT_Emulation", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.lbCT_Emulation; }},
    {"rbCT_Default", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.rbCT_Default; }},
    {"rbCT_External", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.rbCT_External; }},
    {"bReplayLocked", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbReplayLocked; }},
    {"bReplayEnabled", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbReplayEnabled; }},
    {"bEnableDataBreakpoints", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEnableDataBreakpoints; }},
    {"eGIF_Path", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eGIF_Path; }},
    {"DisplayUpdateRate", SettingKind::Int, nullptr, 0, true, 1, 10,
     [](WindowModel& m) -> SettingField { return &m.sbDisplayUpdateRate; }},
    {"PhosphorPersistence", SettingKind::Int, nullptr, 0, true, 1, 65535,
     [](WindowModel& m) -> SettingField { return &m.sbPhosphorPersistence; }},
    {"eBattleFolder", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBattleFolder; }},
    {"eGameCode", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eGameCode; }},
    {"jceBattleFuelCount", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceBattleFuelCount; }},
    {"jceBattleTeamSize", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceBattleTeamSize; }},
    {"bBattleRandCode", SettingKind::Bool, "false", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbBattleRandCode; }},
    {"bHouseBots", SettingKind::Bool, "false", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbHouseBots; }},
    {"nBattleType", SettingKind::Int, "0", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.nBattleType; }},
    {"jceNIRVANAROWS", SettingKind::NumText, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceNIRVANAROWS; }},
    {"eNIRVANABASE", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eNIRVANABASE; }},
    {"sbTapeSpeedError", SettingKind::Int, nullptr, 0, true, 10, 2000,
     [](WindowModel& m) -> SettingField { return &m.sbTapeSpeedError; }},
    {"sbTapeWowAndFlutterAmplitude", SettingKind::Int, nullptr, 0, true, 0, 500,
     [](WindowModel& m) -> SettingField { return &m.sbTapeWowAndFlutterAmplitude; }},
    {"sbTapeWowAndFlutterFrequency", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.sbTapeWowAndFlutterFrequency; }},
    {"bCommentAddr", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbCommentAddr; }},
    {"bPlantOffsets", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbPlantOffsets; }},
    {"mDBP1", SettingKind::Memo, "(a = 128) and (hl > 42) and (hl < 60)", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[1]; }},
    {"mDBP2", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[2]; }},
    {"mDBP3", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[3]; }},
    {"mDBP4", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[4]; }},
    {"mDBP5", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[5]; }},
    {"mDBP6", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[6]; }},
    {"mDBP7", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[7]; }},
    {"mDBP8", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[8]; }},
    {"mDBP9", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[9]; }},
    {"mDBP10", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[10]; }},
    {"mDBP11", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[11]; }},
    {"mDBP12", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[12]; }},
    {"mDBP13", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[13]; }},
    {"mDBP14", SettingKind::Memo, "", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.mDBP[14]; }},
    {"eBP_Output_FN1", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBP_Output_FN[1]; }},
    {"eBP_Output_FN2", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBP_Output_FN[2]; }},
    {"eBP_Output_FN3", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBP_Output_FN[3]; }},
    {"eBP_Output_FN4", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBP_Output_FN[4]; }},
    {"eBP_Output_FN5", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eBP_Output_FN[5]; }},
    {"jceTTR_Label", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceTTR_Label; }},
    {"jceTTR_Instruction", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceTTR_Instruction; }},
    {"jceTTR_Indent", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceTTR_Indent; }},
    {"jceKvn_DataExcess", SettingKind::NumInt, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceKvn_DataExcess; }},
    {"bNonFixedPitchFonts", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbNonFixedPitchFonts; }},
    {"jcePaddingWidth", SettingKind::NumText, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jcePaddingWidth; }},
    {"bInvertJoypadYAxis", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbInvertJoypadYAxis; }},
    {"combUARTBehaviour", SettingKind::Int, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.combUARTBehaviour; }},
    {"bEmulateTorvex", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEmulateTorvex; }},
    {"bShowWarningsInSource", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowWarningsInSource; }},
    {"bThenEmulateNotTorvex", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbThenEmulateNotTorvex; }},
    {"bChangeToTorvex", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbChangeToTorvex; }},
    {"bDissUsesSourceCode", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbDissUsesSourceCode; }},
    {"bElevatePriority", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbElevatePriority; }},
    {"bShowInternalDebugging", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbShowInternalDebugging; }},
    {"bAllowNoises", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbAllowNoises; }},
    {"jceNumSoundBuffers", SettingKind::NumText, nullptr, 0, true, 4, 14,
     [](WindowModel& m) -> SettingField { return &m.jceNumSoundBuffers; }},
    {"bMouseWheelFixedLines", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.rbMouseWheelFixedLines; }},
    {"bMouseWheelFraction", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.rbMouseWheelFraction; }},
    {"jceMouseWheelFixedLines", SettingKind::NumText, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceMouseWheelFixedLines; }},
    {"jceMouseWheelProp", SettingKind::NumText, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceMouseWheelProp; }},
    {"bEmulatorPanelVisible", SettingKind::Bool, "true", 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbEmulatorPanelVisible; }},
    {"bDefaultToHex", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbDefaultToHex; }},
    {"eMorvoFloppy0", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eMorvoFloppy0; }},
    {"bMFD_WP0", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbMFD_WP0; }},
    {"eMorvoFloppy1", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eMorvoFloppy1; }},
    {"bMFD_WP1", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbMFD_WP1; }},
    {"eMorvoFloppy2", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eMorvoFloppy2; }},
    {"bMFD_WP2", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbMFD_WP2; }},
    {"eMorvoFloppy3", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eMorvoFloppy3; }},
    {"bMFD_WP3", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbMFD_WP3; }},
    {"eMorvoHD", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eMorvoHD; }},
    {"bMWD_WP", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbMWD_WP; }},
    {"bExtraDebuggingTab", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbExtraDebuggingTab; }},
    {"bKavraUseCommaInConditionals", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbKavraUseCommaInConditionals; }},
    {"bDissForAncientTarn", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbDissForAncientTarn; }},
    {"eKavraNewStart", SettingKind::Text, nullptr, SettingDef::kReadOnly, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eKavraNewStart; }},
    {"eKavraNewLength", SettingKind::Text, nullptr, SettingDef::kReadOnly, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.eKavraNewLength; }},
    {"bKavraNewCommentAddr", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbKavraNewCommentAddr; }},
    {"bKavraNewDefaultToHex", SettingKind::Bool, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.cbKavraNewDefaultToHex; }},
    {"odBackupDir_InitialDir", SettingKind::Text, nullptr, 0, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.odBackupDir_InitialDir; }},
    {"jceGIFFrameInterleave", SettingKind::NumText, nullptr, SettingDef::kWriteOnly, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceGIFFrameInterleave; }},
    {"jceGIFDelay", SettingKind::NumText, nullptr, SettingDef::kWriteOnly, false, 0, 0,
     [](WindowModel& m) -> SettingField { return &m.jceGIFDelay; }},
};

// Joins several lambdas into one callable by inheriting from each of them, so that std::visit can
// choose the branch by the pointer type the field holds. The using line brings all the call
// operators into one scope; without it a call would be ambiguous between the bases. The visits
// below compile only while each type a SettingField can hold has a branch and all branches return
// the same type, so a new field type has to be added to both.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the bases from the lambdas in the braces, because a lambda's type has no name that could
// be written as a template argument.
template <class... F>
Overload(F...) -> Overload<F...>;

// Gives a double as text with up to 15 significant digits and no trailing zeros: 3.0 becomes "3",
// 2.5 becomes "2.5", and 0.1 + 0.2 becomes "0.3". Two values that differ only beyond the fifteenth
// digit get the same text, so a comparison of texts treats them as equal.
std::string numberText(double v) {
  // The longest result has a sign, 15 digits, a point and an exponent such as e-308, about 22
  // characters, so 64 bytes leave ample room.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Takes the whole text as one number or refuses it. Spaces around the number are allowed, anything
// else after it is not: " 2.5 " gives 2.5, while "2.5x" and "2 5" fail. The caller's variable is
// written only on success, so it must not be read after a false.
bool parseDouble(const std::string& text, double& v) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // Text that is empty or only spaces stops here. strtod would report it as 0 with nothing
  // consumed, and an empty text would then pass for a real zero.
  if (!*begin) return false;
  char* end = nullptr;
  // strtod moves end to the first character it could not use. If it finds no number at all, end
  // stays at begin, which is known not to be the terminator, so the check below refuses that case
  // too.
  const double r = std::strtod(begin, &end);
  while (*end == ' ') ++end;
  // The finite check is needed because strtod accepts "inf" and "nan" as numbers and turns an
  // overflowing text such as "1e999" into infinity.
  if (*end || !std::isfinite(r)) return false;
  v = r;
  return true;
}

// SafeTrunc: toward zero, saturating.
int64_t safeTrunc(double v) {
  // NaN is the one value that does not equal itself. It has to be caught first, since both
  // comparisons below are false for it and it would reach the cast.
  if (!(v == v)) return 0;
  // Converting a double outside the target's range is undefined in C++, so large values are cut
  // off before the cast. The largest int64_t is about 9.223e18; the limit of 9.2e18 lies a little
  // below it, so values between the two also become INT64_MAX.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  // The cast drops the fraction: 16.9 gives 16 and -16.9 gives -16.
  return static_cast<int64_t>(v);
}

}  // namespace

// The span refers to the static table, so it stays valid for the whole run and copying it copies
// no rows. Its order is the table's order.
std::span<const SettingDef> SettingsSchema() {
  return kSchema;
}

// Searches the table from the front for an exact name; upper and lower case differ. The result
// points into the static table and must not be freed. An unknown name gives nullptr, and so does
// the name of a single terminal row such as "TorvexTerm0A", because only "TorvexTerm" itself is in
// the table.
const SettingDef* FindSetting(const std::string& Name) {
  for (const SettingDef& d : kSchema)
    if (Name == d.name) return &d;
  return nullptr;
}

// Builds the name under which one row of a Rows setting is kept: the setting's name followed by
// the row number as two upper-case hex digits. Row 10 of TorvexTerm gives "TorvexTerm0A".
std::string SettingRowName(const SettingDef& Def, int Row) {
  char buf[8];
  // The mask keeps the number to two digits, so the suffix has a fixed width and fits the buffer.
  // Names are therefore distinct only for rows 0 to 255; row 256 would give "00" again.
  std::snprintf(buf, sizeof buf, "%02X", Row & 0xFF);
  return std::string(Def.name) + buf;
}

// Returns the text that stands for the field's present value and leaves the model as it is. Model
// is not const only because the row's accessor hands out a writable pointer. SettingsBinding::Load
// calls this before and after reading the store and takes a difference in the text as a change, so
// whatever the text leaves out cannot trigger a handler.
std::string SettingText(const SettingDef& Def, WindowModel& Model) {
  using platform::SettingsStore;
  // The result is a pointer into Model, not a copy of the value, so it is good only as long as
  // Model lives.
  const SettingField field = Def.field(Model);
  // A true bool is written as -1 and a false one as 0, while ApplySettingText takes any non-zero
  // number as true. A list of rows gives an empty text, since it has no single text of its own.
  return std::visit(Overload{
                        [](bool* b) { return SettingsStore::encodeInt(*b ? -1 : 0); },
                        [](int* i) { return SettingsStore::encodeInt(*i); },
                        [](int64_t* i) { return SettingsStore::encodeInt(*i); },
                        [&](double* d) {
                          // Only NumText keeps the fraction of a double. With any other kind, 16.9
                          // is written as 16, and a change from 16.2 to 16 leaves the text the
                          // same, so Load does not see it as a change.
                          return Def.kind == SettingKind::NumText
                                     ? numberText(*d)
                                     : SettingsStore::encodeInt(safeTrunc(*d));
                        },
                        [](std::string* s) { return *s; },
                        [](Memo* m) { return m->text(); },
                        [](std::vector<std::string>*) { return std::string(); },
                    },
                    field);
}

// Parses Text for the type of the field and stores it in the model. Each branch checks before it
// assigns, so a false return means that the field still has its former value. Numbers are refused
// when they are empty, malformed or out of bounds; they are not clamped. Strings and memos take
// any text, and the bounds of the row are not applied to them.
bool ApplySettingText(const SettingDef& Def, WindowModel& Model, const std::string& Text) {
  using platform::SettingsStore;
  // Both ends belong to the range: DisplayUpdateRate, with bounds 1 and 10, takes 10 and refuses
  // 11. A row that is not ranged passes everything, whatever its two bounds say.
  const auto inRange = [&](double v) { return !Def.ranged || (v >= Def.lo && v <= Def.hi); };
  // Shared by all branches that expect a whole number. The comparison with the bounds is made in
  // double, which is exact for whole numbers up to 2 to the power 53, far above the largest bound
  // in the table, 65535.
  const auto readInt = [&](int64_t& v) {
    // The order matters: v has no value until decodeInt has succeeded, so the range check has to
    // come last. An empty text is refused outright, which leaves the field alone instead of
    // setting it to a number.
    return !Text.empty() && SettingsStore::decodeInt(Text, v) && inRange(static_cast<double>(v));
  };
  const SettingField field = Def.field(Model);
  // The type of the field selects the branch, not the row's kind. Kinds such as Int and Fireup are
  // therefore treated alike here when their fields have the same type.
  return std::visit(Overload{
                        [&](bool* b) {
                          // Left without a value on purpose of the check that follows: it may be
                          // read only after readInt has returned true.
                          int64_t v;
                          if (!readInt(v)) return false;
                          *b = v != 0;
                          return true;
                        },
                        [&](int* i) {
                          int64_t v;
                          // The number is decoded with 64 bits, so a text such as 3000000000 is
                          // read correctly and has to be refused here; the cast to int would
                          // otherwise store a different number. The two comparisons run only after
                          // readInt has succeeded, when v has a value.
                          if (!readInt(v) || v < INT32_MIN || v > INT32_MAX) return false;
                          *i = static_cast<int>(v);
                          return true;
                        },
                        [&](int64_t* i) {
                          int64_t v;
                          // The full 64-bit range is allowed here, so the row's own bounds are the
                          // only further limit.
                          if (!readInt(v)) return false;
                          *i = v;
                          return true;
                        },
                        [&](double* d) {
                          // NumText is the counterpart of numberText and may have a fraction.
                          // Other kinds on a double field go through the whole-number path, as
                          // they do when SettingText writes them.
                          if (Def.kind == SettingKind::NumText) {
                            double v;
                            // The bounds apply to the fraction as well: with 4 and 14, a text of
                            // "13.5" is taken and "14.5" is refused. As in readInt, v is looked at
                            // only once parsing has succeeded.
                            if (!parseDouble(Text, v) || !inRange(v)) return false;
                            *d = v;
                            return true;
                          }
                          int64_t v;
                          // A whole number above 2 to the power 53 may be rounded when it is
                          // stored in the double.
                          if (!readInt(v)) return false;
                          *d = static_cast<double>(v);
                          return true;
                        },
                        [&](std::string* s) {
                          *s = Text;
                          // An empty text is a valid value here, so it empties the field, whereas
                          // an empty text for a number leaves the field unchanged.
                          return true;
                        },
                        [&](Memo* m) {
                          // Empty text goes to clear(), so setText() is called only with text that
                          // has content. Either way the former contents are replaced, and the
                          // result is true.
                          if (Text.empty())
                            m->clear();
                          else
                            m->setText(Text);
                          return true;
                        },
                        [](std::vector<std::string>*) { return false; },
                    },
                    field);
}

}  // namespace tarn
