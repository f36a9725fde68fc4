#pragma once
// The window's message dialogs and file dialogs behind one interface: the
// Qt dialogs for the program, a scripted set of answers for tests, so that
// every prompt that protects unsaved work runs without a display.
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tarn {

// The values the dialogs give, as the prompts compare them.
enum class DialogResult { Ok = 1, Cancel = 2, Abort = 3, Yes = 6, No = 7 };
enum class DialogKind { Warning, Error, Information, Confirmation };
enum class DialogButtons { Ok, Abort, YesNoCancel };

// A file dialog: the proposed name, the extension added to a bare name and
// the filter in the "Caption|*.ext|Caption|*.ext" form.
struct FileDialogSpec {
  std::string FileName;
  std::string DefaultExt;
  std::string Filter;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual DialogResult MessageDlg(const std::string& Text, DialogKind Kind,
                                  DialogButtons Buttons) = 0;
  // The chosen file name, nothing when the dialog was cancelled.
  virtual std::optional<std::string> SaveDialog(const FileDialogSpec& Spec) = 0;
  virtual std::optional<std::string> OpenDialog(const FileDialogSpec& Spec) = 0;
};

// "Sources|*.asm|All Files|*.*" as a Qt name filter.
std::string QtFilterOf(const std::string& Filter);
// Name with DefaultExt appended when it has no extension of its own.
std::string WithDefaultExt(const std::string& Name, const std::string& DefaultExt);

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* Parent) : parent_(Parent) {}
  DialogResult MessageDlg(const std::string& Text, DialogKind Kind, DialogButtons Buttons) override;
  std::optional<std::string> SaveDialog(const FileDialogSpec& Spec) override;
  std::optional<std::string> OpenDialog(const FileDialogSpec& Spec) override;

 private:
  QWidget* parent_;
};

// Answers from queues, in order; every prompt and file dialog is noted. An
// empty queue answers Cancel: a test that forgot an answer loses no file.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<DialogResult> Answers;
  std::deque<std::optional<std::string>> FileNames;
  std::vector<std::string> Asked;  // message texts, and "save:"/"open:" + proposed name

  DialogResult MessageDlg(const std::string& Text, DialogKind Kind, DialogButtons Buttons) override;
  std::optional<std::string> SaveDialog(const FileDialogSpec& Spec) override;
  std::optional<std::string> OpenDialog(const FileDialogSpec& Spec) override;

 private:
  std::optional<std::string> nextFile();
};

}  // namespace tarn
