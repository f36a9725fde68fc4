#pragma once
// The main window's services as the core sees them. The assembler, the writers
// and the machines call the window only through this interface and the window
// model; the Qt main window implements it, and so do a headless window (for
// the command-line tools) and a recording window (for tests).
//
// Operations whose effect is only drawing default to doing nothing, so an
// implementation overrides what it can show.
#include <cstdint>
#include <string>

#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {

struct WindowModel;
class Memo;
struct SourceTable;

// Why AddSourceFile gave no tab for a file it was asked to open.
struct SourceFileProblem {
  platform::FileFault Fault = platform::FileFault::None;
  std::string Folder;  // where the name was looked for
};

// The emulator panel layouts that machine selection asks for.
enum class EmulatorPanel { Spectrum, Terminal, Nascom, Nubrin, Morvo, Ostrel, Membership, Battle };

// The screen panel of a layout: width and height, {0, 0} for the terminal's
// size plus 8 each way, {-1, -1} where the layout leaves the panel alone (the
// front-panel machines). The layouts that size the panel also put the side
// box 10 to its right and the bottom box 4 below it.
struct EmulatorPanelSize {
  int Width;
  int Height;
};
constexpr EmulatorPanelSize EmulatorPanelScreenSize(EmulatorPanel Layout) {
  switch (Layout) {
    case EmulatorPanel::Spectrum:
      return {644, 516};
    case EmulatorPanel::Terminal:
      return {0, 0};
    case EmulatorPanel::Nascom:
      return {772, 516};
    case EmulatorPanel::Nubrin:
      return {804, 604};
    case EmulatorPanel::Morvo:
      return {684, 710};
    default:
      return {-1, -1};
  }
}

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  virtual WindowModel& model() = 0;
  virtual SourceTable& sources() = 0;

  // Source table and editors ----------------------------------------------

  // Opens FileName as a source record with its own tab, or finds the record
  // that holds it already (reloading it when bReload). Gives the record's tab
  // name, or an empty string when the file cannot be read.
  virtual std::string AddSourceFile(const std::string& FileName, bool bReload) = 0;
  // Why the last AddSourceFile gave no tab: the file is missing, a folder or
  // unreadable. Fault None when the reason is none of these (no free record)
  // and in a window that opens a missing file as an empty tab.
  virtual SourceFileProblem LastSourceFileProblem() const { return {}; }
  // The record index the last AddSourceFile gave its tab name for, -1 when it
  // gave none. Tab names need not be unique (two LIB.ASM in two folders), so
  // the caller finds the record by this index, not by the name.
  virtual int LastSourceFileIndex() const { return -1; }
  // Stores a mark (kind letter 'E', 'W' or '?' and a message) on a line of the
  // editor of assembler source Source. Unknown sources and lines are ignored.
  virtual void AddTorvexError(int Source, int LineNo, char Kind, const std::string& Msg) = 0;
  virtual void ClearEditorErrors() {}
  virtual void SetRunLine(int Source, int Line) { (void)Source, (void)Line; }
  virtual void MarkALineInAnEditor(int Source, int Line) { (void)Source, (void)Line; }
  virtual void SetEditorColours(int Index, uint32_t Colour, bool bFlag) {
    (void)Index, (void)Colour, (void)bFlag;
  }
  virtual void SetEditorFormattedStrings(bool bOn) { (void)bOn; }
  virtual void GetEditorFont(uint32_t Base, int Count) { (void)Base, (void)Count; }

  // Emulator services -------------------------------------------------------

  // Stops the emulation. Implementations must leave the core's running flag
  // clear; the cores rely on nothing else.
  virtual void EmulatorStop() = 0;
  // One emulator message line; never stops the machine.
  virtual void EmulationMsg(const std::string& Text) = 0;
  virtual void ClearEmulatorMessages() {}
  virtual void UpdateRegisterDisplay(bool Flag) { (void)Flag; }
  virtual void UpdateEmulatorScreen(bool bFlag) { (void)bFlag; }
  virtual void NASCOM_UpdateScreen() {}
  virtual void UpdateSpectrumScreenPrimitive() {}
  virtual void HexPanelSetBaseAddr(int Panel, uint32_t Address) { (void)Panel, (void)Address; }
  virtual void Homebrew_VDU_Setup(int Mode) { (void)Mode; }
  virtual void CPM_InitIODevices() {}
  // Console output of the CP/M machine: the external port or the terminal.
  virtual void CPM_OutputByte(uint8_t B) { (void)B; }
  // The Membership Card's serial console: one character its line sent.
  virtual void qelCMembership_WriteChar(uint8_t Ch) { (void)Ch; }
  // The Membership Card's display: digit Position 0..6 (or the lamps at 7)
  // now shows latch byte Value.
  virtual void MembershipDrive7Seg(int Position, uint8_t Value) { (void)Position, (void)Value; }
  // Machine selection: lays out the emulator panel (screen panel size, screen
  // image, terminal and front panels) for a machine; shows or hides the AY
  // register box and the Nubrin tab.
  virtual void EmulatorPanelLayout(EmulatorPanel Layout) { (void)Layout; }
  virtual void ShowAYRegisters(bool bVisible) { (void)bVisible; }
  virtual void ShowNubrinUtils(bool bVisible) { (void)bVisible; }

  // Window services for assembler directives ---------------------------------

  // After an assembly: create or update one memory window per entry of the
  // model's memory-form list.
  virtual void UpdateExtraFormsList() {}
  virtual void AddADataBreakpoint(int ID, uint32_t Address) { (void)ID, (void)Address; }
  // The condition text of program ID (1..14) becomes the text of its memo
  // mDBP1..mDBP14; other IDs do nothing.
  virtual void SetADataBreakpointText(int ID, const std::string& Text) {
    if (ID >= 1 && ID <= 14) model().mDBPn(ID).setText(Text);
  }
  // Compiles every condition program from its memo. The window owns the
  // breakpoint engine; without one there is nothing to compile.
  virtual void DataBP_CompileAll() {}
  virtual bool bAddSprites(const std::string& File, const std::string& Name, int A, int B, int C,
                           int D) {
    (void)File, (void)Name, (void)A, (void)B, (void)C, (void)D;
    return true;
  }
  // Format names the bit layout of the palette's entries ("RRRGGGBB").
  virtual bool bAddPalette(const std::string& File, const std::string& Name,
                           const std::string& Format, int N) {
    (void)File, (void)Name, (void)Format, (void)N;
    return true;
  }
  virtual void SaveDirtyGraphicFiles() {}

  // Caret of a memo in 0-based lines and columns; setting scrolls it into view.
  virtual void GetMemoCaretPos(const Memo& memo, int& Line, int& Column) {
    (void)memo;
    Line = Column = 0;
  }
  virtual void SetMemoCaretPos(Memo& memo, int Line, int Column) {
    (void)memo, (void)Line, (void)Column;
  }

  // Platform ---------------------------------------------------------------

  // Pumps pending window events so that the window stays responsive and the
  // abort request can arrive during long work.
  virtual void ProcessMessages() {}
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& Text) = 0;
};

}  // namespace tarn
