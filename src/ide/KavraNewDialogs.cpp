/*
 * Connects Qt widgets to logic objects that know nothing of Qt. A button or key press copies the
 * typed texts into the logic's fields, calls one of its actions with the KavraNew tool and looks
 * at the string that comes back. An empty string means the action went through: the dialog hides
 * and calls onWritten or onMoved, if set. Other text goes into the message label. The dialogs keep
 * only a reference to the tool, so it must outlive them. The help window just shows a fixed text.
 */
#include "ide/KavraNewDialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "disasm/KavraNew.h"

namespace tarn {

namespace {

// The explicit size keeps the whole text, even past an embedded zero character. qs is the way
// back.
std::string str(const QLineEdit* e) {
  const QByteArray b = e->text().toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A page of the Overwrite dialog: one labelled edit with its unit, an
// optional check box and the page's "Overwrite" button.
QWidget* page(const char* label, QLineEdit* edit, const char* unit, QPushButton* button,
              QCheckBox* check = nullptr) {
  // The page starts without a parent, and addTab hands it to the tab widget. The layout in turn
  // makes the edit, the labels and the button children of the page.
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  g->addWidget(new QLabel(label), 0, 0);
  g->addWidget(edit, 0, 1);
  g->addWidget(new QLabel(unit), 0, 2);
  // The check box spans all three columns of row 1. The button stays in row 2 whether or not there
  // is one.
  if (check) g->addWidget(check, 1, 0, 1, 3);
  g->addWidget(button, 2, 2);
  return w;
}

}  // namespace

TFormKavraNewOverwrite::TFormKavraNewOverwrite(KavraNew& tool, QWidget* parent)
    : QDialog(parent), tool_(tool) {
  setWindowTitle("Overwrite");
  setModal(false);
  // The edits start with the values the logic object was built with, so the defaults are kept in
  // one place.
  eStartAddress = new QLineEdit(qs(logic_.eStartAddress));
  eOverwriteString = new QLineEdit(qs(logic_.eOverwriteString));
  ePattern = new QLineEdit(qs(logic_.ePattern));
  ePattern->setToolTip("inc");
  rbUseString = new QRadioButton("Use This");
  rbUsePattern = new QRadioButton("Use This");
  eCount = new QLineEdit(qs(logic_.eCount));
  eEnd = new QLineEdit(qs(logic_.eEnd));
  cbIncludeEnd = new QCheckBox("Include end address");
  ePatternCount = new QLineEdit(qs(logic_.ePatternCount));
  btnOverwriteWithCount = new QPushButton("Overwrite");
  btnOverwriteWithEnd = new QPushButton("Overwrite");
  btnPatternOverwriteWithCount = new QPushButton("Overwrite");
  btnCancel = new QPushButton("Cancel");
  message = new QLabel;
  message->setWordWrap(true);

  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Overwrite start address:"), 0, 0);
  top->addWidget(eStartAddress, 0, 1);
  top->addWidget(new QLabel("(hex)"), 0, 2);
  top->addWidget(new QLabel("Overwrite string:"), 1, 0);
  top->addWidget(eOverwriteString, 1, 1);
  top->addWidget(rbUseString, 1, 2);
  top->addWidget(new QLabel("Overwrite pattern:"), 2, 0);
  top->addWidget(ePattern, 2, 1);
  top->addWidget(rbUsePattern, 2, 2);

  pages = new QTabWidget;
  pages->addTab(page("Overwrite count:", eCount, "(decimal)", btnOverwriteWithCount), "Byte Count");
  pages->addTab(page("End at:", eEnd, "(hex)", btnOverwriteWithEnd, cbIncludeEnd), "End Addr");
  pages->addTab(page("Overwrite count:", ePatternCount, "(decimal)", btnPatternOverwriteWithCount),
                "Pattern Count");
  // The dialog opens on "End Addr", index 1. The handler for page changes below relies on the same
  // numbering, where 2 is "Pattern Count", so the order of the addTab calls matters.
  pages->setCurrentIndex(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages);
  layout->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  radio(true);
  // clicked fires for the user's clicks but not for setChecked, so radio() can set the buttons
  // without being called again.
  connect(rbUseString, &QRadioButton::clicked, this, [this] { radio(true); });
  connect(rbUsePattern, &QRadioButton::clicked, this, [this] { radio(false); });
  connect(pages, &QTabWidget::currentChanged, this, [this](int i) {
    // Leaving the page does not switch back: the pattern stays chosen until the user picks the
    // string.
    if (i == 2) radio(false);  // entering "Pattern Count" picks the pattern
  });
  connect(btnOverwriteWithCount, &QPushButton::clicked, this,
          [this] { run(&KavraNewOverwrite::btnOverwriteWithCountClick); });
  connect(btnOverwriteWithEnd, &QPushButton::clicked, this,
          [this] { run(&KavraNewOverwrite::btnOverwriteWithEndClick); });
  connect(btnPatternOverwriteWithCount, &QPushButton::clicked, this,
          [this] { run(&KavraNewOverwrite::btnPatternOverwriteWithCountClick); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    logic_.btnCancelClick();
    hide();
  });
}

// Keeps the two buttons, the enabled edits and the logic's flag in step, so that only the edit in
// use can be typed in.
void TFormKavraNewOverwrite::radio(bool useString) {
  rbUseString->setChecked(useString);
  rbUsePattern->setChecked(!useString);
  eOverwriteString->setEnabled(useString);
  ePattern->setEnabled(!useString);
  logic_.rbUseString = useString;
}

void TFormKavraNewOverwrite::showForRow(int Row) {
  // The logic takes the row first, because the caption and start address are read from it
  // afterwards. Those two and the message are refreshed here, while the other edits keep what was
  // typed last.
  logic_.showForRow(Row);
  setWindowTitle(qs(logic_.Caption));
  eStartAddress->setText(qs(logic_.eStartAddress));
  message->clear();
  show();
  raise();
}

// The three Overwrite buttons share this path and differ only in the member function they pass.
// All fields are copied each time, whichever page is open, because the action reads the logic
// object and not the widgets.
void TFormKavraNewOverwrite::run(std::string (KavraNewOverwrite::*button)(KavraNew&)) {
  logic_.eStartAddress = str(eStartAddress);
  logic_.eOverwriteString = str(eOverwriteString);
  logic_.ePattern = str(ePattern);
  logic_.eCount = str(eCount);
  logic_.eEnd = str(eEnd);
  logic_.cbIncludeEnd = cbIncludeEnd->isChecked();
  logic_.ePatternCount = str(ePatternCount);
  logic_.rbUseString = rbUseString->isChecked();
  const std::string result = (logic_.*button)(tool_);
  message->setText(qs(result));
  // With a message to show, the dialog keeps its texts for correction and onWritten is not called.
  if (!result.empty()) return;
  hide();
  if (onWritten) onWritten();
}

TFormKavraNewGoto::TFormKavraNewGoto(KavraNew& tool, QWidget* parent)
    : QDialog(parent), tool_(tool) {
  setWindowTitle("Goto (Addr)");
  setModal(false);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    eHexAddr[i] = new QLineEdit(qs(logic_.eHexAddr[i]));
    // Four hex digits reach up to FFFF. Five decimal digits are needed for 65535 but also allow
    // 99999, so the length limit alone does not keep a decimal number in range.
    eHexAddr[i]->setMaxLength(4);
    eDecAddr[i] = new QLineEdit(qs(logic_.eDecAddr[i]));
    eDecAddr[i]->setMaxLength(5);
    grid->addWidget(new QLabel("Goto:"), i, 0);
    grid->addWidget(eHexAddr[i], i, 1);
    grid->addWidget(new QLabel("(hex number)"), i, 2);
    grid->addWidget(new QLabel("Goto:"), i, 3);
    grid->addWidget(eDecAddr[i], i, 4);
    grid->addWidget(new QLabel("(decimal number)"), i, 5);
    // The row number is captured by value, since the loop variable is gone by the time a key is
    // pressed.
    connect(eHexAddr[i], &QLineEdit::returnPressed, this, [this, i] { HexPress(i); });
    connect(eDecAddr[i], &QLineEdit::returnPressed, this, [this, i] { DecPress(i); });
    eHexAddr[i]->installEventFilter(this);
    eDecAddr[i]->installEventFilter(this);
  }
  btnCancel = new QPushButton("Cancel");
  message = new QLabel;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(message);
  layout->addWidget(btnCancel, 0, Qt::AlignRight);
  // The window follows the size its contents ask for, so it makes room when a message appears and
  // cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    logic_.btnCancelClick();
    hide();
  });
}

