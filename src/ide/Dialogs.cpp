/*
 * Shows message and file dialogs through Qt, or answers them from prepared queues without a
 * display. Both versions give a cancelled file dialog as an empty optional and pass a chosen save
 * name through the same extension rule, so callers need not know which one they hold.
 */
#include "ide/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <filesystem>

namespace tarn {

// "Sources|*.asm;*.inc|All Files|*.*" becomes "Sources (*.asm *.inc);;All Files (*)". An empty
// filter gives an empty string.
std::string QtFilterOf(const std::string& Filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The test includes the end position, so a filter ending in a bar still yields its empty last
  // part.
  while (start <= Filter.size()) {
    const std::size_t bar = Filter.find('|', start);
    parts.push_back(
        Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  // Parts are taken in pairs; a caption left without a pattern is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string pattern = parts[i + 1];
    // "*.*" means every file on a system whose names need no dot.
    for (std::size_t p = pattern.find("*.*"); p != std::string::npos; p = pattern.find("*.*"))
      pattern.replace(p, 3, "*");
    for (char& c : pattern)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += parts[i] + " (" + pattern + ")";
  }
  return out;
}

std::string WithDefaultExt(const std::string& Name, const std::string& DefaultExt) {
  if (Name.empty() || DefaultExt.empty()) return Name;
  // Any extension of its own is kept: with "asm" as default, "game" becomes "game.asm" but
  // "game.v2" stays. DefaultExt is given without its dot.
  if (std::filesystem::path(Name).has_extension()) return Name;
  return Name + "." + DefaultExt;
}

DialogResult QtDialogs::MessageDlg(const std::string& Text, DialogKind Kind,
                                   DialogButtons Buttons) {
  QMessageBox::Icon icon = QMessageBox::Warning;
  switch (Kind) {
    case DialogKind::Warning:
      icon = QMessageBox::Warning;
      break;
    case DialogKind::Error:
      icon = QMessageBox::Critical;
      break;
    case DialogKind::Information:
      icon = QMessageBox::Information;
      break;
    case DialogKind::Confirmation:
      icon = QMessageBox::Question;
      break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (Buttons == DialogButtons::Abort) buttons = QMessageBox::Abort;
  if (Buttons == DialogButtons::YesNoCancel)
    buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(icon, QStringLiteral("tarn z80 grumpy assembler"), QString::fromStdString(Text),
                  buttons, parent_);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return DialogResult::Yes;
    case QMessageBox::No:
      return DialogResult::No;
    case QMessageBox::Ok:
      return DialogResult::Ok;
    case QMessageBox::Abort:
      return DialogResult::Abort;
    // Every other outcome counts as Cancel, the answer that commits to nothing.
    default:
      return DialogResult::Cancel;
  }
}

std::optional<std::string> QtDialogs::SaveDialog(const FileDialogSpec& Spec) {
  const QString name = QFileDialog::getSaveFileName(
      parent_, QStringLiteral("Save As"), QString::fromStdString(Spec.FileName),
      QString::fromStdString(QtFilterOf(Spec.Filter)));
  if (name.isEmpty()) return std::nullopt;
  return WithDefaultExt(name.toStdString(), Spec.DefaultExt);
}

std::optional<std::string> QtDialogs::OpenDialog(const FileDialogSpec& Spec) {
  const QString name = QFileDialog::getOpenFileName(
      parent_, QStringLiteral("Open"), QString::fromStdString(Spec.FileName),
      QString::fromStdString(QtFilterOf(Spec.Filter)));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

DialogResult ScriptedDialogs::MessageDlg(const std::string& Text, DialogKind Kind,
                                         DialogButtons Buttons) {
  (void)Kind;
  Asked.push_back(Text);
  // With no answer queued, the three-button prompt gets Cancel and the other kinds get Ok.
  if (Answers.empty())
    return Buttons == DialogButtons::YesNoCancel ? DialogResult::Cancel : DialogResult::Ok;
  const DialogResult r = Answers.front();
  Answers.pop_front();
  return r;
}

// A queued empty entry plays a cancelled dialog, and so does a queue that has run out.
std::optional<std::string> ScriptedDialogs::nextFile() {
  if (FileNames.empty()) return std::nullopt;
  auto r = FileNames.front();
  FileNames.pop_front();
  return r;
}

std::optional<std::string> ScriptedDialogs::SaveDialog(const FileDialogSpec& Spec) {
  // Noted before the answer is taken, so cancelled dialogs are recorded too.
  Asked.push_back("save:" + Spec.FileName);
  auto r = nextFile();
  if (r) *r = WithDefaultExt(*r, Spec.DefaultExt);
  return r;
}

std::optional<std::string> ScriptedDialogs::OpenDialog(const FileDialogSpec& Spec) {
  Asked.push_back("open:" + Spec.FileName);
  return nextFile();
}

}  // namespace tarn
