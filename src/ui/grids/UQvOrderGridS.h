#pragma once
// The open positions of the account. A tick rewrites the close price, margin
// and profit of that symbol's rows; a double-click on the stop or limit cell
// asks to change it, elsewhere to close the position.
#include <mutex>

#include "Public/UTickRecord.h"
#include "ui/UGridEvents.h"
#include "ui/UQvColGrid.h"
#include "ui/models/UBillGridModel.h"

class TCustBills;
class TProducts;

class TQvOrderGridS : public TQvColGrid {
  Q_OBJECT
 public:
  explicit TQvOrderGridS(QWidget* parent = nullptr);

  TOnBillEvent OnBillCloseTradeEvent;
  TOnBillStopLimit OnBillStopLimit;
  TOnBillSelectedEvent OnBillSelected;
  TProducts* Products = nullptr;  // not owned

  // Stores the list (not owned) and reloads.
  void SetBills(TCustBills* bills);
  // Rebuilds every row and selects the first position.
  void Reload();
  void ApplyTick(const TTickRecord& tick);
  TBillGridModel& Bills() const { return *rows_; }

 protected:
  void DataCellDblClick(int row, int column) override;
  void DataRowSelected(int row) override;

 private:
  TBillGridModel* rows_;
  TCustBills* bills_ = nullptr;
  std::recursive_mutex lock_;
};
