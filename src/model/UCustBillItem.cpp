/*
 * Builds the property tables of the bill, position-summary, closed-trade, trade-log and query
 * records, and keeps the bill lists and their summaries current. MergeFrom applies an incoming
 * list ticket by ticket, then RecalcBill derives each kept bill's figures from its product's
 * prices in `Products`. UpdateTick repeats that for the bills of the ticked symbol, which it finds
 * through the symbol index. TCustBillSumms::Rebuild groups the bills in `Positions` by side and
 * symbol, and RecalcTotals sums each group; ticks refresh only the groups of their symbol. Each
 * list guards itself with its Mutex(); Rebuild takes its own lock before that of `Positions`.
 */
#include "model/UCustBillItem.h"

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "Public/ULog.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "model/UProducts.h"

namespace {
// Marks the properties that are stored as date-times rather than plain numbers.
constexpr TPropKind kDateTime = TPropKind::DateTime;

// Key readers for the symbol and account indexes; they cast without checking, so each may be given
// only items of the collection it indexes.
const std::string& BillSymbol(const TCollectionItemEx& item) {
  return static_cast<const TCustBillItem&>(item).Symbol;
}
const std::string& BillCustId(const TCollectionItemEx& item) {
  return static_cast<const TCustBillItem&>(item).CustId;
}
const std::string& SummSymbol(const TCollectionItemEx& item) {
  return static_cast<const TCustBillSummItem&>(item).Symbol;
}
}  // namespace

// ---- Bills -----------------------------------------------------------------

