#pragma once
// The rows of the history grid: one per closed trade, in list order, with a
// rising arrow before the ticket of a trade that made money (or nothing) and a
// falling one before the ticket of a loss.
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "ui/models/UQvGridModel.h"

class TCustHistorys;
class TCustHistoryItem;
class TProducts;

class THistGridModel : public TQvGridModel {
  Q_OBJECT
 public:
  enum TColumn {
    colBillId, colProduct, colType, colQuantity, colOpenTime, colOpenPrice, colStop, colLimit,
    colCloseTime, colClosePrice, colProfit, colComm, colInterest, kColumnCount
  };

  struct TRow {
    std::string BillId, Symbol;
    bool Known = false;  // the product is in the product list; else the row is blank
    QString ProductName, TypeText;
    int Digit = 0;
    double Lots = 0;
    double OpenTime = 0, OpenPrice = 0, Stop = 0, Limit = 0;
    double CloseTime = 0, ClosePrice = 0, MTMPL = 0, Comm = 0, Prms = 0;
  };

  explicit THistGridModel(QObject* parent = nullptr);

  // Rebuilds the rows; the caller holds the list's and the product list's locks.
  void Load(const TCustHistorys& historys, TProducts* products,
            const std::function<QString(const TCustHistoryItem&)>& typeText);
  const TRow& Row(int row) const { return rows_[row]; }

  int DataRowCount() const override { return static_cast<int>(rows_.size()); }
  QString CellText(int row, int column) const override;
  QVariant CellValue(int row, int column) const override;
  void ClearData() override;
  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  void ReorderRows(const std::vector<int>& order) override { PermuteRows(rows_, order); }

 private:
  std::vector<TRow> rows_;
  QImage up_, down_;
};
