// Orders at the customer's request: new market and pending orders, closing
// (in part, or every position), and changing or cancelling orders.
#include <algorithm>

#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "server/UDealerBook.h"
#include "server/UDealerBookParts.h"

using namespace book;

namespace {
// Counted in multiples of the product's DAmount: Qty * unitSize may reach at most 1000 * DAmount.
constexpr int32_t kMaxLotsPerOrder = 1000;
// A request may leave its account out; one that names another is refused.
bool NamesOtherAccount(const TCustBillItem& request, const TCustomerItem& customer) {
  const std::string named = Trim(request.CustId);
  return !named.empty() && !SameText(named, customer.CustId);
}

// An account whose trading is stopped (or that is disabled) places and
// closes nothing; only the dealer's own stop-out closes its positions.
bool TradingStopped(const TCustomerItem& customer) {
  // Trading needs both flags at 1. Either one being different stops the account.
  return customer.bCanTrade != 1 || customer.State != 1;
}
}  // namespace

// ---- Orders ------------------------------------------------------------------

int32_t TDealerBook::CheckNewBill(TAccount& account, const TCustBillItem& request,
                                  TProductItem*& product, int& unitSize) {
  const TCustomerItem& c = account.Customer;
  // Unlike NamesOtherAccount, a new order must name its own account; an empty CustId is refused.
  if (!SameText(Trim(request.CustId), c.CustId)) return result_code::kBadAccount;
  if (TradingStopped(c)) return result_code::kStopTrading;
  if (request.itype != 0 && request.itype != 1) return result_code::kUnknownTradeType;
  product = products_.FindItem(Trim(request.Symbol));
  if (!product || !IsTradable(account, *product)) return result_code::kBadProduct;
  // A product missing a quote on either side counts as stopped rather than as a bad product.
  if (product->Bid <= 0 || product->Ask <= 0) return result_code::kStopTrading;
  unitSize = TTradeRules(*product).UnitSize(c.UnitSize);
  if (request.Qty <= 0 || unitSize <= 0) return result_code::kBadQuantity;
  // Computed in double so that a huge Qty cannot overflow the int product before the comparison.
  if (static_cast<double>(request.Qty) * unitSize >
      kMaxLotsPerOrder * static_cast<double>(product->DAmount))
    return result_code::kOverLimit;
  // Amount 0 lets the dealer derive it. Otherwise it must match exactly, e.g. Qty 2 with unitSize
  // 100000 needs Amount 0 or 200000.
  if (request.Amount != 0 && request.Amount != request.Qty * unitSize)
    return result_code::kBadQuantity;
  return 0;
}

TCustBillItem& TDealerBook::OpenPosition(TChange& change, TAccount& account, TCustBillItem& bill,
                                         const TProductItem& product) {
  // The position is appended to the account's list and returned by reference, so callers must not
  // keep that reference past a DeleteBill or a reload.
  TCustBillItem* position = account.Positions.Add();
  position->Assign(bill);
  // A BillId already in the bill is kept. NewOrder clears it and SeedBill never sets it, so both
  // always get a fresh ticket here.
  if (position->BillId.empty()) {
    position->BillId = NewBillId(change);
    position->FId = BillNumber(position->BillId);
  }
  const bool buy = position->itype == 1;
  position->CustId = account.Customer.CustId;
  position->CustName = account.Customer.FirstName;
  position->CompId = account.Customer.CompId;
  position->Leverage = account.Customer.Leverage;
  position->dUnit = product.dUnit;
  // A buy opens at Ask and a sell at Bid; ClosePart closes on the opposite side.
  position->OpenPrice = buy ? product.Ask : product.Bid;
  position->Price = position->OpenPrice;
  position->CloseQty = position->CloseAmount = 0;
  position->RefBillId.clear();
  position->State = kStateOpen;
  position->dtOpen = params_.ServerNow();
  // Commission and margin are worked out on Amount in units, not on Qty in lots.
  position->Comm = Commission(account, product, position->Amount, false);
  position->Prms = 0;
  position->usedMrg = Margin(account, product, position->Amount);
  // RecalcBill runs before SaveBill so that the stored record carries the recalculated figures.
  account.Positions.RecalcBill(*position);
  change.SaveBill(*position);
  AddTradeLog(change, account, *position, position->OpenPrice, "开仓");
  return *position;
}

