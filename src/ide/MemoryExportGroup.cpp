/*
 * Builds the import and export form and links its two buttons to callbacks that the owner
 * supplies. A click collects the widgets' contents into one MemoryExportFields and hands it over;
 * parsing and file access happen behind the callbacks. An export returns a result whose message is
 * shown, while an import returns nothing here.
 */
#include "ide/MemoryExportGroup.h"

#include <QFormLayout>

namespace tarn {

MemoryExportGroup::MemoryExportGroup(QWidget* Parent)
    : QGroupBox("Import or Export Memory", Parent),
      eExportStart(new QLineEdit(this)),
      eExportStride(new QLineEdit(this)),
      eExportCount(new QLineEdit(this)),
      eExportFN(new QLineEdit(this)),
      cbExportAsUnitFile(new QCheckBox("Export as a unit file", this)),
      btnImport(new QPushButton("Import (to Tarn)", this)),
      btnExport(new QPushButton("Export (from Tarn)", this)) {
  // A default-constructed MemoryExportFields supplies the starting texts, so a changed default in
  // that struct shows up here too.
  const MemoryExportFields design;
  eExportStart->setText(QString::fromStdString(design.eExportStart));
  eExportStride->setText(QString::fromStdString(design.eExportStride));
  eExportCount->setText(QString::fromStdString(design.eExportCount));
  eExportFN->setText(QString::fromStdString(design.eExportFN));
  auto* form = new QFormLayout(this);
  form->addRow("Start Addr (Hex):", eExportStart);
  form->addRow("Stride (Hex):", eExportStride);
  form->addRow("Count (Hex):", eExportCount);
  form->addRow("Filename:", eExportFN);
  form->addRow(cbExportAsUnitFile);
  form->addRow(btnImport);
  form->addRow(btnExport);
  connect(btnImport, &QPushButton::clicked, this, [this] {
    // Tested at the click, so the owner can set the callback after construction; until then the
    // button does nothing.
    if (Import) Import(fields());
  });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

MemoryExportFields MemoryExportGroup::fields() const {
  return {eExportStart->text().toStdString(), eExportStride->text().toStdString(),
          eExportCount->text().toStdString(), eExportFN->text().toStdString(),
          cbExportAsUnitFile->isChecked()};
}

void MemoryExportGroup::btnExportClick() {
  if (!Export) return;
  const MemoryExportResult r = Export(fields());
  // An empty message covers both a written file and nothing to write, so neither case brings up a
  // box.
  if (!r.Message.empty() && ShowMessage) ShowMessage(r.Message);
}

}  // namespace tarn
