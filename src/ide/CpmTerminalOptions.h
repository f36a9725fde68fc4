#pragma once
// The CP/M options page: the drive file and "Create CPM Drives", three host
// files to paste into the console input, and a host file to upload under a
// CP/M name. The fields live in the window model; the machine does the
// pasting and uploading through the owner's hooks.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>
#include <string>

#include "window/WindowModel.h"

namespace tarn {

class CpmTerminalOptions : public QGroupBox {
 public:
  CpmTerminalOptions(WindowModel& Model, QWidget* Parent = nullptr);

  std::function<void(const std::string& Path)> CPM_PasteFile;
  std::function<void(const std::string& Path, const std::string& Name)> CPM_UploadFile;
  // A failed creation is said here.
  std::function<void(const std::string& Text)> ShowMessage;

  void btnCPM_DownloadFileClick(int Index);
  void btnCPM_SendFileClick();
  void btnCreateCPMDrivesClick();

  QLineEdit* eCPM_Path;
  std::array<QLineEdit*, 3> eCPM_File{};
  QLineEdit* eCPM_SendFilepath;
  QLineEdit* eCPM_SendFilename;

 private:
  WindowModel& model_;
};

}  // namespace tarn
