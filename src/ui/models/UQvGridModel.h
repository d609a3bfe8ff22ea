#pragma once
// The base of every grid's model. A concrete model lists its columns once,
// as an enum ending in a count plus a table of TGridColumn in enum order,
// and answers per cell with display text (Qt::DisplayRole) and the
// underlying value (ValueRole: a number for figures and prices, so sorting
// and tests never parse text).
//
// Rows are data rows: row r of the model is data row r. An empty grid still
// has one blank row, which can be neither selected nor activated.
//
// Sorting: a model whose rows may be sorted answers ReorderRows and calls
// SortReloadedRows at the end of each reload; the rows then follow the
// column chosen (by its ValueRole value, an empty value last) or, with no
// column, the list's own order, and keep that order through reloads. A tick
// moves no row: the order is the one of the last reload or sort.
//
// Ticks mark, frames paint: MarkRowDirty records a changed row; once per
// frame the dirty rows are announced with one dataChanged per run of
// adjacent rows, so the view repaints only those rows and at most once per
// frame however many ticks arrive. Frames follow the last announcement: a
// change after a quiet frame is announced on the event loop's next pass,
// one during a stream of ticks at the next frame's start, never a whole
// frame after the change.
#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/UGridLook.h"

class TSYSResources;

struct TGridColumn {
  const char* Title;  // built-in (Chinese) title
  int Width = 80;
  Qt::Alignment Align = Qt::AlignLeft;
  bool IsFlicker = false;  // text coloured by the row's trend
  Qt::Alignment HeaderAlign = Qt::AlignLeft;
};

class TQvGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int ValueRole = Qt::UserRole + 1;
  static constexpr int kFrameMs = 16;

  // Trends of GetRowTrend.
  static constexpr int kTrendDown = -1, kTrendUp = 1, kTrendUntradable = 100;

  explicit TQvGridModel(std::vector<TGridColumn> columns, QObject* parent = nullptr);

  // ---- What a concrete model answers ----
  virtual int DataRowCount() const = 0;
  virtual QString CellText(int row, int column) const = 0;
  // The underlying value; the display text unless the model knows better.
  virtual QVariant CellValue(int row, int column) const { return CellText(row, column); }
  // -1 falling, 1 rising, 100 not tradable, anything else no colour.
  virtual int GetRowTrend(int /*row*/) const { return 0; }
  // Empties the data (the grid keeps its one blank row).
  virtual void ClearData() = 0;

  // ---- Columns and titles ----
  int DataColCount() const { return static_cast<int>(columns_.size()); }
  const TGridColumn& Column(int column) const { return columns_[column]; }
  QString ColTitle(int column) const { return titles_.value(column); }
  void SetColTitle(int column, const QString& title);
  bool GetColFlicker(int column) const { return columns_[column].IsFlicker; }
  void SetColFlicker(int column, bool flicker);
  // Titles from the resources, key "<classId>_GridTitle(<i>)" in the scope
  // classId; the built-in title where the table lacks the key.
  void LoadTitles(TSYSResources& resources, const std::string& classId);

  // ---- Colours ----
  bool FlickerActive() const { return flickerActive_; }
  void SetFlickerActive(bool active);
  const TGridLook& Look() const { return look_; }
  void SetLook(const TGridLook& look);

  // ---- Rows by key (case-insensitive) ----
  int RowOfKey(std::string_view key) const;

  // ---- Sorting ----
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return sortColumn_; }  // -1: the list's order
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  // ---- Repainting ----
  void MarkRowDirty(int row);
  void MarkAllDirty();
  // Announces the dirty rows now (the frame timer does it otherwise).
  void FlushDirty();
  bool HasDirtyRows() const { return !dirty_.empty(); }

  // ---- QAbstractTableModel ----
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  // The key index, rebuilt by a concrete model whenever its rows change.
  void ClearRowKeys() { rowOfKey_.clear(); }
  void SetRowKey(std::string_view key, int row);
  // At the end of a reload (inside its reset), the rows in the list's order:
  // puts them into the chosen order.
  void SortReloadedRows();
  // Moves the rows so that the row now at order[i] comes to i, and rebuilds
  // the key index; the base never calls it for a model that does not sort.
  virtual void ReorderRows(const std::vector<int>& /*order*/) {}
  template <class TRow>
  static void PermuteRows(std::vector<TRow>& rows, const std::vector<int>& order) {
    std::vector<TRow> sorted;
    sorted.reserve(rows.size());
    for (int from : order) sorted.push_back(std::move(rows[from]));
    rows = std::move(sorted);
  }
  // For a model whose column set changes (the cell grid).
  void SetColumns(std::vector<TGridColumn> columns);
  void timerEvent(QTimerEvent* event) override;

 private:
  static QString KeyText(std::string_view key);
  // The row order for a column (-1: the list's), stable.
  std::vector<int> RowOrder(int column, Qt::SortOrder order) const;
  void Reorder(const std::vector<int>& order);
  void ScheduleFrame();

  std::vector<TGridColumn> columns_;
  QHash<int, QString> titles_;
  QHash<QString, int> rowOfKey_;
  TGridLook look_;
  bool flickerActive_ = false;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::vector<int> listIndex_;  // per row: its place in the list
  std::set<int> dirty_;
  QBasicTimer frame_;
  QElapsedTimer sinceFlush_;
};

// A grid of text cells set one by one: the plain grid of the base, and the
// model of tables that are not lists of records.
class TQvCellGridModel : public TQvGridModel {
  Q_OBJECT
 public:
  explicit TQvCellGridModel(std::vector<TGridColumn> columns, QObject* parent = nullptr)
      : TQvGridModel(std::move(columns), parent) {}

  int DataRowCount() const override { return dataRowCount_; }
  void SetDataRowCount(int rows);
  void SetDataColCount(int columns);
  QString CellText(int row, int column) const override;
  QString GetDataCell(int column, int row) const { return CellText(row, column); }
  void SetDataCell(int column, int row, const QString& text);
  void ClearData() override;

 private:
  int dataRowCount_ = 0;
  std::vector<std::vector<QString>> cells_;  // [row][column]
};
