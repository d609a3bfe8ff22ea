#pragma once
// The rows of the quote grid: one per product in list order, with the trend
// and flash state of its last tick. A tick reaches its row through the key
// index; the prices are formatted when a cell is painted.
#include <functional>
#include <string>
#include <vector>

#include "Public/UTickRecord.h"
#include "ui/models/UQvGridModel.h"
#include "ui/paint/UPriceTrend.h"

class TProducts;

class TRateGridModel : public TQvGridModel {
  Q_OBJECT
 public:
  enum TColumn { colTrend, colName, colBid, colAsk, colChart, kColumnCount };
  // Column colTrend: true when the triangle points up. Column colChart: true
  // when the row shows the chart picture.
  static constexpr int RisingRole = ValueRole + 1;
  static constexpr int ChartRole = ValueRole + 2;

  struct TRow {
    std::string Symbol;
    QString DisplayName;
    TPriceTrend Trend;
    int State = 0;  // 1: tradable
    int Digit = 0;
    bool HasTick = false;
    double Bid = 0, Ask = 0;
    int StaleSeconds = -1;  // the age of a stale price; -1 while fresh
  };

  explicit TRateGridModel(QObject* parent = nullptr);

  // Rebuilds the rows from the products; the caller holds the list's lock.
  void Load(const TProducts& products);
  // The tick's row, its trend restarted and its prices taken; -1 without one.
  int ApplyTick(const TTickRecord& tick);
  // One step of the 500 ms flash timer.
  void FlashStep();
  // Asks `staleSeconds` (-1: fresh) for every row's price and marks the rows
  // whose state or age changed: a stale price is greyed with its age.
  void RefreshStaleness(const std::function<int(const std::string& symbol)>& staleSeconds);

  const TRow& Row(int row) const { return rows_[row]; }
  bool Tradable(int row) const { return rows_[row].State == 1; }

  int DataRowCount() const override { return static_cast<int>(rows_.size()); }
  QString CellText(int row, int column) const override;
  QVariant CellValue(int row, int column) const override;
  int GetRowTrend(int row) const override;
  void ClearData() override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The first row, in the order shown, whose symbol or name starts with
  // `prefix` (case-insensitive); -1 if none.
  int FindByPrefix(const QString& prefix) const;

 protected:
  void ReorderRows(const std::vector<int>& order) override;

 private:
  TTrendColours TrendColours() const;
  std::vector<TRow> rows_;
};