TCustBillItem& TDealerBook::AddPendingOrder(TChange& change, TAccount& account,
                                            const TCustBillItem& bill, const TProductItem& product,
                                            double open, const std::string& stype) {
  // Price and ClosePrice follow the market side, while OpenPrice holds the requested trigger
  // level.
  const double market = bill.itype == 1 ? product.Ask : product.Bid;
  TCustBillItem& order = *account.Pending.Add();
  order.Assign(bill);
  order.BillId = NewBillId(change);
  order.FId = BillNumber(order.BillId);
  order.stype = stype;
  order.CustId = account.Customer.CustId;
  order.CustName = account.Customer.FirstName;
  order.CompId = account.Customer.CompId;
  order.Leverage = account.Customer.Leverage;
  order.dUnit = product.dUnit;
  order.OpenPrice = open;
  order.Price = market;
  order.ClosePrice = market;
  order.CloseQty = order.CloseAmount = 0;
  order.MTMpl = 0;
  order.pips = 0;
  order.Comm = order.Prms = 0;
  order.RefBillId.clear();
  order.State = kStatePending;
  order.dtOpen = params_.ServerNow();
  // usedMrg is filled in even when NewOrder does not check pending margin.
  order.usedMrg = Margin(account, product, order.Amount);
  change.SaveBill(order);
  return order;
}

TTradeResult TDealerBook::NewOrder(TAccount& account, const TCustBillItem& request) {
  TProductItem* product = nullptr;
  int unitSize = 0;
  // CheckNewBill fills product and unitSize; they are valid only when it returns 0.
  if (int32_t err = CheckNewBill(account, request, product, unitSize)) return Refusal(err);
  const bool sell = request.itype == 0;
  const TTradeRules rules(*product);
  TCustBillItem bill;
  bill.Assign(request);
  // Cleared so that a BillId sent by the client is ignored and OpenPosition issues a new one.
  bill.BillId.clear();
  bill.Symbol = product->Symbol;
  bill.UnitSize = unitSize;
  // Recomputed from Qty, which CheckNewBill has already matched against any Amount that was sent.
  bill.Amount = request.Qty * unitSize;
  const std::string stype = UpperCase(Trim(request.stype));
  if (stype == "MO") {
    if (product->bCanOpen != 1) return Refusal(result_code::kStopTrading);
    if (rules.CheckMarketOrder(sell, request.Stop, request.Limit) != TTicketField::None)
      return Refusal(result_code::kBadOrder);
    bill.Stop = rules.RoundPrice(request.Stop);
    bill.Limit = rules.RoundPrice(request.Limit);
    // Recalc runs first so usblMrg reflects current prices. Commission is a negative charge
    // (ClosePart's net is pl + Comm), so subtracting it adds the fee to the need: margin 1000 with
    // commission -7 needs 1007.
    Recalc(account);
    double need =
        Margin(account, *product, bill.Amount) - Commission(account, *product, bill.Amount, false);
    // Usable margin exactly equal to the need still passes.
    if (account.Customer.usblMrg - need < 0) return Refusal(result_code::kNoMargin);
    TChange change(*this);
    bill.stype = "MO";
    TCustBillItem& position = OpenPosition(change, account, bill, *product);
    Recalc(account);
    change.SaveCustomer(account);
    change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
    change.PushCustomer(account);
    // The result is taken before Commit, because a failed commit reads touched accounts back and
    // nothing should read the position after that.
    TTradeResult done = Executed(position.BillId, position.OpenPrice);
    if (!change.Commit()) return Refusal(result_code::kTradeError);
    return done;
  }

  // MO was handled above, so only ES or EL get past here; an empty stype is refused.
  if (stype != "ES" && stype != "EL") return Refusal(result_code::kUnknownTradeType);
  // A missing parameter counts as false, which allows pending orders.
  if (params_.GetBool("DisablePendBill", false)) return Refusal(result_code::kRejected);
  // The kind follows from where the price lies against the market, whatever
  // the request named.
  if (rules.CheckPendingOrder(sell, request.OpenPrice, request.Stop, request.Limit) !=
      TTicketField::None)
    return Refusal(result_code::kBadOrder);
  const double open = rules.RoundPrice(request.OpenPrice);
  bill.Stop = rules.RoundPrice(request.Stop);
  bill.Limit = rules.RoundPrice(request.Limit);
  // Pending margin is checked without commission, and only when pending margin is in use.
  if (UsePendingMargin()) {
    Recalc(account);
    if (account.Customer.usblMrg - Margin(account, *product, bill.Amount) < 0)
      return Refusal(result_code::kNoMargin);
  }
  TChange change(*this);
  TCustBillItem* order =
      &AddPendingOrder(change, account, bill, *product, open, rules.PendingKind(sell, open));
  AddTradeLog(change, account, *order, open, "委托");
  Recalc(account);
  change.SaveCustomer(account);
  change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
  if (UsePendingMargin()) change.PushCustomer(account);
  TTradeResult done = Executed(order->BillId, open);
  if (!change.Commit()) return Refusal(result_code::kTradeError);
  return done;
}

