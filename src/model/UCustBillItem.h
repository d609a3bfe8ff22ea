#pragma once
// Bills (open positions and pending orders) with their per-tick figures, the
// per-product summary of the positions, closed trades, the trade log and the
// query record used to ask the server for them.
//
// itype of a bill is the side (0 sell, 1 buy); stype the order kind ("MO"
// market, "ES" stop entry, "EL" limit entry, "CT" close request); State 1 an
// open position, 2 an active pending order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Public/UMemDataSet.h"
#include "Public/USerializer.h"
#include "model/UKeyIndex.h"
#include "model/UModelRecord.h"

class TProducts;
class TProductItem;
class TSYSParams;

// ---- Bills -----------------------------------------------------------------

class TCustBillItem : public TRecord<TCustBillItem, TCollectionDBItem> {
 public:
  // The figures the account sums on every tick come first, then those a tick
  // moves, so both passes touch little memory.
  double MTMpl = 0;  // floating profit in US dollars
  double Prms = 0;
  double Comm = 0;
  double usedMrg = 0;
  int32_t Amount = 0;  // units: Qty * UnitSize
  int32_t CloseAmount = 0;
  int32_t Qty = 0;
  int32_t CloseQty = 0;
  double ClosePrice = 0;  // the price it would close (position) or fill (order) at now
  double OpenPrice = 0;
  double dUnit = 0;
  int32_t pips = 0;   // floating profit in pips
  int32_t itype = 0;  // side: 0 sell, 1 buy
  std::string Symbol;
  std::string CustId;

  std::string AlertAlias;
  std::string AlertEmail;
  std::string BillId;  // the key of the bill lists
  std::string Checksum;
  std::string CompId;
  std::string CustName;
  double dtOpen = 0;
  int32_t FId = 0;
  int32_t Leverage = 0;
  double Limit = 0;  // take-profit, 0 when none
  double Price = 0;  // market price when a pending order was placed
  std::string RefBillId;
  double ReOpenDt = 0;
  int32_t State = 0;  // 1 open position, 2 active pending order
  double Stop = 0;    // stop-loss, 0 when none
  int32_t StopMPips = 0;
  std::string stype;
  int32_t UnitSize = 0;
  double validDt = 0;
  int32_t reserved_1 = 0;
  int32_t reserved_2 = 0;
  std::string reserved_3;
  std::string reserved_4;
  double reserved_5 = 0;
  double reserved_6 = 0;

  // Not serialised: dollar value of one pip of the open remainder.
  double PipValue = 0;

  static const TPropertyTable& PropertyTable();
  // Fills the dataset's "LIMIT_" column with Limit as well, when it has one.
  bool CopyToCurrentRecord(TMemDataSet* dataSet) const override;
  // Every number finite, no quantity or amount below zero, and an open
  // position or active pending order with some quantity still open.
  bool Validate(std::string& reason) const override;
};

// The bills are indexed by Symbol and CustId, so a tick and the account sum
// reach their bills directly. The indexes follow every addition,
// deletion and merge; a bill's keys changed in place elsewhere are not seen.
//
// Pushes reload and merge these lists while dialogs are open: whatever
// outlives one event keeps the BillId and calls FindBill when it needs the
// bill, never a TCustBillItem pointer (see TProducts).
class TCustBills : public TCollectionOf<TCustBillItem, TCollectionDBEx> {
 public:
  static constexpr size_t kMaxBills = 200000;

  // `isPending`: false for the open positions, true for the pending orders.
  explicit TCustBills(bool isPending);

  TProducts* Products = nullptr;  // not owned
  TSYSParams* Params = nullptr;   // not owned
  bool Changed = false;           // a recomputation changed a position
  const bool IsPending;

  // Merges a list from the server: bills in this list's state (1 positions,
  // 2 pending) are overwritten or appended and recomputed; others removed.
  // A merge that would leave more than MaxCount bills changes nothing and
  // logs why (false).
  bool MergeFrom(const TCustBills& source);
  // Removes the last bill with that ticket.
  void DeleteBill(std::string_view billId);
  // The first bill with that ticket; the pointer is good for the current
  // event only.
  bool IndexOfBill(std::string_view billId, int& index);
  bool FindBill(std::string_view billId, TCustBillItem*& bill);
  TCustBillItem* FindBill(std::string_view billId);
  // Recomputes one position's closing price, pips, profit and pip value.
  void RecalcBill(TCustBillItem& bill);

  // Positions: recomputes every bill of the tick's product; `changed` when
  // one was. Pending orders: moves their comparison price, `changed` stays false.
  void UpdateTick(const TTickRecord& tick, bool& changed);
  void UpdateTick(const TTickRecord& tick) override;

