#pragma once
// The "Tarn Code" page's two hex panels, each with its scroll bar, showing
// the emulated memory with the write ages of its bytes. The breakpoint
// programs set a panel's first address; the settings set each panel's row
// width and columns.
#include <QFont>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ide/MemoryFormModel.h"
#include "ide/MemoryWindows.h"
#include "ide/QelHexPanel.h"

class QPlainTextEdit;
class QScrollBar;

namespace tarn {

struct WindowModel;

class CodeWindowPage : public QWidget {
 public:
  explicit CodeWindowPage(QWidget* Parent = nullptr);
  ~CodeWindowPage() override;

  // Where both panels' bytes come from.
  MemorySource Source;
  // A double-click on a panel's byte shows its source line.
  std::function<void(int File, int Line)> ShowALineInAnEditor;

  QelHexPanel* qelhpCodeWinLHS;
  QelHexPanel* qelhpCodeWinRHS;
  QScrollBar* sbCodeWindowLHS;
  QScrollBar* sbCodeWindowRHS;
  // The code memo with the memory flags, shown in the panels' place.
  QPlainTextEdit* TarnHexMemo;
  CodeWindowPanels& panels() { return *panels_; }

  // Panel 0 the left, 1 the right; other panels nothing.
  void HexPanelSetBaseAddr(int Panel, uint32_t Address) {
    panels_->HexPanelSetBaseAddr(Panel, Address);
  }
  // A panel's bytes per row (at least 1) and its address and text columns.
  void SetHexPanel(bool Right, int BytesPerLine, bool Address, bool Text);
  // The bars reach the last row of the machine's view.
  void setScrollMaxima(int Lhs, int Rhs);
  void setPanelFont(const QFont& F);
  // The memo instead of the two panels and their bars exactly when the
  // flags are shown.
  void cbShowCodeFlagsClick(bool ShowCodeFlags);
  void setCodeMemoLines(const std::vector<std::string>& Lines);
  // Both panels fetch their bytes again.
  void UpdateMemoryWindowContents();
  // The register-panel refresh: the bars' range from the machine's view
  // size, then the bytes.
  void refresh(const WindowModel& Model);

 private:
  std::unique_ptr<CodeWindowPanels> panels_;
};

}  // namespace tarn