const TPropertyTable& TCustBillItem::PropertyTable() {
  // Built once, on the first call; later calls return the same table, which extends the base
  // database item's properties.
  static const TPropertyTable table = [] {
    using T = TCustBillItem;
    TPropertyTableBuilder<T> b("TCustBillItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::AlertAlias>("AlertAlias")
        .Add<&T::AlertEmail>("AlertEmail")
        .Add<&T::Amount>("Amount")
        .Add<&T::BillId>("BillId")
        .Add<&T::Checksum>("Checksum")
        .Add<&T::CloseAmount>("CloseAmount")
        .Add<&T::ClosePrice>("ClosePrice")
        .Add<&T::CloseQty>("CloseQty")
        .Add<&T::Comm>("Comm")
        .Add<&T::CompId>("CompId")
        .Add<&T::CustId>("CustId")
        .Add<&T::CustName>("CustName")
        .Add<&T::dtOpen, kDateTime>("dtOpen")
        .Add<&T::dUnit>("dUnit")
        .Add<&T::FId>("FId")
        .Add<&T::itype>("itype")
        .Add<&T::Leverage>("Leverage")
        .Add<&T::Limit>("Limit")
        .Add<&T::MTMpl>("MTMpl")
        .Add<&T::OpenPrice>("OpenPrice")
        .Add<&T::pips>("pips")
        .Add<&T::Price>("Price")
        .Add<&T::Prms>("Prms")
        .Add<&T::Qty>("Qty")
        .Add<&T::RefBillId>("RefBillId")
        .Add<&T::ReOpenDt, kDateTime>("ReOpenDt")
        .Add<&T::State>("State")
        .Add<&T::Stop>("Stop")
        .Add<&T::StopMPips>("StopMPips")
        .Add<&T::stype>("stype")
        .Add<&T::Symbol>("Symbol")
        .Add<&T::UnitSize>("UnitSize")
        .Add<&T::usedMrg>("usedMrg")
        .Add<&T::validDt, kDateTime>("validDt");
    return AddReservedFields(b).Build();
  }();
  return table;
}

// The base copy runs first; when it fails, LIMIT_ is left alone and false is returned. Limit is
// written only when the dataset has that column and it is writable.
bool TCustBillItem::CopyToCurrentRecord(TMemDataSet* dataSet) const {
  if (!TCollectionDBItem::CopyToCurrentRecord(dataSet)) return false;
  // The report's bill dataset names the take-profit column "LIMIT_".
  TField* limit = dataSet->FindField("LIMIT_");
  if (limit && !limit->ReadOnly) limit->SetAsFloat(Limit);
  return true;
}

// Buy bills (itype 1) are valued at the Bid, all others at the Ask, and `move` is positive when
// the bill gains. Example: a buy opened at 1.1000 with Bid 1.1025, dUnit 0.0001, Amount 10,
// CloseAmount 0 and Rate 1 gives move 0.0025, 25 pips, PipValue 0.001 and MTMpl 0.025.
void RecalcBillFigures(TCustBillItem& bill, const TProductItem& product) {
  const bool buy = bill.itype == 1;
  bill.ClosePrice = buy ? product.Bid : product.Ask;
  // The difference is taken in 64 bits, so it cannot overflow even at the extremes of the 32-bit
  // amounts.
  const double open = static_cast<double>(int64_t{bill.Amount} - bill.CloseAmount);
  bill.PipValue = open * bill.dUnit * product.Rate;
  const double move = buy ? bill.ClosePrice - bill.OpenPrice : bill.OpenPrice - bill.ClosePrice;
  // Half pips are common (prices with one decimal more than the pip step):
  // the quotient is cleared of binary noise first, so its halves go to even.
  // A bill without a pip step, or with figures out of range, shows 0 pips
  // rather than an undefined conversion.
  const double pips = bill.dUnit != 0 ? RoundTo(RoundTo(move / bill.dUnit, -6), 0) : 0;
  // Converting a double outside the int32 range is undefined behaviour, so such values, NaN and
  // infinities become 0.
  bill.pips = std::isfinite(pips) && std::fabs(pips) <= INT32_MAX ? static_cast<int32_t>(pips) : 0;
  bill.MTMpl = open * product.Rate * move;
}

// State 1 and state 2 bills need Qty above CloseQty: Qty 5 with CloseQty 5 in state 1 is refused,
// while other states allow it.
bool TCustBillItem::Validate(std::string& reason) const {
  if (!TCollectionDBItem::Validate(reason)) return false;
  if (Qty < 0 || CloseQty < 0 || Amount < 0 || CloseAmount < 0) {
    reason = "negative quantity or amount";
    return false;
  }
  if ((State == 1 || State == 2) && Qty <= CloseQty) {
    reason = "no open quantity in state " + std::to_string(State);
    return false;
  }
  return true;
}

// A pending list keeps state 2 bills and any other list keeps state 1 bills; the symbol and
// account indexes are built from these bills.
TCustBills::TCustBills(bool isPending)
    : TCollectionOf("TCustBills"),
      IsPending(isPending),
      symbols_(&BillSymbol),
      accounts_(&BillCustId) {
  MaxCount = kMaxBills;
}

namespace {
// Whether merging `source` (its tickets upper-cased in `tickets`) leaves
// `list`, whose bills `byTicket` holds by ticket, within its cap; logs when not.
bool MergeFits(const TCustBills& list, const TCustBills& source,
               const std::vector<std::string>& tickets,
               const std::unordered_map<std::string, TCustBillItem*>& byTicket) {
  // A MaxCount of 0 means there is no cap.
  if (!list.MaxCount) return true;
  const int wantedState = list.IsPending ? 2 : 1;
  // Whether each ticket the merge touches is held afterwards; the list moves
  // by one for every ticket that changes.
  std::unordered_map<std::string_view, bool> held;
  // Simulates the merge without changing anything. Example: a list holding 10 bills with a cap of
  // 10, given an unheld ticket in the wanted state, reaches 11 and is refused. If the same ticket
  // then arrives in another state, it drops back to 10, because `held` follows each ticket's
  // latest state.
  size_t count = list.Count();
  for (int i = 0; i < source.Count(); ++i) {
    const bool wanted = source.Items(i)->State == wantedState;
    auto it = held.try_emplace(tickets[i], byTicket.count(tickets[i]) > 0).first;
    if (it->second == wanted) continue;
    it->second = wanted;
    wanted ? ++count : --count;
  }
  if (count <= list.MaxCount) return true;
  LogOncePerMinute(list.ClassName(), list.ClassName() + ".MergeFrom refused: more than " +
                                         std::to_string(list.MaxCount) + " records");
  return false;
}
}  // namespace

// The cap is checked before any change, so a refused merge leaves the list exactly as it was.
// Source bills in the list's state are added or overwritten, and bills in any other state remove
// the matching ticket. Tickets are compared in upper case.
bool TCustBills::MergeFrom(const TCustBills& source) {
  std::lock_guard lock(Mutex());
  const int wantedState = IsPending ? 2 : 1;
  // One pass over each list: the bills by ticket in a table that follows the
  // merge, the removed ones deleted together at the end.
  std::unordered_map<std::string, TCustBillItem*> byTicket;
  std::unordered_set<const TCollectionItemEx*> removed;
  // Filling from the back means that when the list holds a ticket twice, the entry nearest the
  // front is the one the merge updates.
  for (int i = Count() - 1; i >= 0; --i) byTicket[UpperCase(Items(i)->BillId)] = Items(i);
  std::vector<std::string> tickets(source.Count());
  for (int i = 0; i < source.Count(); ++i) tickets[i] = UpperCase(source.Items(i)->BillId);
  if (!MergeFits(*this, source, tickets, byTicket)) return false;
  for (int i = 0; i < source.Count(); ++i) {
    const TCustBillItem& incoming = *source.Items(i);
    auto found = byTicket.find(tickets[i]);
    if (incoming.State != wantedState) {
      if (found != byTicket.end()) {
        removed.insert(found->second);
        byTicket.erase(found);
      }
      continue;
    }
    // A new bill is entered in the table at once, so a later source entry with the same ticket
    // updates it instead of adding a second bill.
    TCustBillItem* bill = found != byTicket.end() ? found->second : byTicket[tickets[i]] = Add();
    bill->Assign(incoming);
    RecalcBill(*bill);
  }
  // Removal waits until the loop ends, so the pointers kept in `byTicket` and `removed` refer to
  // live items while the loop runs.
  if (!removed.empty()) DeleteWhere([&](const TCollectionItemEx& bill) { return removed.count(&bill) > 0; });
  // The assignments may have moved bills to another symbol or account.
  symbols_.Invalidate();
  accounts_.Invalidate();
  return true;
}

// Searches from the end and deletes only the last bill whose ticket matches, ignoring case; when
// nothing matches, nothing happens.
void TCustBills::DeleteBill(std::string_view billId) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (SameText(Items(i)->BillId, billId)) {
      Delete(i);
      return;
    }
  }
}

