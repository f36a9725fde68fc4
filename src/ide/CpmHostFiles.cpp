/*
 * Lets the user pick host files and a CP/M drive for them. Each edit of the controls goes straight
 * into the window model, so a click on the button reads the drive from there, not from the widget.
 * The click asks ChooseFiles for paths and hands them to Write.
 */
#include "ide/CpmHostFiles.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>

namespace tarn {

CpmHostFiles::CpmHostFiles(WindowModel& Model, QWidget* Parent)
    : QGroupBox(Parent),
      eCPMDefaultDrive(new QLineEdit(this)),
      btnWriteCPMFiles(new QPushButton("Select Files to Write", this)),
      cbForceCPMNamesToUpperCase(new QCheckBox("Force names to upper-case", this)),
      model_(Model) {
  // The limit is one character, but the box may also be left empty, and Write then gets an empty
  // drive string.
  eCPMDefaultDrive->setMaxLength(1);
  eCPMDefaultDrive->setText(QString::fromStdString(model_.eCPMDefaultDrive));
  cbForceCPMNamesToUpperCase->setChecked(model_.cbForceCPMNamesToUpperCase);
  auto* row = new QHBoxLayout(this);
  row->addWidget(new QLabel("CP/M write files to drive:", this));
  row->addWidget(eCPMDefaultDrive);
  row->addWidget(btnWriteCPMFiles);
  row->addWidget(cbForceCPMNamesToUpperCase);
  connect(eCPMDefaultDrive, &QLineEdit::textChanged, this,
          [this](const QString& t) { model_.eCPMDefaultDrive = t.toStdString(); });
  connect(cbForceCPMNamesToUpperCase, &QCheckBox::toggled, this,
          [this](bool on) { model_.cbForceCPMNamesToUpperCase = on; });
  connect(btnWriteCPMFiles, &QPushButton::clicked, this, [this] { btnWriteCPMFilesClick(); });
  // This default can be replaced by the owner. A cancelled dialog gives an empty list, which the
  // click handler treats as nothing to write.
  ChooseFiles = [this] {
    std::vector<std::string> paths;
    for (const QString& f :
         QFileDialog::getOpenFileNames(this, QString(), kCpmHostFilesFolder, "All Files (*)"))
      paths.push_back(f.toStdString());
    return paths;
  };
}

void CpmHostFiles::btnWriteCPMFilesClick() {
  if (!ChooseFiles || !Write) return;
  const std::vector<std::string> paths = ChooseFiles();
  if (!paths.empty()) Write(paths, model_.eCPMDefaultDrive);
}

}  // namespace tarn
