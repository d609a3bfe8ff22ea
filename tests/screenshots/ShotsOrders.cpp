// Every page of the order dialogs: new order (market, pending, a refused
// stop, waiting, done, failed), position (close, stop/limit, done) and the
// pending-order dialog. Prices are paused so the pages hold still.
#include <signal.h>

#include <QAbstractButton>
#include <QDoubleSpinBox>

#include "UScreenshots.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/orders/UOrderNewDlg.h"
#include "ui/orders/UOrderPendDlg.h"
#include "ui/orders/UOrderSellDlg.h"

namespace {
// A name with no matching button does nothing, so the next shot shows the page unchanged.
void Click(QWidget& dialog, const char* name) {
  if (auto* button = dialog.findChild<QAbstractButton*>(name)) button->click();
}
// False when WaitUntil gives up before the page's objectName matches, and then the caller skips
// the shot.
bool OnPage(TfrmOrderPagesDlg& dialog, const char* page) {
  return WaitUntil([&] { return dialog.CurrentPage()->objectName() == page; });
}
// Gives an empty id when no bill has the symbol. The Prepare calls below decide from their result
// whether the dialog is shown.
std::string FirstBill(TCustBills& bills, const char* symbol) {
  for (int i = 0; i < bills.Count(); ++i)
    if (bills.Items(i)->Symbol == symbol) return bills.Items(i)->BillId;
  return {};
}
}  // namespace

// Order 20 runs these after the main-window shots (0) and before the statement (90), which shows
// the position closed here.
REGISTER_SHOTS(OrderDialogs, 20, [](TShotContext& shot) {
  TAppDM& dm = shot.DM;
  TProductItem& gold = *dm.Products->FindItem("XAUUSD");
  shot.Home.Dealer().Admin({"pause-prices"});
  {
    TfrmOrderNewDlg dialog(dm, &shot.Explorer);
    dialog.PrepareMarket("XAUUSD", TTradeType::ttBuy);
    dialog.show();
    Click(dialog, "chkMarketStop");
    Click(dialog, "chkMarketLimit");
    shot.Save(dialog, "order-new-market");
    // The dealer's stop distance grew while the dialog was open.
    const int stopPips = gold.StopPips;
    // This changes the terminal's own product record: with 30 pips, for instance, the check sees
    // 120 until the value is restored.
    gold.StopPips = stopPips * 4;
    Click(dialog, "btnMarketSubmit");
    shot.Save(dialog, "order-new-market-refused");
    gold.StopPips = stopPips;
    // A stopped dealer can't answer, so the dialog stays on its waiting page for the shot. SIGCONT
    // lets the reply through, and OnPage then waits for pgDone.
    shot.Home.Dealer().Signal(SIGSTOP);
    Click(dialog, "btnMarketSubmit");
    shot.Save(dialog, "order-new-waiting");
    shot.Home.Dealer().Signal(SIGCONT);
    if (OnPage(dialog, "pgDone")) shot.Save(dialog, "order-new-done");
  }
  {
    TfrmOrderNewDlg dialog(dm, &shot.Explorer);
    dialog.PreparePending("XAUUSD", TTradeType::ttSell);
    dialog.show();
    shot.Save(dialog, "order-new-pending");
    // At Bid without a hang distance: this terminal lets it go, the dealer refuses.
    const int hangPips = gold.HangPips;
    // The hang distance is zeroed and the price set to the current Bid before the submit. Both go
    // back to their old values after the shot.
    gold.HangPips = 0;
    dialog.findChild<QDoubleSpinBox*>("spnPendPrice")->setValue(gold.Bid);
    Click(dialog, "btnPendSubmit");
    if (OnPage(dialog, "pgFailed")) shot.Save(dialog, "order-new-failed");
    gold.HangPips = hangPips;
  }
  {
    TfrmOrderSellDlg dialog(dm, &shot.Explorer);
    // Without an EURUSD position nothing is shown or saved.
    if (dialog.PrepareClose(FirstBill(*dm.Bills, "EURUSD"), 0)) {
      dialog.show();
      shot.Save(dialog, "order-position-close");
      Click(dialog, "btnCloseSubmit");
      if (OnPage(dialog, "pgDone")) shot.Save(dialog, "order-position-done");
    }
  }
  {
    TfrmOrderSellDlg dialog(dm, &shot.Explorer);
    if (dialog.PrepareStopLimit(FirstBill(*dm.Bills, "XAUUSD"))) {
      dialog.show();
      Click(dialog, "chkSLStop");
      shot.Save(dialog, "order-position-stoplimit");
    }
  }
  {
    TfrmOrderPendDlg dialog(dm, &shot.Explorer);
    if (dialog.Prepare(FirstBill(*dm.PendBills, "GBPUSD"))) {
      dialog.show();
      shot.Save(dialog, "order-pending");
    }
  }
  // Runs only when every block above returns normally.
  shot.Home.Dealer().Admin({"resume-prices"});
});