// Returns the first match, ignoring case, and sets index to -1 when there is none.
bool TCustBills::IndexOfBill(std::string_view billId, int& index) {
  std::lock_guard lock(Mutex());
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Items(i)->BillId, billId)) {
      index = i;
      return true;
    }
  }
  index = -1;
  return false;
}

bool TCustBills::FindBill(std::string_view billId, TCustBillItem*& bill) {
  bill = FindBill(billId);
  return bill != nullptr;
}

// Returns nullptr when no ticket matches.
TCustBillItem* TCustBills::FindBill(std::string_view billId) {
  int index = -1;
  return IndexOfBill(billId, index) ? Items(index) : nullptr;
}

// Does nothing without `Products` or when the product is unknown; Changed is set only after the
// figures have been recomputed.
void TCustBills::RecalcBill(TCustBillItem& bill) {
  if (!Products) return;
  const TProductItem* product = Products->FindItem(bill.Symbol);
  if (!product) return;
  RecalcBillFigures(bill, *product);
  Changed = true;
}

// Both flags are cleared first, so they report on this tick alone. Pending lists update only
// ClosePrice and leave `changed` false; other lists recompute every figure of each bill of the
// symbol.
void TCustBills::UpdateTick(const TTickRecord& tick, bool& changed) {
  changed = false;
  Changed = false;
  if (!Products) return;
  const std::string_view symbol = TickSymbol(tick);
  const TProductItem* product = Products->FindItem(symbol);
  if (!product) return;
  std::lock_guard lock(Mutex());
  for (auto* item : symbols_.Find(*this, symbol)) {
    auto& bill = static_cast<TCustBillItem&>(*item);
    if (IsPending) {
      // The price at which the order would be filled.
      bill.ClosePrice = bill.itype == 0 ? product->Bid : product->Ask;
    } else {
      RecalcBillFigures(bill, *product);
      changed = true;
    }
  }
  Changed = changed;
}

void TCustBills::UpdateTick(const TTickRecord& tick) {
  bool changed = false;
  UpdateTick(tick, changed);
}

// The third value of a string column is its width.
void TCustBills::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  defs = {{"FId", F::Integer},        {"BillId", F::String, 20},   {"CustId", F::String, 20},
          {"Symbol", F::String, 20},  {"itype", F::Integer},       {"stype", F::String, 4},
          {"Qty", F::Integer},        {"CloseQty", F::Integer},    {"dUnit", F::Float},
          {"UnitSize", F::Integer},   {"Amount", F::Integer},      {"CloseAmount", F::Integer},
          {"OpenPrice", F::Float},    {"Stop", F::Float},          {"ClosePrice", F::Float},
          {"pips", F::Integer},       {"Comm", F::Float},          {"Prms", F::Float},
          {"MTMpl", F::Float},        {"Leverage", F::Integer},    {"usedMrg", F::Float},
          {"Price", F::Float},        {"dtOpen", F::DateTime},     {"StopMPips", F::Integer},
          {"AlertAlias", F::String, 50}, {"AlertEmail", F::String, 100},
          {"ReOpenDt", F::DateTime},  {"validDt", F::DateTime},    {"RefBillId", F::String, 20},
          {"State", F::Integer},      {"TradeNum", F::Float}};
}

