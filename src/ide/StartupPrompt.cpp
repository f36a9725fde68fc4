/*
 * Shows a prompt as a modal Qt message box and translates kind, buttons and result between the
 * program's enums and Qt's. Carriage returns in the text become line feeds first.
 */
#include "ide/StartupPrompt.h"

#include <QMessageBox>
#include <QString>

namespace tarn {

// Blocks until the user answers, while exec() keeps processing events, so timers can still fire
// during the call.
MessagePrompt::Answer QtMessagePrompt::Ask(Kind K, const std::string& Text, Buttons B) {
  QMessageBox box(parent_);
  box.setWindowTitle(QStringLiteral("tarn z80 grumpy assembler"));
  // Line breaks in these texts are carriage returns.
  QString text = QString::fromStdString(Text);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setText(text);
  switch (K) {
    case Kind::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case Kind::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case Kind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case Kind::Confirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case Kind::Plain:
      break;
  }
  switch (B) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    // Whatever is not Ok, Yes or No counts as Cancel, so callers that test for Ok or Yes take it
    // as a refusal.
    default:
      return Answer::Cancel;
  }
}

}  // namespace tarn
