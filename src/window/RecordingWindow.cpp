/*
 * Turns each request it overrides into one event text, the method's name followed by its arguments
 * with spaces between, and appends it to events in call order. Stop, emulation message, error
 * clearing and breakpoint text requests are then passed on to LocalWindow; the others end here.
 * Tests read events directly or ask saw.
 */
#include "window/RecordingWindow.h"

namespace tarn {

void RecordingWindow::ShowMessage(const std::string& Text) {
  // Kept without the event name as well, so a test can compare the bare message text.
  messageBoxes.push_back(Text);
  events.push_back("ShowMessage " + Text);
}

void RecordingWindow::EmulatorStop() {
  // Recorded before the base class acts, so any event that the stop leads to comes later in the
  // list.
  events.push_back("EmulatorStop");
  LocalWindow::EmulatorStop();
}

void RecordingWindow::EmulationMsg(const std::string& Text) {
  events.push_back("EmulationMsg " + Text);
  LocalWindow::EmulationMsg(Text);
}

void RecordingWindow::ClearEditorErrors() {
  events.push_back("ClearEditorErrors");
  LocalWindow::ClearEditorErrors();
}

void RecordingWindow::SetRunLine(int Source, int Line) {
  events.push_back("SetRunLine " + std::to_string(Source) + " " + std::to_string(Line));
}

void RecordingWindow::MarkALineInAnEditor(int Source, int Line) {
  events.push_back("MarkALineInAnEditor " + std::to_string(Source) + " " + std::to_string(Line));
}

void RecordingWindow::UpdateEmulatorScreen(bool bFlag) {
  // The std::string is needed because two character pointers cannot be added.
  events.push_back(std::string("UpdateEmulatorScreen ") + (bFlag ? "1" : "0"));
}

void RecordingWindow::Homebrew_VDU_Setup(int Mode) {
  events.push_back("Homebrew_VDU_Setup " + std::to_string(Mode));
}

void RecordingWindow::HexPanelSetBaseAddr(int Panel, uint32_t Address) {
  // The address is written in decimal: panel 1 at 0x4000 gives "HexPanelSetBaseAddr 1 16384".
  events.push_back("HexPanelSetBaseAddr " + std::to_string(Panel) + " " + std::to_string(Address));
}

void RecordingWindow::UpdateExtraFormsList() {
  events.push_back("UpdateExtraFormsList");
}

void RecordingWindow::AddADataBreakpoint(int ID, uint32_t Address) {
  events.push_back("AddADataBreakpoint " + std::to_string(ID) + " " + std::to_string(Address));
}

void RecordingWindow::CPM_OutputByte(uint8_t B) {
  // The byte is recorded as a number, not as a character: 'A' gives "CPM_OutputByte 65".
  events.push_back("CPM_OutputByte " + std::to_string(B));
}

void RecordingWindow::SetEditorColours(int Index, uint32_t Colour, bool bFlag) {
  events.push_back("SetEditorColours " + std::to_string(Index) + " " + std::to_string(Colour) +
                   (bFlag ? " 1" : " 0"));
}

void RecordingWindow::SetADataBreakpointText(int ID, const std::string& Text) {
  events.push_back("SetADataBreakpointText " + std::to_string(ID) + " " + Text);
  LocalWindow::SetADataBreakpointText(ID, Text);
}

void RecordingWindow::DataBP_CompileAll() {
  events.push_back("DataBP_CompileAll");
}

bool RecordingWindow::bAddSprites(const std::string& File, const std::string& Name, int A, int B,
                                  int C, int D) {
  events.push_back("bAddSprites " + File + " " + Name + " " + std::to_string(A) + " " +
                   std::to_string(B) + " " + std::to_string(C) + " " + std::to_string(D));
  // Reports success without opening File, so a test needs no sprite file on disk.
  return true;
}

bool RecordingWindow::bAddPalette(const std::string& File, const std::string& Name,
                                  const std::string& Format, int N) {
  events.push_back("bAddPalette " + File + " " + Name + " " + Format + " " + std::to_string(N));
  return true;
}

bool RecordingWindow::saw(const std::string& prefix) const {
  // Only the start is compared, so "SetRunLine 1" also matches "SetRunLine 12 5"; end the prefix
  // with a space to pin the number. An empty prefix matches as soon as there is one event.
  for (const auto& e : events)
    if (e.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace tarn