// ---- Position summary ------------------------------------------------------

const TPropertyTable& TCustBillSummItem::PropertyTable() {
  using T = TCustBillSummItem;
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TCustBillSummItem", &TCollectionDBItem::PropertyTable())
          .Add<&T::Symbol>("Symbol")
          .Add<&T::itype>("itype")
          .Add<&T::CustId>("CustId")
          .Add<&T::Qty>("Qty")
          .Add<&T::Amount>("Amount")
          .Add<&T::OpenPrice>("OpenPrice")
          .Add<&T::MTMpl>("MTMpl")
          .Add<&T::ClosePrice>("ClosePrice")
          .Build();
  return table;
}

TCustBillSumms::TCustBillSumms() : TCollectionOf("TCustBillSumms"), symbols_(&SummSymbol) {}

// Sums Qty, Amount, OpenPrice and MTMpl over the bills of the same symbol and side, so OpenPrice
// is a total rather than an average. ClosePrice comes from the last bill visited. Quantities are
// summed in 64 bits and then clamped to the int32 range. `Positions` must be set; both callers
// check it.
void TCustBillSumms::RecalcTotals(TCustBillSummItem& summ) {
  int64_t qty = 0, amount = 0;
  summ.OpenPrice = summ.MTMpl = summ.ClosePrice = 0;
  Positions->ForEachBillOf(summ.Symbol, [&](const TCustBillItem& bill) {
    if (bill.itype != summ.itype) return;
    qty += bill.Qty;
    amount += bill.Amount;
    summ.OpenPrice += bill.OpenPrice;
    summ.MTMpl += bill.MTMpl;
    summ.ClosePrice = bill.ClosePrice;
  });
  summ.Qty = SaturatedInt32(qty);
  summ.Amount = SaturatedInt32(amount);
}

// The key "itype:SYMBOL" ignores the symbol's case. Example: buy bills for EURUSD and eurusd plus
// one bill of another side give two summaries. Each summary takes its CustId from the first bill
// of its pair.
void TCustBillSumms::Rebuild() {
  std::lock_guard lock(Mutex());
  Clear();
  if (!Positions) return;
  std::lock_guard positionsLock(Positions->Mutex());
  // The sides of each symbol seen so far: one pass, however many symbols.
  std::unordered_set<std::string> seen;
  for (int i = 0; i < Positions->Count(); ++i) {
    const TCustBillItem& bill = *Positions->Items(i);
    if (!seen.insert(std::to_string(bill.itype) + ':' + UpperCase(bill.Symbol)).second) continue;
    TCustBillSummItem* summ = Add();
    summ->Symbol = bill.Symbol;
    summ->itype = bill.itype;
    summ->CustId = bill.CustId;
  }
  for (int i = 0; i < Count(); ++i) RecalcTotals(*Items(i));
}

// Totals are rebuilt from whatever figures the bills hold at that moment, so the bills' own tick
// update must run first for the new price to show. `changed` is true whenever the symbol has any
// summary.
void TCustBillSumms::UpdateTick(const TTickRecord& tick, bool& changed) {
  changed = false;
  std::lock_guard lock(Mutex());
  if (!Positions) return;
  for (auto* summ : symbols_.Find(*this, TickSymbol(tick))) {
    RecalcTotals(static_cast<TCustBillSummItem&>(*summ));
    changed = true;
  }
}

void TCustBillSumms::UpdateTick(const TTickRecord& tick) {
  bool changed = false;
  UpdateTick(tick, changed);
}

// Returns the first summary of the symbol on that side, or sets record to nullptr and returns
// false.
bool TCustBillSumms::FindSumm(std::string_view symbol, int side, TCustBillSummItem*& record) {
  std::lock_guard lock(Mutex());
  for (auto* item : symbols_.Find(*this, symbol)) {
    auto* summ = static_cast<TCustBillSummItem*>(item);
    if (summ->itype == side) {
      record = summ;
      return true;
    }
  }
  record = nullptr;
  return false;
}

// ---- Closed trades and the trade log ---------------------------------------

