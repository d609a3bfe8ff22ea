/*
 * Shows the open positions through a TBillGridModel of kind Positions. Reload rebuilds all rows
 * under the list's lock and then the grid's lock, and selects the first row. ApplyTick takes the
 * locks in the same order and rewrites only the moving figures of the tick symbol's bills.
 * Double-clicks and selection are handed on through the On… callbacks with the row's ticket.
 */
#include "ui/grids/UQvOrderGridS.h"

#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "ui/UColumnFit.h"

TQvOrderGridS::TQvOrderGridS(QWidget* parent)
    : TQvColGrid(new TBillGridModel(TBillGridModel::TKind::Positions), "TQvOrderGridS", parent),
      rows_(static_cast<TBillGridModel*>(&Model())) {
  FitColumnsToTexts(*this);
}

void TQvOrderGridS::SetBills(TCustBills* bills) {
  bills_ = bills;
  Reload();
}

void TQvOrderGridS::Reload() {
  // "Sell" and "Buy" keep the language of the first fill for the whole run.
  static QString sell, buy;
  static bool looked = false;
  if (!bills_) {
    std::lock_guard gridLock(lock_);
    return ClearData();
  }
  {
    // This is the same lock order ApplyTick uses: the list first, then the grid.
    std::lock_guard listLock(bills_->Mutex());
    std::lock_guard gridLock(lock_);
    // The texts are looked up only once a list with bills arrives, so an empty first list leaves
    // them for a later reload. The statics are shared by every instance of this grid.
    if (!looked && bills_->Count() > 0) {
      sell = QString::fromStdString(ResText("Sell", "卖出"));
      buy = QString::fromStdString(ResText("Buy", "买入"));
      looked = true;
    }
    rows_->Load(*bills_, Products,
                [&](const TCustBillItem& bill) { return bill.itype == 0 ? sell : buy; });
  }
  // Selection happens after both locks are released, and only when there is a data row to select.
  if (rows_->DataRowCount() > 0) selectRow(0);
}

void TQvOrderGridS::ApplyTick(const TTickRecord& tick) {
  if (!bills_) return;
  // The list's lock first, then the grid's.
  bills_->ForEachBillOf(TickSymbol(tick), [this](const TCustBillItem& bill) {
    // The grid's lock is taken once per bill, inside the list's iteration.
    std::lock_guard gridLock(lock_);
    rows_->UpdateMoving(bill);
  });
}

void TQvOrderGridS::DataCellDblClick(int row, int column) {
  if (row < 0 || row >= rows_->DataRowCount()) return;
  const std::string& billId = rows_->Row(row).BillId;
  // The stop and limit cells ask for a pending change of that type; every other column asks to
  // close the position.
  if (column == TBillGridModel::colStop || column == TBillGridModel::colLimit) {
    if (OnBillStopLimit)
      OnBillStopLimit(this, billId,
                      column == TBillGridModel::colStop ? TTradePendType::tpStop
                                                        : TTradePendType::tpLimit);
    return;
  }
  if (OnBillCloseTradeEvent) OnBillCloseTradeEvent(this, billId);
}

void TQvOrderGridS::DataRowSelected(int row) {
  if (row < 0 || row >= rows_->DataRowCount() || !OnBillSelected) return;
  // The row's stype goes along with its ticket.
  OnBillSelected(this, rows_->Row(row).BillId, rows_->Row(row).stype);
}