std::string TDealerBook::ClosePart(TChange& change, TAccount& account, TCustBillItem& position,
                                   int32_t qty, const TProductItem& product,
                                   const std::string& reason) {
  // In units, the remainder is Amount - CloseAmount. Example: Qty 3 of 100000 with one lot closed
  // leaves remainingQty 2 and remaining 200000.
  const int32_t remainingQty = position.Qty - position.CloseQty;
  const int32_t remaining = position.Amount - position.CloseAmount;
  // The clamp keeps callers within the open quantity; qty 0 still writes a zero-amount close
  // record.
  qty = std::clamp(qty, 0, remainingQty);
  // A full close takes the whole remaining amount, so whatever earlier parts left over goes with
  // the last part.
  const int32_t amount = qty == remainingQty ? remaining : qty * position.UnitSize;
  const bool buy = position.itype == 1;
  const double price = buy ? product.Bid : product.Ask;
  // move is positive when the price went the position's way.
  const double move = buy ? price - position.OpenPrice : position.OpenPrice - price;
  // A buy of 100000 opened at 1.1000 and closed at a Bid of 1.1010 with Rate 1 gives move 0.0010
  // and pl 100.00.
  const double pl = Money(amount * product.Rate * move);
  // The open commission and margin are released in proportion to the share closed. Closing 100000
  // of 300000 gives share 1/3, so a Comm of -21 releases -7. With nothing remaining, share is 1.
  const double share = remaining > 0 ? static_cast<double>(amount) / remaining : 1;
  const double openComm = Money(position.Comm * share);
  const double closeComm = Commission(account, product, amount, true);

  // One ticket serves as the close bill id, the history key and the trade-log id.
  const std::string ticket = NewBillId(change);
  TCustHistoryItem h;
  h.FID = BillNumber(ticket);
  h.OPENBILLID = position.BillId;
  h.CLOSEBILLID = ticket;
  StampAccount(h, account.Customer);
  h.SYMBOL = position.Symbol;
  h.ITYPE = position.itype;
  h.QTY = qty;
  h.AMOUNT = amount;
  h.UNITSIZE = position.UnitSize;
  h.DUNIT = position.dUnit;
  h.LEVERAGE = position.Leverage;
  h.OPENPRICE = position.OpenPrice;
  h.OPENDT = position.dtOpen;
  h.CLOSEPRICE = price;
  h.CLOSEDT = params_.ServerNow();
  h.Stop = position.Stop;
  h.Limit = position.Limit;
  // Pips are move / dUnit rounded, e.g. 0.0010 / 0.0001 = 10. A dUnit of 0 gives 0.
  h.PIPS = position.dUnit > 0 ? static_cast<int32_t>(RoundTo(move / position.dUnit, 0)) : 0;
  h.MTMPL = pl;
  h.Comm = Money(openComm + closeComm);
  h.Prms = 0;
  h.Netpl = Money(pl + h.Comm);
  h.STATE = kStateClosed;
  h.reserved_3 = reason;
  // The history row is keyed by ticket, owned by the account and timed at CLOSEDT, which is the
  // time HistoryPayload and FundSummPayload select on.
  change.Put(kind::History, ticket, h.CUSTID, kStateClosed, h.CLOSEDT, h);

  position.ClosePrice = price;
  // The PL movement is posted even when it is zero; the commission movement is posted only when it
  // is nonzero.
  AddFund(change, account, "PL", pl, &position, reason);
  if (h.Comm != 0) AddFund(change, account, "CF", h.Comm, &position, "手续费");
  position.CloseQty += qty;
  position.CloseAmount += amount;
  // The stored commission and margin keep only the unreleased part, so the next partial close
  // divides what is left: Comm -21 becomes -14 and usedMrg 3000 becomes 2000.
  position.Comm = Money(position.Comm - openComm);
  position.usedMrg = Money(position.usedMrg * (1 - share));
  if (position.CloseAmount >= position.Amount) position.State = kStateClosed;
  account.Positions.RecalcBill(position);
  change.SaveBill(position);
  // The log copy carries the ticket, type CT and only the amount closed now; the position record
  // itself is left unchanged.
  TCustBillItem log;
  log.Assign(position);
  log.BillId = ticket;
  log.stype = "CT";
  log.Amount = amount;
  AddTradeLog(change, account, log, price, reason);
  // Pushed before the deletion below, so the client receives the final record, with state Closed
  // on a full close.
  change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
  change.Push(account.Customer.CustId, trade_code::kHistoryAdd, RecordBytes(h));
  // Deletion comes last because it invalidates the position reference; the pushes already hold
  // their own byte copies.
  if (position.State == kStateClosed) account.Positions.DeleteBill(position.BillId);
  return ticket;
}

