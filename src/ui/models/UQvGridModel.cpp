/*
 * Serves as the table model under the grids. Subclasses supply the rows through DataRowCount,
 * CellText and CellValue, and this class supplies the titles, alignment, banding, trend colours
 * and flags. Changes are collected as dirty rows and sent as one dataChanged per run of
 * consecutive rows, at most once per kFrameMs. Sorting keeps listIndex_, each row's position in
 * list order, so clearing the sort restores that order. An uppercase key index maps keys to rows.
 * TQvCellGridModel is a variant that stores plain text cells.
 */
#include "ui/models/UQvGridModel.h"

#include <QApplication>
#include <QPalette>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>

#include "Public/USYSResources.h"

TQvGridModel::TQvGridModel(std::vector<TGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
  // Titles start as the built-in ones and are replaced through SetColTitle.
  for (int i = 0; i < DataColCount(); ++i) titles_[i] = QString::fromUtf8(columns_[i].Title);
}

void TQvGridModel::SetColumns(std::vector<TGridColumn> columns) {
  // A reset is needed because the column count may change. Pending dirty rows are dropped because
  // the reset repaints everything.
  beginResetModel();
  columns_ = std::move(columns);
  titles_.clear();
  for (int i = 0; i < DataColCount(); ++i) titles_[i] = QString::fromUtf8(columns_[i].Title);
  dirty_.clear();
  endResetModel();
}

void TQvGridModel::SetColTitle(int column, const QString& title) {
  // An unchanged title sends no header signal.
  if (column < 0 || column >= DataColCount() || titles_.value(column) == title) return;
  titles_[column] = title;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void TQvGridModel::SetColFlicker(int column, bool flicker) {
  if (column < 0 || column >= DataColCount()) return;
  columns_[column].IsFlicker = flicker;
  MarkAllDirty();
}

void TQvGridModel::LoadTitles(TSYSResources& resources, const std::string& classId) {
  for (int i = 0; i < DataColCount(); ++i) {
    char key[160];
    // The key is "<classId>_GridTitle(<i>)". The column's built-in title is the fallback, and only
    // titles that change are signalled.
    std::snprintf(key, sizeof key, "%s_GridTitle(%d)", classId.c_str(), i);
    SetColTitle(i, QString::fromStdString(resources.GetText(classId, key, columns_[i].Title)));
  }
}

void TQvGridModel::SetFlickerActive(bool active) {
  if (flickerActive_ == active) return;
  flickerActive_ = active;
  MarkAllDirty();
}

void TQvGridModel::SetLook(const TGridLook& look) {
  look_ = look;
  MarkAllDirty();
}

QString TQvGridModel::KeyText(std::string_view key) {
  // Keys are uppercased, so lookups ignore case: "ab1" and "AB1" reach the same row.
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).toUpper();
}

void TQvGridModel::SetRowKey(std::string_view key, int row) {
  // Inserting an existing key replaces its row.
  rowOfKey_.insert(KeyText(key), row);
}

int TQvGridModel::RowOfKey(std::string_view key) const {
  // A key that is not present gives −1.
  return rowOfKey_.value(KeyText(key), -1);
}

namespace {

// Only these numeric types compare as numbers; every other type compares as text.
bool IsNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// Below zero when `a` comes first in ascending order.
int CompareValues(const QVariant& a, const QVariant& b) {
  if (IsNumber(a) && IsNumber(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : y < x ? 1 : 0;
  }
  // Text compares by the user's locale, and mixed number and text pairs also compare as text.
  return QString::localeAwareCompare(a.toString(), b.toString());
}

}  // namespace

std::vector<int> TQvGridModel::RowOrder(int column, Qt::SortOrder order) const {
  std::vector<int> rows(DataRowCount());
  for (int i = 0; i < DataRowCount(); ++i) rows[i] = i;
  // A column out of range, such as −1 once the sort is cleared, restores list order through
  // listIndex_.
  if (column < 0 || column >= DataColCount()) {
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return listIndex_[a] < listIndex_[b]; });
    return rows;
  }
  std::vector<QVariant> values(rows.size());
  // Each value is fetched once, so the comparator does not call CellValue repeatedly.
  for (int i = 0; i < DataRowCount(); ++i) values[i] = CellValue(i, column);
  // A stable sort keeps equal cells in their current order.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const QVariant &x = values[a], &y = values[b];
    const bool xEmpty = !x.isValid() || (!IsNumber(x) && x.toString().isEmpty());
    const bool yEmpty = !y.isValid() || (!IsNumber(y) && y.toString().isEmpty());
    // An empty cell goes after a filled one in both orders, and two empty cells count as equal.
    if (xEmpty || yEmpty) return !xEmpty && yEmpty;  // empty cells last either way
    const int c = CompareValues(x, y);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  return rows;
}

