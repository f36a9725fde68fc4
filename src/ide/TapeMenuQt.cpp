/*
 * Builds the tape menu and its three option bars and passes what the user does on to a TapeMenu
 * and a WindowModel. A menu action calls the matching TapeMenu handler, and those that need a file
 * first run a dialog whose answer goes along as an optional path. The bars and the model are kept
 * equal in both directions: refresh() loads the bars from the model, and changed() writes them
 * back, tells the menu and renews the group's title.
 */
#include "ide/TapeMenuQt.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>

#include "window/WindowModel.h"

namespace tarn {

// The pieces between the bars are read in pairs, so "Tapes|*.tzx;*.tap|All|*.*" becomes "Tapes
// (*.tzx *.tap);;All (*)".
QString QtFileFilter(std::string_view Filter) {
  // A string_view need not end in a null character, so its length is passed along.
  const QStringList parts = QString::fromUtf8(Filter.data(), static_cast<qsizetype>(Filter.size()))
                                .split(QLatin1Char('|'));
  QStringList out;
  // Testing i + 1 drops a last caption that has no patterns, as well as the empty piece after a
  // closing bar.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
               QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

namespace {

QScrollBar* addBar(QFormLayout* form, const char* label, int low, int high, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setRange(low, high);
  bar->setMinimumWidth(160);
  form->addRow(new QLabel(QString::fromUtf8(label), parent), bar);
  return bar;
}

}  // namespace

TapeMenuQt::TapeMenuQt(TapeMenu& menu, WindowModel& model, QWidget* parent)
    : menu_(menu), model_(model), parent_(parent) {
  // The menu and the group are children of the parent widget, but each connection has this object
  // as its context, so the lambdas that capture it are cut off when it is destroyed.
  mnuTapeTop = new QMenu(QStringLiteral("&Tape"), parent);
  // A cancelled dialog does not stop the call: the handler runs with an empty optional.
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("&Open_TZX or TAP")), &QAction::triggered,
                   this, [this] { menu_.mnuOpenTZXClick(askOpen()); });
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("&Play")), &QAction::triggered, this,
                   [this] { menu_.mnuTapePlayClick(); });
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("P&ause")), &QAction::triggered, this,
                   [this] { menu_.mnuTapePauseClick(); });
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("&Rewind")), &QAction::triggered, this,
                   [this] { menu_.mnuTapeRewindClick(); });
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("&ExportWAV (Clean)")), &QAction::triggered,
                   this, [this] { menu_.mnuTapeExportWAVCleanClick(askSave()); });
  QObject::connect(mnuTapeTop->addAction(QStringLiteral("ExportWAV (&Dirty)")), &QAction::triggered,
                   this, [this] { menu_.mnuTapeExportWAVDirtyClick(askSave()); });

  gbTapeOptions = new QGroupBox(parent);
  auto* form = new QFormLayout(gbTapeOptions);
  sbTapeSpeedError = addBar(form, "Replay Speed Error -99+100%:", 10, 2000, gbTapeOptions);
  sbTapeWowAndFlutterAmplitude = addBar(form, "Wow and Flutter Amplitude", 0, 500, gbTapeOptions);
  sbTapeWowAndFlutterFrequency = addBar(form, "Wow and Flutter Frequency", 1, 100, gbTapeOptions);
  // The bars are connected only after this. addBar's setRange already moves a bar from 0 to a
  // minimum above it, and a changed() at that moment would write over the model before its values
  // were loaded.
  refresh();
  for (QScrollBar* bar :
       {sbTapeSpeedError, sbTapeWowAndFlutterAmplitude, sbTapeWowAndFlutterFrequency})
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { changed(); });
}

void TapeMenuQt::refresh() {
  // Without the blockers the first setValue could run changed(), which copies all three bars, and
  // the old positions of the other two would replace the model's values before they are read.
  const QSignalBlocker a(sbTapeSpeedError), b(sbTapeWowAndFlutterAmplitude),
      c(sbTapeWowAndFlutterFrequency);
  sbTapeSpeedError->setValue(model_.sbTapeSpeedError);
  sbTapeWowAndFlutterAmplitude->setValue(model_.sbTapeWowAndFlutterAmplitude);
  sbTapeWowAndFlutterFrequency->setValue(model_.sbTapeWowAndFlutterFrequency);
  // Called by hand because the signals were blocked. It also returns values the bars have clamped:
  // a speed error of 5 in the model comes back as 10.
  changed();
}

void TapeMenuQt::changed() {
  model_.sbTapeSpeedError = sbTapeSpeedError->value();
  model_.sbTapeWowAndFlutterAmplitude = sbTapeWowAndFlutterAmplitude->value();
  model_.sbTapeWowAndFlutterFrequency = sbTapeWowAndFlutterFrequency->value();
  menu_.sbTapeSpeedErrorChange();
  // The caption is fetched after the handler above has run, so the title follows the new
  // positions.
  gbTapeOptions->setTitle(QString::fromStdString(menu_.gbTapeOptionsCaption()));
}

std::optional<std::string> TapeMenuQt::askOpen() {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(kOpenTZXFilter));
  dialog.setDefaultSuffix(QString::fromUtf8(kOpenTZXDefaultExt.data(),
                                            static_cast<qsizetype>(kOpenTZXDefaultExt.size())));
  // Cancelling and an empty selection both give nullopt. ExistingFile mode allows one file, so the
  // front entry is the whole choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> TapeMenuQt::askSave() {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QtFileFilter(kSaveWAVFilter));
  // The dialog adds this suffix to a typed name that has none.
  dialog.setDefaultSuffix(QString::fromUtf8(kSaveWAVDefaultExt.data(),
                                            static_cast<qsizetype>(kSaveWAVDefaultExt.size())));
  // The name held by the menu is offered as the starting choice; it is only read here.
  if (!menu_.SaveWAVDialogFileName.empty())
    dialog.selectFile(QString::fromStdString(menu_.SaveWAVDialogFileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace tarn
