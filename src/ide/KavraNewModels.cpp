/*
 * Presents a disassembler grid to Qt views as a table, without a copy of its own: cells are read
 * from the grid whenever a view asks. An edit passes through setData to onEdit, or straight into
 * the cell if no handler is set, and refresh then tells the views to read again. The main model
 * adds its font and row heights and sends edits to the tool. Grid and tool are held by reference
 * and must outlive the models.
 */
#include "ide/KavraNewModels.h"

#include <QFont>
#include <QFontDatabase>
#include <QSize>

namespace tarn {

namespace {

QString text(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

KavraNewGridModel::KavraNewGridModel(KavraNewGrid& grid, std::function<bool(int)> editable,
                                     std::vector<int> columnWidths, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(grid),
      editable_(std::move(editable)),
      widths_(std::move(columnWidths)) {}

int KavraNewGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a flat table have no children. The title row is not
  // counted, so 65,537 grid rows give 65,536 model rows.
  return parent.isValid() ? 0 : grid_.rows() - 1;
}

int KavraNewGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.columns();
}

QVariant KavraNewGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The edit role returns the same text, so an editor opens with the current content instead of an
  // empty field.
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return text(grid_.cell(index.column(), index.row() + 1));
  return {};
}

QVariant KavraNewGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal && section >= 0 && section < grid_.columns())
    return text(grid_.cell(section, 0));
  return {};
}

Qt::ItemFlags KavraNewGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // With no editable function set, the whole grid is read-only. Cells in other columns cannot even
  // be selected.
  if (editable_ && editable_(index.column()))
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  return Qt::ItemIsEnabled;
}

bool KavraNewGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags are tested again because setData can be called directly, without an editor that
  // respects them.
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  const QByteArray utf8 = value.toString().toUtf8();
  const std::string s(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  // A handler replaces the direct write, so it has to store the text itself. It gets the grid row,
  // one more than the model row.
  if (onEdit)
    onEdit(index.column(), index.row() + 1, s);
  else
    grid_.cell(index.column(), index.row() + 1) = s;
  refresh();
  return true;
}

void KavraNewGridModel::refresh() {
  // An empty table has no last cell to name in the signal. The signals cover changed contents
  // only, not added or removed rows.
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Columns beyond the given widths fall back to 64 pixels.
int KavraNewGridModel::columnWidth(int column) const {
  return column >= 0 && column < static_cast<int>(widths_.size())
             ? widths_[static_cast<std::size_t>(column)]
             : 64;
}

KavraNewMainModel::KavraNewMainModel(KavraNew& tool, QObject* parent)
    : KavraNewGridModel(tool.jvSG_Kavra, &KavraNew::jvSG_KavraSelectCell,
                        {64, 43, 47, 156, 185, 119, 117, 65, 64, 51, 64}, parent),
      tool_(tool) {
  // Typing in a cell marks the tool changed and re-runs the update, except
  // in the two label columns, which wait for Enter.
  onEdit = [this](int column, int row, const std::string& s) {
    // The row is already a grid row here and goes to the tool unchanged. The refresh in setData
    // follows, so it shows the cells the tool has updated.
    tool_.bKavraNewModified = true;
    tool_.jvSG_KavraSetEditText(column, row, s);
  };
}

QVariant KavraNewMainModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::FontRole) {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
  }
  if (role == Qt::SizeHintRole) return QSize(columnWidth(index.column()), rowHeight(index.row()));
  return KavraNewGridModel::data(index, role);
}

int KavraNewMainModel::rowHeight(int row) const {
  // RowHeights is indexed by grid row, so model row 10 reads entry 11. A row outside the table
  // gets the normal height instead of reading past the end.
  if (row < 0 || row + 1 >= static_cast<int>(tool_.RowHeights.size()))
    return KavraNew::kNormalRowHeight;
  return tool_.RowHeights[static_cast<std::size_t>(row) + 1];
}

}  // namespace tarn