void TQvGridModel::Reorder(const std::vector<int>& order) {
  // The subclass moves its own rows (and rebuilds any keys) before the list index is permuted to
  // match.
  ReorderRows(order);
  std::vector<int> list(order.size());
  // order[i] is the old row placed at i. For example, listIndex_ {0,1,2} with order {2,0,1}
  // becomes {2,0,1}.
  for (size_t i = 0; i < order.size(); ++i) list[i] = listIndex_[order[i]];
  listIndex_ = std::move(list);
}

void TQvGridModel::SortReloadedRows() {
  // Freshly loaded rows are in list order.
  listIndex_.resize(DataRowCount());
  for (int i = 0; i < DataRowCount(); ++i) listIndex_[i] = i;
  // A remembered sort column is reapplied to the new rows.
  if (sortColumn_ >= 0) Reorder(RowOrder(sortColumn_, sortOrder_));
}

void TQvGridModel::sort(int column, Qt::SortOrder order) {
  // A column past the data columns is stored as −1, which means list order.
  sortColumn_ = column < DataColCount() ? column : -1;
  sortOrder_ = order;
  if (static_cast<int>(listIndex_.size()) != DataRowCount()) return;  // a model that never sorts
  const std::vector<int> rows = RowOrder(sortColumn_, sortOrder_);
  bool moved = false;
  // If no row moves, no layout signals are sent.
  for (size_t i = 0; i < rows.size() && !moved; ++i) moved = rows[i] != static_cast<int>(i);
  if (!moved) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRow(rows.size());
  // This inverts the order. For example, rows {2,0,1} give newRow {1,2,0}, the new position of
  // each old row.
  for (size_t i = 0; i < rows.size(); ++i) newRow[rows[i]] = static_cast<int>(i);
  Reorder(rows);
  // The selection and the current cell stay on their row.
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  for (const QModelIndex& index : from)
    to.append(index.row() < static_cast<int>(newRow.size())
                  ? this->index(newRow[index.row()], index.column())
                  : index);
  changePersistentIndexList(from, to);
  // Dirty row numbers refer to the old positions. layoutChanged repaints every row anyway.
  dirty_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TQvGridModel::MarkRowDirty(int row) {
  // The bound is rowCount, so the blank row can be marked too.
  if (row < 0 || row >= rowCount()) return;
  dirty_.insert(row);
  ScheduleFrame();
}

void TQvGridModel::MarkAllDirty() {
  for (int row = 0; row < rowCount(); ++row) dirty_.insert(row);
  ScheduleFrame();
}

void TQvGridModel::ScheduleFrame() {
  // While a frame is pending, newly marked rows simply join that flush.
  if (frame_.isActive()) return;
  // The first flush is immediate (delay 0). A flush 10 ms ago gives a delay of kFrameMs−10, and
  // the delay never goes below 0.
  const qint64 since = sinceFlush_.isValid() ? sinceFlush_.elapsed() : kFrameMs;
  frame_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)), Qt::PreciseTimer, this);
}

void TQvGridModel::FlushDirty() {
  frame_.stop();
  // The frame interval is measured from this flush.
  sinceFlush_.start();
  const int rows = rowCount(), last = columnCount() - 1;
  auto it = dirty_.begin();
  // Dirty rows at or past the current row count are dropped.
  while (it != dirty_.end() && *it < rows) {
    const int first = *it;
    int end = first;
    while (++it != dirty_.end() && *it == end + 1) ++end;
    emit dataChanged(index(first, 0), index(std::min(end, rows - 1), last));
  }
  dirty_.clear();
}

