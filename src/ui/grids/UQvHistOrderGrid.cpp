/*
 * Lists the account's closed trades through THistGridModel. The list pointer is set with
 * SetHistorys, and every Reload rebuilds all rows while the list's lock is held. The type text is
 * produced per row by a callback.
 */
#include "ui/grids/UQvHistOrderGrid.h"

#include <mutex>

#include "model/UCustBillItem.h"
#include "ui/UColumnFit.h"

TQvHistOrderGrid::TQvHistOrderGrid(QWidget* parent)
    : TQvColGrid(new THistGridModel, "TQvHistOrderGrid", parent),
      rows_(static_cast<THistGridModel*>(&Model())) {
  FitColumnsToTexts(*this);
}

void TQvHistOrderGrid::SetHistorys(TCustHistorys* historys) {
  historys_ = historys;
  Reload();
}

void TQvHistOrderGrid::Reload() {
  // Without a list the grid is emptied instead of loaded.
  if (!historys_) return ClearData();
  // The list's lock is held for the whole Load, so every item read stays consistent.
  std::lock_guard listLock(historys_->Mutex());
  // The side is looked up for every row, so a language switch shows at once.
  rows_->Load(*historys_, Products, [this](const TCustHistoryItem& trade) {
    // An ITYPE of 0 takes the "Sell" resource, and any other value takes "Buy".
    return QString::fromStdString(trade.ITYPE == 0 ? ResText("Sell", "卖出")
                                                   : ResText("Buy", "买入"));
  });
}
