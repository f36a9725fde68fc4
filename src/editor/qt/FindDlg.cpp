/*
 * Builds a modal search dialog and turns the state of its widgets into the search settings of an
 * editor view. The constructor makes the widgets once, and they live as long as the dialog, so the
 * text, the boxes and the radio choices carry over from one Execute to the next. A run closed with
 * OK puts the text into the combo box's list; the caller can then read the choices through
 * FindText, SelectedScope and ApplyTo.
 */
#include "editor/qt/FindDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/qt/QelEditor.h"

namespace tarn {

namespace {
constexpr int kMaxFindLength = 32;
}

TFindDlg::TFindDlg(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Find Dialog");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Text to Find"));
  cbFindStr = new QComboBox;
  cbFindStr->setEditable(true);
  cbFindStr->setInsertPolicy(QComboBox::NoInsert);
  cbFindStr->setMaxVisibleItems(12);
  cbFindStr->lineEdit()->setMaxLength(kMaxFindLength);
  QFont f = MakeEditorFont(TFixedFont{});
  f.setPixelSize(13);
  cbFindStr->setFont(f);
  top->addWidget(cbFindStr);
  auto* row = new QHBoxLayout;
  auto* options = new QGroupBox("Options");
  auto* ol = new QVBoxLayout(options);
  CheckBox1 = new QCheckBox("Case Sensitive");
  CheckBox2 = new QCheckBox("Whole Words Only");
  CheckBox3 = new QCheckBox("Visible Lines Only");
  CheckBox4 = new QCheckBox("Find at Line Start Only");
  for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) ol->addWidget(c);
  row->addWidget(options);
  // Fills Out with three radio buttons. Buttons with the same parent widget exclude each other, so
  // each group box keeps a choice of its own. Checked is an index from 0 to 2: the 1 passed below
  // starts the groups at From Cursor and Open Files.
  auto group = [&](const char* Title, QRadioButton** Out, const char* const* Names, int Checked) {
    auto* g = new QGroupBox(Title);
    auto* l = new QVBoxLayout(g);
    for (int i = 0; i < 3; ++i) {
      Out[i] = new QRadioButton(Names[i]);
      l->addWidget(Out[i]);
    }
    Out[Checked]->setChecked(true);
    return g;
  };
  static const char* const kOrigin[] = {"Entire Scope", "From Cursor", "Selected Text"};
  static const char* const kScope[] = {"Project Files", "Open Files", "Current File"};
  auto* right = new QVBoxLayout;
  right->addWidget(group("Origin", Origin, kOrigin, 1));
  right->addWidget(group("Scope", Scope, kScope, 1));
  row->addLayout(right);
  top->addLayout(row);
  auto* hint = new QLabel("Once you have found something use ctrl-pageup/down to find the next");
  hint->setWordWrap(true);
  top->addWidget(hint);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
  resize(353, 302);
}

std::string TFindDlg::FindText() const {
  return cbFindStr->currentText().toLatin1().toStdString();
}

TFindDlgScope TFindDlg::SelectedScope() const {
  if (Scope[0]->isChecked()) return fdsProjectFiles;
  if (Scope[2]->isChecked()) return fdsCurrentFile;
  // Button 1 needs no test: it is what remains when 0 and 2 are off.
  return fdsOpenFiles;
}

void TFindDlg::AddToHistory() {
  const QString t = cbFindStr->currentText();
  if (t.isEmpty()) return;
  // The comparison is exact and case-sensitive. A text already in the list keeps its place and is
  // not moved to the top.
  for (int i = 0; i < cbFindStr->count(); ++i)
    if (cbFindStr->itemText(i) == t) return;
  cbFindStr->insertItem(0, t);
  cbFindStr->setCurrentIndex(0);
}

bool TFindDlg::Execute() {
  cbFindStr->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  if (ok) AddToHistory();
  return ok;
}

void TFindDlg::ApplyTo(EditorView& View) const {
  View.FindStg = View.ReplaceStg = FindText();
  TFindOptions& o = View.FFindOptions;
  o.fc = CheckBox1->isChecked() ? MatchCase : NoMatchCase;
  o.Whole = CheckBox2->isChecked();
  o.Visible = CheckBox3->isChecked();
  o.fl = CheckBox4->isChecked() ? AtStart : AnyWhere;
  // From Cursor is the fallback here, as button 1 is the one checked at the start.
  o.fs = Origin[0]->isChecked() ? FromStart : Origin[2]->isChecked() ? Selection : FromCursor;
}

}  // namespace tarn