void TQvGridModel::timerEvent(QTimerEvent* event) {
  if (event->timerId() == frame_.timerId())
    FlushDirty();
  else
    QAbstractTableModel::timerEvent(event);
}

int TQvGridModel::rowCount(const QModelIndex& parent) const {
  // An empty model still shows one blank row, which flags() makes unselectable.
  return parent.isValid() ? 0 : std::max(DataRowCount(), 1);
}

int TQvGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(DataColCount(), 1);
}

QVariant TQvGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  // Cells past the data rows or columns are blank and have no value.
  const bool dataCell = row < DataRowCount() && column < DataColCount();
  switch (role) {
    case Qt::DisplayRole:
      return dataCell ? QVariant(CellText(row, column)) : QVariant(QString());
    case ValueRole:
      return dataCell ? CellValue(row, column) : QVariant();
    case Qt::TextAlignmentRole: {
      // Columns past the data columns align left. Every cell is centred vertically.
      const Qt::Alignment horizontal = column < DataColCount()
                                           ? columns_[column].Align & Qt::AlignHorizontal_Mask
                                           : Qt::AlignLeft;
      return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
      // Grid row = data row + 1: odd grid rows take the primary band.
      if (look_.Bands) return (row + 1) % 2 ? look_.BandPrimary : look_.BandSecondary;
      return look_.Background.isValid() ? QVariant(look_.Background) : QVariant();
    case Qt::ForegroundRole:
      // Trend colours apply only to data cells of flicker columns while flickering is active.
      if (dataCell && flickerActive_ && columns_[column].IsFlicker) {
        switch (GetRowTrend(row)) {
          case kTrendDown:
            return look_.Down;
          case kTrendUp:
            return look_.Up;
          case kTrendUntradable:
            // An untradable row uses the palette's disabled text colour.
            return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
          default:
            break;
        }
      }
      // Otherwise the look's text colour is used, or the view's default when it is not set.
      return look_.Text.isValid() ? QVariant(look_.Text) : QVariant();
    default:
      return {};
  }
}

QVariant TQvGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers of data columns have data; vertical headers are empty.
  if (orientation != Qt::Horizontal || section < 0 || section >= DataColCount()) return {};
  if (role == Qt::DisplayRole) return titles_.value(section);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue((columns_[section].HeaderAlign & Qt::AlignHorizontal_Mask) |
                               Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TQvGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.row() >= DataRowCount()) return Qt::ItemIsEnabled;  // the blank row
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;              // read-only: never editable
}

// ---- TQvCellGridModel ----

void TQvCellGridModel::SetDataRowCount(int rows) {
  // A negative count becomes 0, and an unchanged count causes no reset.
  rows = std::max(rows, 0);
  if (rows == dataRowCount_) return;
  beginResetModel();
  dataRowCount_ = rows;
  cells_.resize(rows);
  // Each row is sized to the current column count.
  for (auto& row : cells_) row.resize(DataColCount());
  endResetModel();
}

void TQvCellGridModel::SetDataColCount(int columns) {
  columns = std::max(columns, 0);
  std::vector<TGridColumn> list;
  for (int i = 0; i < columns; ++i)
    list.push_back(i < DataColCount() ? Column(i) : TGridColumn{""});
  SetColumns(std::move(list));
  // The cell rows are resized after SetColumns has reset the model.
  for (auto& row : cells_) row.resize(columns);
}

QString TQvCellGridModel::CellText(int row, int column) const {
  if (row < 0 || row >= dataRowCount_ || column < 0 || column >= DataColCount()) return {};
  return cells_[row][column];
}

// The column comes first and the row second. Cells outside the data are ignored.
void TQvCellGridModel::SetDataCell(int column, int row, const QString& text) {
  if (row < 0 || row >= dataRowCount_ || column < 0 || column >= DataColCount()) return;
  // Unchanged text causes no repaint.
  if (cells_[row][column] == text) return;
  cells_[row][column] = text;
  MarkRowDirty(row);
}

void TQvCellGridModel::ClearData() {
  beginResetModel();
  // The column layout is kept and only the rows are dropped.
  dataRowCount_ = 0;
  cells_.clear();
  endResetModel();
}
