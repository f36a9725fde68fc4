/*
 * Builds three dialogs in code and holds the long texts that two of them display. The about window
 * can bring up the history window through a pointer it is given, and then hides itself. Two of the
 * dialogs install themselves as event filters on a child widget, because a label and a text area
 * have no click signal to connect to. The child widgets belong to their Qt parents, which delete
 * them.
 */
#include "ide/InfoWindows.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn {

// The adjacent literals join into one static string, so the pointer stays valid for the whole run
// and must not be freed. The window decodes it as UTF-8.
const char* HistoryText() {
  return "Tarn-ish Z80 cross assembler\n"
         "\n"
         "Copy this text into an editor tab if you want to search it.\n"
         "\n"
         "How it came to be\n"
         "-----------------\n"
         "It started as a macro assembler for one small board and grew a target\n"
         "machine at a time: the Spectrum models first, then CP/M and the NASCOM,\n"
         "the homebrew machines, the Next and the development link. Every machine\n"
         "runs from the same memory image the assembler writes, and every byte\n"
         "remembers the source line that made it, so a breakpoint, a trap or a\n"
         "profile count always leads back to the editor.\n"
         "\n"
         "Using it\n"
         "--------\n"
         "Write or open a source on the \"Tarn (assembler)\" page and press Assemble.\n"
         "Errors and warnings appear in the report log under the editor and as\n"
         "marks on their lines; click a report line to go to its source line, or\n"
         "jump from error to error across the tabs with the editor's keys.\n"
         "Included files open in tabs of their own. Save All keeps numbered\n"
         "copies of every named source in a TarnBak folder beside it.\n";
}

// The last line of the text describes what TLicenseForm::eventFilter does, so the two have to
// change together.
const char* LicenseText() {
  return "This program is provided as it is, without warranty of any kind, express\n"
         "or implied, including but not limited to the warranties of\n"
         "merchantability, fitness for a particular purpose and non-infringement.\n"
         "In no event shall the authors be liable for any claim, damages or other\n"
         "liability arising from, out of or in connection with the program or its\n"
         "use.\n"
         "\n"
         "You may use, copy, modify and distribute the program, and the code it\n"
         "assembles is yours.\n"
         "\n"
         "Click anywhere on this text to close the window.\n";
}

THistoryForm::THistoryForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("History/Documentation");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(1026, 602);
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  // Without wrapping, the line breaks written in the text are the ones shown, and long lines
  // scroll sideways.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont f("Courier New");
  // The hint lets Qt choose another fixed-pitch font where Courier New is not installed.
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(13);
  Memo1->setFont(f);
  Memo1->setPlainText(QString::fromUtf8(HistoryText()));
  // Stretch 1 gives the text all the spare height when the window grows, and the button box keeps
  // its own.
  layout->addWidget(Memo1, 1);
  auto* box = new QGroupBox("Bye bye...", this);
  auto* boxLayout = new QVBoxLayout(box);
  btnClose = new QPushButton("Close", box);
  boxLayout->addWidget(btnClose);
  layout->addWidget(box);
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

TAboutForm::TAboutForm(QWidget* Parent, THistoryForm* History)
    : QDialog(Parent), history_(History) {
  setWindowTitle("Tarn-ish Z80 cross assembler");
  setFixedSize(328, 350);
  // The normal width shows the left column only; the second picture lies
  // beyond it until the first picture is double-clicked.
  auto* column = new QWidget(this);
  // The column is placed by hand and the dialog itself has no layout, so widening the window
  // neither stretches nor moves it.
  column->setGeometry(0, 0, 328, 350);
  auto* left = new QVBoxLayout(column);
  auto* title = new QLabel("Tarn v4.14", column);
  QFont tf("Arial Black");
  tf.setPointSize(18);
  title->setFont(tf);
  title->setStyleSheet("color: navy");
  left->addWidget(title);
  // Adds one wrapped paragraph below the previous ones, so the order of the calls is the order on
  // screen.
  auto addLine = [&](const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), column);
    l->setWordWrap(true);
    left->addWidget(l);
  };
  addLine("A Tarn - ish  Z80 cross-assembler and emulator.");
  addLine("and Kavra - an evil Z80 disassembler");
  addLine("For builds without a window: tarn-batch SOURCE.");
  addLine("Example programs sit in the examples folder beside the program's sources.");
  addLine("Free software, no warranty: see the licence.");
  addLine("Anyone who remembers Tarn should try assembling the old joke ;)");
  Image1 = new QLabel(column);
  Image1->setFixedSize(137, 49);
  Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setText("tarn");
  // The label's double-clicks reach this dialog's eventFilter first. Image1 is already set by
  // then, which the filter needs for its comparison.
  Image1->installEventFilter(this);
  left->addWidget(Image1);
  auto* buttons = new QHBoxLayout;
  btnHistory = new QPushButton("History", column);
  btnClose = new QPushButton("Close", column);
  buttons->addWidget(btnHistory);
  buttons->addWidget(btnClose);
  left->addLayout(buttons);
  // The parent is the dialog, not the column, which would clip the label at 328 pixels. It spans x
  // 340 to 640: outside the normal width, inside the widened 650.
  Image2 = new QLabel("For everyone who still\nkeeps a Z80 running.", this);
  Image2->setGeometry(340, 140, 300, 60);
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnHistory, &QPushButton::clicked, this, [this] { btnHistoryClick(); });
}

void TAboutForm::btnHistoryClick() {
  // The history window may be null, in which case the button just hides this one. raise() brings a
  // window that is already open to the front.
  if (history_) {
    history_->show();
    history_->raise();
  }
  hide();
}

void TAboutForm::Image1DblClick() {
  // The width itself is the state: 328 is below 401 and becomes 650, 650 becomes 333, and 333
  // becomes 650 again. Both narrow widths end before x 340, where Image2 starts. A fixed size also
  // stops the user from resizing the window to something in between.
  setFixedSize(width() < 401 ? 650 : 333, height());
}

bool TAboutForm::eventFilter(QObject* O, QEvent* E) {
  if (O == Image1 && E->type() == QEvent::MouseButtonDblClick) {
    // Returning true ends the event here, and everything else goes on to the base class.
    Image1DblClick();
    return true;
  }
  return QDialog::eventFilter(O, E);
}

TLicenseForm::TLicenseForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("License");
  resize(709, 507);
  auto* layout = new QVBoxLayout(this);
  // With no margins the text area fills the window, leaving no border where a click would miss it.
  layout->setContentsMargins(0, 0, 0, 0);
  LicenseMemo = new QPlainTextEdit(this);
  LicenseMemo->setReadOnly(true);
  QFont f("Arial");
  f.setPixelSize(16);
  LicenseMemo->setFont(f);
  LicenseMemo->setPlainText(QString::fromUtf8(LicenseText()));
  // A text edit receives mouse presses on its viewport, so a filter on LicenseMemo itself would
  // not see them. The scroll bars lie outside the viewport, so using them does not close the
  // window.
  LicenseMemo->viewport()->installEventFilter(this);
  layout->addWidget(LicenseMemo);
}

bool TLicenseForm::eventFilter(QObject* O, QEvent* E) {
  // A press of any mouse button hides the window. Since the event stops here, it does not start a
  // text selection.
  if (O == LicenseMemo->viewport() && E->type() == QEvent::MouseButtonPress) {
    hide();
    return true;
  }
  return QDialog::eventFilter(O, E);
}

}  // namespace tarn