const TPropertyTable& TCustHistoryItem::PropertyTable() {
  // Built once, on the first call, on top of the base database item's properties.
  static const TPropertyTable table = [] {
    using T = TCustHistoryItem;
    TPropertyTableBuilder<T> b("TCustHistoryItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::AMOUNT>("AMOUNT")
        .Add<&T::Checksum>("Checksum")
        .Add<&T::CLOSEBILLID>("CLOSEBILLID")
        .Add<&T::CLOSEDT, kDateTime>("CLOSEDT")
        .Add<&T::CLOSEPRICE>("CLOSEPRICE")
        .Add<&T::Comm>("Comm")
        .Add<&T::CommSett>("CommSett")
        .Add<&T::CompId>("CompId")
        .Add<&T::CUSTID>("CUSTID")
        .Add<&T::CustName>("CustName")
        .Add<&T::DUNIT>("DUNIT")
        .Add<&T::FID>("FID")
        .Add<&T::ITYPE>("ITYPE")
        .Add<&T::LEVERAGE>("LEVERAGE")
        .Add<&T::Limit>("Limit")
        .Add<&T::MTMPL>("MTMPL")
        .Add<&T::Netpl>("Netpl")
        .Add<&T::OPENBILLID>("OPENBILLID")
        .Add<&T::OPENDT, kDateTime>("OPENDT")
        .Add<&T::OPENPRICE>("OPENPRICE")
        .Add<&T::PIPS>("PIPS")
        .Add<&T::Prms>("Prms")
        .Add<&T::QTY>("QTY")
        .Add<&T::STATE>("STATE")
        .Add<&T::Stop>("Stop")
        .Add<&T::SYMBOL>("SYMBOL")
        .Add<&T::UNITSIZE>("UNITSIZE");
    return AddReservedFields(b).Build();
  }();
  return table;
}

// Only negative figures are refused; closed trades carry no state rule.
bool TCustHistoryItem::Validate(std::string& reason) const {
  if (!TCollectionDBItem::Validate(reason)) return false;
  if (QTY < 0 || AMOUNT < 0) {
    reason = "negative quantity or amount";
    return false;
  }
  return true;
}

// The list is capped at kMaxRows records.
TCustHistorys::TCustHistorys() : TCollectionOf("TCustHistorys") { MaxCount = kMaxRows; }

void TCustHistorys::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  defs = {{"FId", F::Integer},          {"OPENBILLID", F::String, 20}, {"CLOSEBILLID", F::String, 20},
          {"CustId", F::String, 20},    {"Symbol", F::String, 20},     {"itype", F::Integer},
          {"Qty", F::Integer},          {"dUnit", F::Float},           {"UnitSize", F::Integer},
          {"Amount", F::Integer},       {"OpenPrice", F::Float},       {"OPENDT", F::DateTime},
          {"CLOSEPRICE", F::Float},     {"CLOSEDT", F::DateTime},      {"Stop", F::Float},
          {"Limit", F::Float},          {"pips", F::Integer},          {"MTMpl", F::Float},
          {"Comm", F::Float},           {"Prms", F::Float},            {"Netpl", F::Float},
          {"LEVERAGE", F::Integer},     {"STATE", F::Integer},         {"TradeNum", F::Float}};
}

// Built once, on the first call, like the other tables.
const TPropertyTable& TCustTradeLogItem::PropertyTable() {
  static const TPropertyTable table = [] {
    using T = TCustTradeLogItem;
    TPropertyTableBuilder<T> b("TCustTradeLogItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::AMOUNT>("AMOUNT")
        .Add<&T::BILLID>("BILLID")
        .Add<&T::CompId>("CompId")
        .Add<&T::CUSTID>("CUSTID")
        .Add<&T::CustName>("CustName")
        .Add<&T::DTOPEN, kDateTime>("DTOPEN")
        .Add<&T::FID>("FID")
        .Add<&T::ITYPE>("ITYPE")
        .Add<&T::MESSAGE>("MESSAGE")
        .Add<&T::PRICE>("PRICE")
        .Add<&T::STYPE>("STYPE")
        .Add<&T::SYMBOL>("SYMBOL");
    return AddReservedFields(b).Build();
  }();
  return table;
}

TCustTradeLogs::TCustTradeLogs() : TCollectionOf("TCustTradeLogs") {}

// ---- Query -----------------------------------------------------------------

const TPropertyTable& TCustBill_Query::PropertyTable() {
  using T = TCustBill_Query;
  // Built once; dtStart and dtEnd are held as date-times.
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TCustBill_Query", &TCollectionDBItem::PropertyTable())
          .Add<&T::CustId>("CustId")
          .Add<&T::CompId>("CompId")
          .Add<&T::CustiType>("CustiType")
          .Add<&T::BillState>("BillState")
          .Add<&T::Symbol>("Symbol")
          .Add<&T::subCust>("subCust")
          .Add<&T::dtStart, kDateTime>("dtStart")
          .Add<&T::dtEnd, kDateTime>("dtEnd")
          .Build();
  return table;
}
