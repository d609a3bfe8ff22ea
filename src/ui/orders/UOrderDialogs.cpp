/*
 * Guards stand in front of the order dialogs. Each Open function first checks the customer's trade
 * flag, and where it applies the product state or the pending-order parameter. Only then does it
 * build the dialog on the stack and run it through that dialog's opener. A refused check returns
 * false and shows nothing, except OpenPendingOrder, which tells the customer when the bill is no
 * longer pending.
 */
#include "ui/orders/UOrderDialogs.h"

#include "Public/UUserInteraction.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "ui/orders/UOrderNewDlg.h"
#include "ui/orders/UOrderPendDlg.h"
#include "ui/orders/UOrderSellDlg.h"

namespace {
// No symbol (nothing selected yet) lets the dialog offer its first product.
bool ProductTrades(const TAppDM& core, const std::string& symbol) {
  // A known product trades only with State 1; an unknown symbol is refused.
  if (symbol.empty()) return true;
  const TProductItem* product = core.Products->FindItem(symbol);
  return product && product->State == 1;
}
}  // namespace

// Only bCanTrade equal to 1 allows trading; any other value refuses.
bool TradingAllowed(const TAppDM& core) {
  return core.Customer->bCanTrade == 1;
}

// Pending orders stay offered when the parameter is absent.
bool PendingOrdersAllowed(const TAppDM& core) {
  return !core.SysParams->GetBool("DisablePendBill", false);
}

bool OpenNewOrder(TAppDM& core, QWidget* parent, const std::string& symbol, TTradeType side) {
  if (!TradingAllowed(core) || !ProductTrades(core, symbol)) return false;
  TfrmOrderNewDlg dialog(core, parent);
  return dialog.OpenMarket(symbol, side);
}

bool OpenNewPendingOrder(TAppDM& core, QWidget* parent, const std::string& symbol,
                         TTradeType side) {
  if (!TradingAllowed(core) || !PendingOrdersAllowed(core) || !ProductTrades(core, symbol))
    return false;
  TfrmOrderNewDlg dialog(core, parent);
  return dialog.OpenPending(symbol, side);
}

// The position dialogs check only the trade flag here before they open.
bool OpenClosePosition(TAppDM& core, QWidget* parent, const std::string& billId) {
  if (!TradingAllowed(core)) return false;
  TfrmOrderSellDlg dialog(core, parent);
  return dialog.OpenClose(billId, 0);
}

bool OpenPositionStopLimit(TAppDM& core, QWidget* parent, const std::string& billId) {
  if (!TradingAllowed(core)) return false;
  TfrmOrderSellDlg dialog(core, parent);
  return dialog.OpenStopLimit(billId);
}

bool OpenPendingOrder(TAppDM& core, QWidget* parent, const std::string& billId) {
  if (!TradingAllowed(core)) return false;
  TCustBillItem* order = nullptr;
  // The bill is looked up before the dialog is built, so a bill that has left the pending list
  // gives a message instead of a dialog.
  if (!core.PendBills->FindBill(billId, order)) {
    ShowInfo(parent, MissingPendingOrderText(*core.Resources));
    return false;
  }
  TfrmOrderPendDlg dialog(core, parent);
  return dialog.Open(billId);
}

// The first bill is read under the list's mutex, so Count and Items(0) see the same list.
std::string FirstPositionId(const TAppDM& core) {
  std::lock_guard lock(core.Bills->Mutex());
  return core.Bills->Count() > 0 ? core.Bills->Items(0)->BillId : std::string();
}
