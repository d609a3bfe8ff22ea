// Prices: every tick marks the positions of its product to market and runs
// the automatic executions it reaches (pending orders, stop-loss and
// take-profit, the stop-out), each account's in one change.
#include <string>
#include <vector>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "server/UDealerBook.h"
#include "server/UDealerBookParts.h"

using namespace book;

// Ticks for symbols missing from the product list are dropped before any time is recorded.
void TDealerBook::ApplyTick(const TTickRecord& tick) {
  TProductItem* product = products_.FindItem(TickSymbol(tick));
  if (!product) return;
  // A price older than one already applied would execute at a market that
  // is gone.
  int64_t& newest = newestTick_[product->Symbol];
  if (tick.Time < newest) {
    LogFmt("TDealerBook.ApplyTick %s at %lld is older than %lld, ignored", product->Symbol.c_str(),
           static_cast<long long>(tick.Time), static_cast<long long>(newest));
    return;
  }
  // Equal times pass the check above, so a repeated timestamp is applied again; the newest time is
  // stored before the price so later ticks compare against it.
  newest = tick.Time;
  products_.UpdateTick(tick);
  RunTriggers(*product);
  // Cross products are valued through this one: refresh their rates too.
  for (int i = 0; i < products_.Count(); ++i) {
    TProductItem& p = *products_.Items(i);
    // Only type 3 products that name this product as reference or currency reference are
    // refreshed, and only once they have a bid; each is re-fed its own last bid, ask and direction
    // so UpdateTick runs for it against this product's new price.
    if (p.itype == 3 &&
        (SameText(p.RefSymbol, product->Symbol) || SameText(p.CurrRefSymbol, product->Symbol)) &&
        p.Bid > 0) {
      TTickRecord again;
      again.Symbol = p.Symbol;
      again.Bid = p.Bid;
      again.Ask = p.Ask;
      again.Direction = p.TickFlag;
      products_.UpdateTick(again);
    }
  }
}

void TDealerBook::RunTriggers(const TProductItem& product) {
  for (auto& [key, account] : accounts_) RunTriggers(*account, product);
}

bool TDealerBook::BelowStopOut(const TAccount& account) {
  const TCustomerItem& c = account.Customer;
  // True when the margin level in percent is under Account_ForceSell (70 by default); accounts
  // with no used margin never qualify. Example: equity 690 on used margin 1000 gives 69, below 70;
  // equity 700 gives exactly 70 and is not below.
  return c.usedMrg > 0 && c.Equity / c.usedMrg * 100 < params_.GetInt("Account_ForceSell", 70);
}

void TDealerBook::RunTriggers(TAccount& account, const TProductItem& product) {
  const TTradeRules rules(product);
  std::vector<std::string> fills, stops;
  account.Pending.ForEachBillOf(product.Symbol, [&](TCustBillItem& o) {
    const bool buy = o.itype == 1;
    const double market = buy ? product.Ask : product.Bid;
    o.ClosePrice = market;
    const bool stopEntry = o.stype == "ES";
    // Buy stop entries and sell limits fill when the market is at least the order price, buy
    // limits and sell stop entries when it is at most; buys compare the ask, sells the bid. Each
    // pending order also stores the current market as its close price.
    if (buy == stopEntry ? rules.AtLeast(market, o.OpenPrice) : rules.AtMost(market, o.OpenPrice))
      fills.push_back(o.BillId);
  });
  bool marked = false;
  account.Positions.ForEachBillOf(product.Symbol, [&](TCustBillItem& p) {
    marked = true;
    account.Positions.RecalcBill(p);
    const bool buy = p.itype == 1;
    // Positions are tested on the side they would close on: longs on the bid, shorts on the ask.
    const double close = buy ? product.Bid : product.Ask;
    const bool stopHit =
        p.Stop > 0 && (buy ? rules.AtMost(close, p.Stop) : rules.AtLeast(close, p.Stop));
    const bool limitHit =
        p.Limit > 0 && (buy ? rules.AtLeast(close, p.Limit) : rules.AtMost(close, p.Limit));
    // A stop hit wins when both levels are reached; the one-letter tag in front of the bill id
    // picks the close reason later.
    if (stopHit || limitHit) stops.push_back((stopHit ? "S" : "L") + p.BillId);
  });
  // Accounts with no pending order and no position in this product stop here without a
  // recalculation.
  if (fills.empty() && stops.empty() && !marked) return;
  Recalc(account);
  // With nothing triggered, a change is opened only when the recalculated account is under the
  // stop-out level.
  if (fills.empty() && stops.empty() && !BelowStopOut(account)) return;

  TChange change(*this);
  change.Touch(account);
  for (const std::string& id : fills) FillOrder(change, account, id, product);
  for (const std::string& tagged : stops) {
    TCustBillItem* position = nullptr;
    // Each position is looked up again by id and skipped when earlier steps of this change no
    // longer hold it; its whole open remainder, Qty minus CloseQty, is closed.
    if (!account.Positions.FindBill(tagged.substr(1), position)) continue;
    ClosePart(change, account, *position, position->Qty - position->CloseQty, product,
              tagged[0] == 'S' ? "止损平仓" : "止盈平仓");
  }
  StopOut(change, account);
  change.SaveCustomer(account);
  change.PushCustomer(account);
  // A change the database refused is rolled back in memory too; the next
  // tick tries again.
  if (!change.Commit())
    LogFmt("TDealerBook automatic executions of %s not committed", account.Customer.CustId.c_str());
}

void TDealerBook::FillOrder(TChange& change, TAccount& account, const std::string& id,
                            const TProductItem& product) {
  TCustBillItem* order = nullptr;
  if (!account.Pending.FindBill(id, order)) return;
  TCustBillItem filled;
  // The copy, not order, is used once the order is deleted from Pending.
  filled.Assign(*order);
  Recalc(account);
  // No margin is required when UsePendingMargin() is set; otherwise usable margin must cover
  // Margin less Commission for the order amount.
  const double need = UsePendingMargin() ? 0
                                         : Margin(account, product, filled.Amount) -
                                               Commission(account, product, filled.Amount, false);
  // An order that cannot open is cancelled, saved, logged at its last close price and pushed, all
  // before DeleteBill removes it.
  if (product.bCanOpen != 1 || !IsTradable(account, product) ||
      account.Customer.usblMrg - need < 0) {
    order->State = kStateCancelled;
    change.SaveBill(*order);
    AddTradeLog(change, account, *order, order->ClosePrice, "保证金不足,委托取消");
    change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
    account.Pending.DeleteBill(id);
    return;
  }
  account.Pending.DeleteBill(id);
  TCustBillItem& position = OpenPosition(change, account, filled, product);
  change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(position));
  change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
}

void TDealerBook::StopOut(TChange& change, TAccount& account) {
  // Below the stop-out level the worst position is closed until the
  // account is back above it.
  for (Recalc(account); BelowStopOut(account); Recalc(account)) {
    TCustBillItem* worst = nullptr;
    for (int i = 0; i < account.Positions.Count(); ++i) {
      TCustBillItem* p = account.Positions.Items(i);
      // The position with the lowest MTMpl is closed first; the recalculation after each close
      // decides whether another follows.
      if (!worst || p->MTMpl < worst->MTMpl) worst = p;
    }
    // Stops when no position is left or the worst one's product has no price, so the loop cannot
    // spin on a position it cannot close.
    if (!worst) break;
    TProductItem* wp = products_.FindItem(worst->Symbol);
    if (!wp || wp->Bid <= 0) break;
    ClosePart(change, account, *worst, worst->Qty - worst->CloseQty, *wp, "强制平仓");
  }
}