// Makes a double-click in one of the eight edits act like Enter there. Returning true keeps the
// edit from also selecting the word under the mouse.
bool TFormKavraNewGoto::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int i = 0; i < 4; ++i) {
      if (watched == eHexAddr[i]) {
        HexPress(i);
        return true;
      }
      if (watched == eDecAddr[i]) {
        DecPress(i);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormKavraNewGoto::HexPress(int i) {
  // Only the edit that was used is copied to the logic. The mask keeps the array index within 0 to
  // 3, so 5 would read edit 1, while the logic is handed i unchanged.
  logic_.eHexAddr[i & 3] = str(eHexAddr[i & 3]);
  finish(logic_.HexPress(tool_, i));
}

void TFormKavraNewGoto::DecPress(int i) {
  logic_.eDecAddr[i & 3] = str(eDecAddr[i & 3]);
  finish(logic_.DecPress(tool_, i));
}

// Common end of both press handlers. The label is set in either case, so a success also clears an
// earlier message.
void TFormKavraNewGoto::finish(const std::string& result) {
  message->setText(qs(result));
  if (!result.empty()) return;
  hide();
  if (onMoved) onMoved();
}

TKavraNewHelpForm::TKavraNewHelpForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Kavra New - Help and instructions");
  setModal(false);
  // The text edit is created without a parent and becomes a child of the dialog when the layout
  // takes it.
  auto* memo = new QPlainTextEdit(QString::fromUtf8(KavraNewHelpText()));
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* options = new QGroupBox("Options");
  btnExit = new QPushButton("Exit");
  auto* row = new QHBoxLayout(options);
  row->addWidget(btnExit);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo, 1);
  layout->addWidget(options);
  // Exit only hides the window, so the same object can be shown again.
  connect(btnExit, &QPushButton::clicked, this, &QWidget::hide);
}

}  // namespace tarn
