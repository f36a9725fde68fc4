#pragma once
// The modal find dialog: the text sought with its history, the four
// option boxes, the origin and the scope. The main window copies its
// choices into the editor's search settings (ApplyTo).
#include <QDialog>

#include "editor/EditorView.h"

class QComboBox;
class QCheckBox;
class QRadioButton;

namespace tarn {

enum TFindDlgScope : uint8_t { fdsProjectFiles, fdsOpenFiles, fdsCurrentFile };

class TFindDlg : public QDialog {
 public:
  explicit TFindDlg(QWidget* Parent = nullptr);

  // Shows the dialog modally; true when closed with OK. A new non-empty
  // text goes to the top of the history.
  bool Execute();

  QComboBox* cbFindStr;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
  QRadioButton* Origin[3];
  QRadioButton* Scope[3];

  std::string FindText() const;
  TFindDlgScope SelectedScope() const;
  // The text into FindStg and ReplaceStg, the boxes and the origin into
  // the search settings.
  void ApplyTo(EditorView& View) const;
  // A non-empty text that the history lacks goes to its top.
  void AddToHistory();
};

}  // namespace tarn
