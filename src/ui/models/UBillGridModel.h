#pragma once
// The rows of the position grid and of the pending-order grid: one per bill,
// in list order, taken from the bill list when it changes. A tick moves the
// close price, margin and profit of a position's row, found through the key
// index by ticket; the figures are formatted when a cell is painted.
#include <functional>
#include <string>
#include <vector>

#include "ui/models/UQvGridModel.h"

class TCustBills;
class TCustBillItem;
class TProducts;

class TBillGridModel : public TQvGridModel {
  Q_OBJECT
 public:
  enum TColumn {
    colBillId, colProduct, colType, colQuantity, colOpenPrice, colClosePrice, colStop,
    colLimit, colMargin, colProfit, colComm, colInterest, colTime, kColumnCount
  };
  enum class TKind { Positions, PendingOrders };

  struct TRow {
    std::string BillId, Symbol, stype;
    bool Known = false;  // the product is in the product list; else the row is blank
    QString ProductName, TypeText;
    int Digit = 0;
    double Lots = 0;
    double OpenPrice = 0, ClosePrice = 0, Stop = 0, Limit = 0;
    double usedMrg = 0, MTMpl = 0, Comm = 0, Prms = 0;
    double dtOpen = 0;
  };

  explicit TBillGridModel(TKind kind, QObject* parent = nullptr);

  // Rebuilds the rows; the caller holds the bill list's and the product list's
  // locks. `typeText` gives the text of the type column of a known bill.
  void Load(const TCustBills& bills, TProducts* products,
            const std::function<QString(const TCustBillItem&)>& typeText);
  // Takes the moving figures of the bill into its row; false without a row.
  bool UpdateMoving(const TCustBillItem& bill);
  int RowOfBill(const std::string& billId) const { return RowOfKey(billId); }
  const TRow& Row(int row) const { return rows_[row]; }

  // Pending orders: the margin column shows the margin only when set.
  bool ShowMargin = false;

  int DataRowCount() const override { return static_cast<int>(rows_.size()); }
  QString CellText(int row, int column) const override;
  QVariant CellValue(int row, int column) const override;
  void ClearData() override;

 protected:
  void ReorderRows(const std::vector<int>& order) override;

 private:
  TKind kind_;
  std::vector<TRow> rows_;
};

// The one number format of the position, pending-order and history grids:
// prices in the product's decimals without thousands separators (as the
// quote board shows them), money with them, quantities in lots with two
// decimals below 0.1 lot and one from there on. `blankIfZero` leaves a zero
// empty (no stop, no commission).
QString GridPriceText(int digits, bool blankIfZero, double price);
QString GridMoneyText(bool blankIfZero, double amount);
QString QuantityText(double lots);
