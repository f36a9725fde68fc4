#pragma once
// Qt models over the interactive disassembler's grids. Row 0 of a grid is
// its title row and becomes the horizontal header, so model row r shows
// grid row r + 1 (for the main grid: address r). Edits of the user cells go
// to the tool, which updates the derived cells; the view is told once.
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "disasm/KavraNew.h"

namespace tarn {

class KavraNewGridModel : public QAbstractTableModel {
 public:
  // Editable(column) tells which columns take the cursor and edits.
  KavraNewGridModel(KavraNewGrid& grid, std::function<bool(int)> editable,
                    std::vector<int> columnWidths, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // After the tool changed cells behind the model's back.
  void refresh();
  int columnWidth(int column) const;

  // Called after an edit was stored (the owner marks the tool changed and
  // updates); by default the cell is just written.
  std::function<void(int column, int gridRow, const std::string& text)> onEdit;

 protected:
  KavraNewGrid& grid_;

 private:
  std::function<bool(int)> editable_;
  std::vector<int> widths_;
};

// The main grid: eleven columns, 65,536 address rows in a fixed-pitch font,
// rows as tall as the update leaves them (continuation rows collapse).
class KavraNewMainModel : public KavraNewGridModel {
 public:
  explicit KavraNewMainModel(KavraNew& tool, QObject* parent = nullptr);
  QVariant data(const QModelIndex& index, int role) const override;
  // Height in pixels of model row r (address r).
  int rowHeight(int row) const;

  KavraNew& tool() { return tool_; }

 private:
  KavraNew& tool_;
};

}  // namespace tarn
