#pragma once
// "CP/M write files to drive:": the drive letter, the upper-case box and the
// button that writes chosen host files into the CP/M drive file. The
// fields live in the window model; the owner does the writing.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "window/WindowModel.h"

namespace tarn {

// Where "Select Files to Write" starts.
inline constexpr const char* kCpmHostFilesFolder = "/tmp/cpm";

class CpmHostFiles : public QGroupBox {
 public:
  CpmHostFiles(WindowModel& Model, QWidget* Parent = nullptr);

  // The files to write, in order; the default asks with an open dialog.
  std::function<std::vector<std::string>()> ChooseFiles;
  // Writes the files onto the drive; how many were written.
  std::function<int(const std::vector<std::string>& Paths, const std::string& Drive)> Write;

  // "Select Files to Write".
  void btnWriteCPMFilesClick();

  QLineEdit* eCPMDefaultDrive;
  QPushButton* btnWriteCPMFiles;
  QCheckBox* cbForceCPMNamesToUpperCase;

 private:
  WindowModel& model_;
};

}  // namespace tarn