  // Calls fn(bill) for every bill of the symbol, in list order, under the lock.
  template <class Fn>
  void ForEachBillOf(std::string_view symbol, Fn&& fn) {
    std::lock_guard lock(Mutex());
    for (auto* bill : symbols_.Find(*this, symbol)) fn(static_cast<TCustBillItem&>(*bill));
  }
  // The bills of the account (TCustBillItem), in list order. Call under the
  // lock; valid until the list changes.
  const std::vector<TCollectionItemEx*>& BillsOfAccount(std::string_view custId) {
    return accounts_.Find(*this, custId);
  }

  // The report's dataset layout of bills.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);

 private:
  TKeyIndex symbols_;
  TKeyIndex accounts_;
};

// Steps of a position's recomputation against its product.
void RecalcBillFigures(TCustBillItem& bill, const TProductItem& product);

// ---- Position summary ------------------------------------------------------

// Totals of the open positions of one symbol and side.
class TCustBillSummItem : public TRecord<TCustBillSummItem, TCollectionDBItem> {
 public:
  std::string Symbol;
  int32_t itype = 0;
  std::string CustId;
  int32_t Qty = 0;         // sum of Qty
  int32_t Amount = 0;      // sum of Amount
  double OpenPrice = 0;    // sum of the open prices
  double MTMpl = 0;        // sum of the floating profits
  double ClosePrice = 0;   // closing price of the last position

  static const TPropertyTable& PropertyTable();
};

class TCustBillSumms : public TCollectionOf<TCustBillSummItem, TCollectionDBEx> {
 public:
  TCustBillSumms();

  TProducts* Products = nullptr;   // not owned
  TCustBills* Positions = nullptr;  // not owned

  // One record per distinct (Symbol, itype) of the positions, in order of
  // first appearance, with its totals.
  void Rebuild();
  // Recomputes the totals of the tick's product; `changed` when there were any.
  void UpdateTick(const TTickRecord& tick, bool& changed);
  void UpdateTick(const TTickRecord& tick) override;
  bool FindSumm(std::string_view symbol, int side, TCustBillSummItem*& record);

 private:
  void RecalcTotals(TCustBillSummItem& summ);
  TKeyIndex symbols_;
};

// ---- Closed trades and the trade log ---------------------------------------

class TCustHistoryItem : public TRecord<TCustHistoryItem, TCollectionDBItem>,
                         public TReservedFields {
 public:
  int32_t AMOUNT = 0;
  std::string Checksum;
  std::string CLOSEBILLID;  // the ticket that closed it
  double CLOSEDT = 0;
  double CLOSEPRICE = 0;
  double Comm = 0;
  int32_t CommSett = 0;
  std::string CompId;
  std::string CUSTID;
  std::string CustName;
  double DUNIT = 0;
  int32_t FID = 0;
  int32_t ITYPE = 0;  // side
  int32_t LEVERAGE = 0;
  double Limit = 0;
  double MTMPL = 0;  // realised profit in US dollars
  double Netpl = 0;
  std::string OPENBILLID;  // the position's ticket
  double OPENDT = 0;
  double OPENPRICE = 0;
  int32_t PIPS = 0;
  double Prms = 0;
  int32_t QTY = 0;
  int32_t STATE = 0;
  double Stop = 0;
  std::string SYMBOL;
  int32_t UNITSIZE = 0;

  static const TPropertyTable& PropertyTable();
  // Every number finite, no quantity or amount below zero.
  bool Validate(std::string& reason) const override;
};

class TCustHistorys : public TCollectionOf<TCustHistoryItem, TCollectionDBEx> {
 public:
  static constexpr size_t kMaxRows = 1000000;
  TCustHistorys();
  // The report's dataset layout of closed trades.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);
};

class TCustTradeLogItem : public TRecord<TCustTradeLogItem, TCollectionDBItem>,
                          public TReservedFields {
 public:
  int32_t AMOUNT = 0;
  std::string BILLID;
  std::string CompId;
  std::string CUSTID;
  std::string CustName;
  double DTOPEN = 0;
  int32_t FID = 0;
  int32_t ITYPE = 0;
  std::string MESSAGE;
  double PRICE = 0;
  std::string STYPE;
  std::string SYMBOL;

  static const TPropertyTable& PropertyTable();
};

class TCustTradeLogs : public TCollectionOf<TCustTradeLogItem, TCollectionDBEx> {
 public:
  TCustTradeLogs();
};

// ---- Query -----------------------------------------------------------------

// The request record of the bill, history and trade-log queries.
class TCustBill_Query : public TRecord<TCustBill_Query, TCollectionDBItem> {
 public:
  int32_t BillState = 0;  // -1 for all
  std::string CompId;
  std::string CustId;
  int32_t CustiType = 0;  // account type; -1 for all
  double dtEnd = 0;
  double dtStart = 0;
  int32_t subCust = 0;  // the terminal sends 1
  std::string Symbol;   // empty for all

  static const TPropertyTable& PropertyTable();
};
