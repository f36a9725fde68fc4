// Before any Qt header: Qt's "emit" keyword macro would break it.
#include "emulation/core/CpmMachine.h"
// (blank line keeps the order)

#include "ide/CpmTerminalOptions.h"

#include <QFormLayout>

namespace tarn {

namespace {

// Ties a line edit to a string of the model. The text is set before the signal is connected, so
// filling the edit does not write back. The lambda keeps a reference to the field, so the model
// must outlive the edit.
QLineEdit* boundEdit(std::string& field, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(field), parent);
  QObject::connect(e, &QLineEdit::textChanged,
                   [&field](const QString& t) { field = t.toStdString(); });
  return e;
}

}  // namespace

CpmTerminalOptions::CpmTerminalOptions(WindowModel& Model, QWidget* Parent)
    : QGroupBox(Parent), model_(Model) {
  auto* form = new QFormLayout(this);
  eCPM_Path = boundEdit(model_.eCPM_Path, this);
  form->addRow("Path to a 128MB file used to hold the CP/M drives...", eCPM_Path);
  auto* create = new QPushButton("Create CPM Drives", this);
  form->addRow(create);
  connect(create, &QPushButton::clicked, this, [this] { btnCreateCPMDrivesClick(); });
  // The order must match the array in btnCPM_DownloadFileClick, since the button in row i passes i
  // to it and the path is looked up there again.
  std::string* files[3] = {&model_.eCPM_File0, &model_.eCPM_File1, &model_.eCPM_File2};
  for (int i = 0; i < 3; ++i) {
    eCPM_File[static_cast<std::size_t>(i)] = boundEdit(*files[i], this);
    auto* b = new QPushButton("Upload File", this);
    form->addRow(eCPM_File[static_cast<std::size_t>(i)], b);
    // The index is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    connect(b, &QPushButton::clicked, this, [this, i] { btnCPM_DownloadFileClick(i); });
  }
  eCPM_SendFilepath = boundEdit(model_.eCPM_SendFilepath, this);
  eCPM_SendFilename = boundEdit(model_.eCPM_SendFilename, this);
  form->addRow(eCPM_SendFilepath);
  form->addRow(eCPM_SendFilename);
  auto* send = new QPushButton("Upload To CP/M", this);
  form->addRow(send);
  connect(send, &QPushButton::clicked, this, [this] { btnCPM_SendFileClick(); });
}

void CpmTerminalOptions::btnCPM_DownloadFileClick(int Index) {
  const std::string* files[3] = {&model_.eCPM_File0, &model_.eCPM_File1, &model_.eCPM_File2};
  // The path comes from the model, which boundEdit keeps equal to the edit's text. An index
  // outside 0 to 2, or an unset hook, does nothing.
  if (Index >= 0 && Index < 3 && CPM_PasteFile) CPM_PasteFile(*files[Index]);
}

void CpmTerminalOptions::btnCPM_SendFileClick() {
  if (CPM_UploadFile) CPM_UploadFile(model_.eCPM_SendFilepath, model_.eCPM_SendFilename);
}

void CpmTerminalOptions::btnCreateCPMDrivesClick() {
  // The creation runs whether or not ShowMessage is set. Only the Failed result is reported; any
  // other outcome passes without a message.
  if (CpmMachine::CPM_CreateDrives(model_.eCPM_Path) == CreateDrivesResult::Failed && ShowMessage)
    ShowMessage("Cannot create the CP/M drive file " + model_.eCPM_Path);
}

}  // namespace tarn
