#pragma once
// The pending orders of the account. Ticks do not change it; a double-click
// on an order asks to view (change or delete) it.
#include <mutex>

#include "ui/UGridEvents.h"
#include "ui/UQvColGrid.h"
#include "ui/models/UBillGridModel.h"

class TCustBills;
class TProducts;

class TQvPendOrderGridS : public TQvColGrid {
  Q_OBJECT
 public:
  explicit TQvPendOrderGridS(QWidget* parent = nullptr);

  TOnBillEvent OnBillPendViewEvent;
  TProducts* Products = nullptr;  // not owned

  void SetBills(TCustBills* bills);
  // Rebuilds every row; no row is selected.
  void Reload();
  // The margin column shows the orders' margin (the dealer reserves margin
  // for pending orders).
  void SetShowMargin(bool show);
  bool ShowMargin() const { return rows_->ShowMargin; }
  TBillGridModel& Bills() const { return *rows_; }

 protected:
  void DataCellDblClick(int row, int column) override;

 private:
  TBillGridModel* rows_;
  TCustBills* bills_ = nullptr;
  std::recursive_mutex lock_;
};
