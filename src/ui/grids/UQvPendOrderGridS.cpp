/*
 * Shows pending orders through a TBillGridModel of kind PendingOrders. Reload rebuilds all rows
 * under the list's lock and then the grid's lock, and derives the type text from stype and itype.
 * SetShowMargin only repaints, because the model reads the flag when a cell is painted. A
 * double-click on any column asks to view the order.
 */
#include "ui/grids/UQvPendOrderGridS.h"

#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "ui/UColumnFit.h"

TQvPendOrderGridS::TQvPendOrderGridS(QWidget* parent)
    : TQvColGrid(new TBillGridModel(TBillGridModel::TKind::PendingOrders), "TQvPendOrderGridS",
                 parent),
      rows_(static_cast<TBillGridModel*>(&Model())) {
  FitColumnsToTexts(*this);
}

void TQvPendOrderGridS::SetBills(TCustBills* bills) {
  bills_ = bills;
  Reload();
}

void TQvPendOrderGridS::SetShowMargin(bool show) {
  // An unchanged setting causes no repaint.
  if (rows_->ShowMargin == show) return;
  rows_->ShowMargin = show;
  // The rows are not rebuilt, because CellText checks ShowMargin each time it is called.
  rows_->MarkAllDirty();
}

void TQvPendOrderGridS::Reload() {
  if (!bills_) {
    std::lock_guard gridLock(lock_);
    return ClearData();
  }
  // The list's lock comes first and the grid's second, as in the position grid.
  std::lock_guard listLock(bills_->Mutex());
  std::lock_guard gridLock(lock_);
  rows_->Load(*bills_, Products, [this](const TCustBillItem& bill) {
    // An itype of 0 is a sell and any other value is a buy.
    const bool buy = bill.itype != 0;
    if (SameText(bill.stype, "ES"))
      return QString::fromStdString(buy ? ResText("BuyES", "买入止损") : ResText("SellES", "卖出止损"));
    if (SameText(bill.stype, "EL"))
      return QString::fromStdString(buy ? ResText("BuyEL", "买入止盈") : ResText("SellEL", "卖出止盈"));
    // Any stype other than "ES" or "EL" leaves the type cell empty.
    return QString();
  });
}

void TQvPendOrderGridS::DataCellDblClick(int row, int /*column*/) {
  // The column is ignored. Rows outside the data and a missing handler do nothing.
  if (row < 0 || row >= rows_->DataRowCount() || !OnBillPendViewEvent) return;
  OnBillPendViewEvent(this, rows_->Row(row).BillId);
}
