#pragma once
// A window for tests: everything the core asks of it is kept in order as
// short event texts, beside the model, the marks and the source table.
#include <string>
#include <vector>

#include "window/LocalWindow.h"

namespace tarn {

class RecordingWindow : public LocalWindow {
 public:
  std::vector<std::string> events;
  std::vector<std::string> messageBoxes;

  void ShowMessage(const std::string& Text) override;
  void EmulatorStop() override;
  void EmulationMsg(const std::string& Text) override;
  void ClearEditorErrors() override;
  void SetRunLine(int Source, int Line) override;
  void MarkALineInAnEditor(int Source, int Line) override;
  void UpdateEmulatorScreen(bool bFlag) override;
  void Homebrew_VDU_Setup(int Mode) override;
  void HexPanelSetBaseAddr(int Panel, uint32_t Address) override;
  void UpdateExtraFormsList() override;
  void AddADataBreakpoint(int ID, uint32_t Address) override;
  void CPM_OutputByte(uint8_t B) override;
  void SetEditorColours(int Index, uint32_t Colour, bool bFlag) override;
  void SetADataBreakpointText(int ID, const std::string& Text) override;
  void DataBP_CompileAll() override;
  bool bAddSprites(const std::string& File, const std::string& Name, int A, int B, int C,
                   int D) override;
  bool bAddPalette(const std::string& File, const std::string& Name, const std::string& Format,
                   int N) override;

  // True when an event starting with prefix was recorded.
  bool saw(const std::string& prefix) const;
};

}  // namespace tarn