TProductItem* TDealerBook::ClosableProduct(const std::string& symbol) {
  TProductItem* product = products_.FindItem(symbol);
  // Only Bid is checked here; Ask is not.
  return product && product->bCanClose == 1 && product->Bid > 0 ? product : nullptr;
}

TTradeResult TDealerBook::CloseOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  if (TradingStopped(account.Customer)) return Refusal(result_code::kStopTrading);
  std::string ref = Trim(request.RefBillId);
  if (ref.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* position = nullptr;
  // A ticket that is not among the open positions is reported as already closed.
  if (!account.Positions.FindBill(ref, position)) return Refusal(result_code::kAlreadyClosed, ref);
  TProductItem* product = ClosableProduct(position->Symbol);
  if (!product) return Refusal(result_code::kStopTrading, ref);
  // Partial closes are allowed, from 1 lot up to the open quantity.
  if (request.Qty <= 0 || request.Qty > position->Qty - position->CloseQty)
    return Refusal(result_code::kBadQuantity, ref);
  TChange change(*this);
  // The price is captured before ClosePart, which may delete the position that the pointer refers
  // to.
  double price = position->itype == 1 ? product->Bid : product->Ask;
  std::string ticket = ClosePart(change, account, *position, request.Qty, *product, "平仓");
  Recalc(account);
  change.SaveCustomer(account);
  change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError, ref);
  return Executed(ticket, price);
}

