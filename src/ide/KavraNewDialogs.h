#pragma once
// The interactive disassembler's small windows: the Overwrite and Goto
// dialogs over their headless logic, and the help window. All three are
// shown without blocking the main window; a bad number keeps a dialog open
// with the message in it.
#include <QDialog>
#include <functional>

#include "disasm/KavraNewDialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace tarn {

class KavraNew;

class TFormKavraNewOverwrite : public QDialog {
 public:
  explicit TFormKavraNewOverwrite(KavraNew& tool, QWidget* parent = nullptr);

  // The popup menu's "Overwrite TYPE Block" on a main-grid row.
  void showForRow(int Row);
  // After the rows were written and the tool updated.
  std::function<void()> onWritten;

  QLineEdit* eStartAddress;
  QLineEdit* eOverwriteString;
  QLineEdit* ePattern;
  QRadioButton* rbUseString;
  QRadioButton* rbUsePattern;
  QLineEdit* eCount;
  QLineEdit* eEnd;
  QCheckBox* cbIncludeEnd;
  QLineEdit* ePatternCount;
  QTabWidget* pages;
  QPushButton* btnOverwriteWithCount;
  QPushButton* btnOverwriteWithEnd;
  QPushButton* btnPatternOverwriteWithCount;
  QPushButton* btnCancel;
  QLabel* message;

  KavraNewOverwrite& logic() { return logic_; }

 private:
  void radio(bool useString);
  void run(std::string (KavraNewOverwrite::*button)(KavraNew&));

  KavraNew& tool_;
  KavraNewOverwrite logic_;
};

class TFormKavraNewGoto : public QDialog {
 public:
  explicit TFormKavraNewGoto(KavraNew& tool, QWidget* parent = nullptr);
  // After the grid's top row moved.
  std::function<void()> onMoved;

  QLineEdit* eHexAddr[4];
  QLineEdit* eDecAddr[4];
  QPushButton* btnCancel;
  QLabel* message;

  // Enter or a double-click in preset edit i (0..3).
  void HexPress(int i);
  void DecPress(int i);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(const std::string& result);

  KavraNew& tool_;
  KavraNewGotoPresets logic_;
};

class TKavraNewHelpForm : public QDialog {
 public:
  explicit TKavraNewHelpForm(QWidget* parent = nullptr);
  QPushButton* btnExit;
};

}  // namespace tarn
