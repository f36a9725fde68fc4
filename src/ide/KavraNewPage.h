#pragma once
// The interactive disassembler's page: the buttons, edits and options
// above a page control with the main grid (driven by its own address
// scroll bar, beside the return stack), the two offset-set grids, the type
// patterns and the hints; the main grid's keys and popup menu; the
// Overwrite and Goto dialogs and the help window. The tool itself lives
// here too; "Copy To Tarn" hands its lines to the main window through
// KavraNewPageHost and asks the user through KavraNewPrompt.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "disasm/KavraNew.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableView;

namespace tarn {

class MemoryImage;
struct WindowModel;
class KavraNewGridModel;
class KavraNewMainModel;
class TFormKavraNewOverwrite;
class TFormKavraNewGoto;
class TKavraNewHelpForm;

// What the page needs of the main window's source tabs.
class KavraNewPageHost {
 public:
  virtual ~KavraNewPageHost() = default;
  // The source tab Name, found or opened empty; -1 when none could be had.
  virtual int FindOrAddSource(const std::string& Name) = 0;
  // Whether the tab's document holds unsaved changes.
  virtual bool SourceChanged(int Index) const = 0;
  // Saves the tab's document; false when it was not saved.
  virtual bool SaveSource(int Index) = 0;
  // Puts Lines in place of the tab's text in one batch with one refresh,
  // makes it a main source, clears its changed mark, shows its first line
  // from the first column, and shows the source editor page.
  virtual void ReplaceSource(int Index, const std::vector<std::string>& Lines) = 0;
};

// The questions and messages of the page.
class KavraNewPrompt {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~KavraNewPrompt() = default;
  virtual Answer AskSave(const std::string& Question) = 0;
  virtual bool Confirm(const std::string& Question) = 0;
  virtual void ShowMessage(const std::string& Text) = 0;
};

// The name of the output source tab.
inline constexpr const char* kKavraNewSourceName = "Disassembly.asm";

// "Copy To Tarn" without the page: the range's source into the tab, with a
// changed tab saved first, or replaced only when the user confirms (the new
// disassembly is never appended to the old text). True when the lines went
// in.
bool KavraNewCopyToTarn(KavraNew& Tool, KavraNewPageHost& Host, KavraNewPrompt& Prompt);

class KavraNewPage : public QWidget {
 public:
  // Settings gives the options, the source column widths and the start-up
  // definition file ("InitialKavraNewFile"), read here once.
  KavraNewPage(const MemoryImage& Memory, const WindowModel& Settings, KavraNewPageHost& Host,
               KavraNewPrompt& Prompt, QWidget* Parent = nullptr);
  ~KavraNewPage() override;

  KavraNew& tool() { return *tool_; }
  const std::string& initialFile() const { return initialFile_; }

  // Entry of the page's tab: the first initialises the tool and reads the
  // start-up definition file; every entry updates.
  void enter();
  void copyToTarn();
  void showHelp();
  // After the tool changed behind the page (a definition file read, File
  // New): every control shows the tool again.
  void refresh();

  // The main grid's key handling (also for keys typed into a cell editor);
  // true when the key was consumed.
  bool mainGridKey(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text);
  // A press on the main grid at a viewport position.
  void mainGridPress(QPoint ViewportPos, Qt::KeyboardModifiers Modifiers);
  // The popup menu's two items, at the last press position.
  void mnuKavraNewGotoClick();
  void mnuKavraNewOverwriteTYPEClick();

  // Controls.
  QGroupBox* gbKavraNew;
  QPushButton* btnKavraNewClearType;
  QPushButton* KavraNewUpdateAutoLabels;
  QPushButton* btnKavraNewLoad;
  QPushButton* btnKavraNewCopyToTarn;
  QPushButton* btnKavraNewClearReturnAddrs;
  QLineEdit* eKavraNewStart;
  QLineEdit* eKavraNewLength;
  QCheckBox* cbKavraNewCollapse;
  QCheckBox* cbKavraNewDefaultToHex;
  QCheckBox* cbKavraNewCommentAddr;
  QTabWidget* pcKavraNew;
  QTableView* jvSG_Kavra;
  QScrollBar* sbKavraNewAddr;
  QTableView* jvSG_ReturnAddrs;
  QTableView* sgOffsetsIX;
  QTableView* sgOffsetsIY;
  QTableView* sgPatterns;
  QPlainTextEdit* mKavraNewHints;
  QMenu* pmKavraNew;
  QAction* mnuKavraNewGoto;
  QAction* mnuKavraNewOverwriteTYPE;
  TFormKavraNewOverwrite* overwriteDialog;
  TFormKavraNewGoto* gotoDialog;
  TKavraNewHelpForm* helpForm;

  int KavraNewMouseX = 0, KavraNewMouseY = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QTableView* makeGrid(KavraNewGridModel* Model);
  // The tool's grids and state into the views: cells, row heights, top
  // rows, the current cell, the scroll bar, the edits and options.
  void showTool();
  // Only the cells and the row heights (a cell editor stays open).
  void showCells();
  void showRowHeights();
  static void scrollTo(QTableView* View, int TopGridRow);

  std::unique_ptr<KavraNew> tool_;
  KavraNewPageHost& host_;
  KavraNewPrompt& prompt_;
  const WindowModel& settings_;
  std::string initialFile_;
  KavraNewMainModel* mainModel_;
  KavraNewGridModel* returnModel_;
  KavraNewGridModel* ixModel_;
  KavraNewGridModel* iyModel_;
  KavraNewGridModel* patternModel_;
  std::vector<uint8_t> shownHeights_;
  bool syncing_ = false;
  bool closing_ = false;  // the destructor runs: the filter leaves events alone
  QWidget* mainViewport_ = nullptr;
  QWidget* ixViewport_ = nullptr;
  bool entered_ = false;
};

}  // namespace tarn