TTradeResult TDealerBook::CloseAll(TAccount& account) {
  if (TradingStopped(account.Customer)) return Refusal(result_code::kStopTrading);
  // CloseAll works only when the BatchCloseAll parameter is on; when it is absent, the request is
  // refused.
  if (!params_.GetBool("BatchCloseAll", false)) return Refusal(result_code::kRejected);
  TChange change(*this);
  // Ids are copied first because ClosePart removes fully closed positions from the list, which
  // shifts the indexes.
  std::vector<std::string> ids;
  for (int i = 0; i < account.Positions.Count(); ++i)
    ids.push_back(account.Positions.Items(i)->BillId);
  int closed = 0;
  for (const std::string& id : ids) {
    TCustBillItem* position = nullptr;
    if (!account.Positions.FindBill(id, position)) continue;
    TProductItem* product = ClosableProduct(position->Symbol);
    // Positions whose product cannot be closed are skipped and stay open.
    if (!product) continue;
    ClosePart(change, account, *position, position->Qty - position->CloseQty, *product, "全部平仓");
    ++closed;
  }
  Recalc(account);
  change.SaveCustomer(account);
  change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError);
  // The closes already committed stand, but any skipped position turns the result into a refusal.
  // An account with no positions gets Executed with no ticket and price 0.
  if (closed < static_cast<int>(ids.size())) return Refusal(result_code::kStopTrading);
  return Executed({}, 0);
}

TTradeResult TDealerBook::ModifyOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  std::string id = Trim(request.BillId);
  if (id.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* bill = nullptr;
  // The id is looked up among open positions first, then among pending orders.
  const bool isPosition = account.Positions.FindBill(id, bill);
  if (!isPosition && !account.Pending.FindBill(id, bill))
    return Refusal(result_code::kBadOrder, id);
  TProductItem* product = products_.FindItem(bill->Symbol);
  if (!product) return Refusal(result_code::kBadProduct, id);
  const TTradeRules rules(*product);
  const TTicketField refused = isPosition
                                   ? rules.CheckPositionChange(*bill, request.Stop, request.Limit)
                                   : rules.CheckPendingChange(*bill, request.Stop, request.Limit);
  if (refused != TTicketField::None) return Refusal(result_code::kBadOrder, id);
  const double stop = rules.RoundPrice(request.Stop), limit = rules.RoundPrice(request.Limit);
  TChange change(*this);
  bill->Stop = stop;
  bill->Limit = limit;
  // There is no TradingStopped check in ModifyOrder, so a stopped account can still change its
  // stops and limits. Touch makes a failed commit reload the values changed above.
  change.Touch(account);
  change.SaveBill(*bill);
  AddTradeLog(change, account, *bill, bill->OpenPrice, "修改止损止盈");
  change.Push(account.Customer.CustId,
              isPosition ? trade_code::kBillsUpdate : trade_code::kPendBillsUpdate,
              RecordBytes(*bill));
  TTradeResult done = Executed(bill->BillId, bill->OpenPrice);
  if (!change.Commit()) return Refusal(result_code::kTradeError, id);
  return done;
}

TTradeResult TDealerBook::CancelOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  std::string id = Trim(request.BillId);
  if (id.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* order = nullptr;
  // Only pending orders can be cancelled; the ticket of an open position gets kNotPending.
  if (!account.Pending.FindBill(id, order)) return Refusal(result_code::kNotPending, id);
  TChange change(*this);
  order->State = kStateCancelled;
  change.Touch(account);
  change.SaveBill(*order);
  AddTradeLog(change, account, *order, order->OpenPrice, "取消委托");
  change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
  // The result is built before DeleteBill, which invalidates the order pointer.
  TTradeResult done = Executed(order->BillId, order->OpenPrice);
  account.Pending.DeleteBill(id);
  // Recalc runs after the removal so that the account's figures no longer count the cancelled
  // order.
  Recalc(account);
  change.SaveCustomer(account);
  if (UsePendingMargin()) change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError, id);
  return done;
}
