#pragma once
// The "Import or Export Memory" group: its fields edit MemoryExportFields
// and the button runs the export through the owner, which has the memory
// image; a refusal or failure is shown.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "ide/MemoryExport.h"

namespace tarn {

class MemoryExportGroup : public QGroupBox {
 public:
  explicit MemoryExportGroup(QWidget* Parent = nullptr);

  std::function<MemoryExportResult(const MemoryExportFields&)> Export;
  // "Import (to Tarn)" with the same fields; the owner shows a failure.
  std::function<void(const MemoryExportFields&)> Import;
  std::function<void(const std::string&)> ShowMessage;

  MemoryExportFields fields() const;
  void btnExportClick();

  QLineEdit* eExportStart;
  QLineEdit* eExportStride;
  QLineEdit* eExportCount;
  QLineEdit* eExportFN;
  QCheckBox* cbExportAsUnitFile;
  QPushButton* btnImport;
  QPushButton* btnExport;
};

}  // namespace tarn
