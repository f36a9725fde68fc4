#pragma once
// The three information windows: the history and documentation window, the
// about window and the licence window. Each is created hidden once and only
// shown and hidden afterwards.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarn {

class THistoryForm : public QDialog {
 public:
  explicit THistoryForm(QWidget* Parent);
  QPlainTextEdit* Memo1;
  QPushButton* btnClose;
  void btnCloseClick() { hide(); }
};

class TAboutForm : public QDialog {
 public:
  TAboutForm(QWidget* Parent, THistoryForm* History);
  QLabel* Image1;
  QLabel* Image2;
  QPushButton* btnHistory;
  QPushButton* btnClose;
  void btnCloseClick() { hide(); }
  void btnHistoryClick();
  // Widens the window to show the second picture, or narrows it again.
  void Image1DblClick();

 protected:
  bool eventFilter(QObject* O, QEvent* E) override;

 private:
  THistoryForm* history_;
};

class TLicenseForm : public QDialog {
 public:
  explicit TLicenseForm(QWidget* Parent);
  QPlainTextEdit* LicenseMemo;

 protected:
  bool eventFilter(QObject* O, QEvent* E) override;
};

// The history text the window shows: its first line is the program's title.
const char* HistoryText();
const char* LicenseText();

}  // namespace tarn
