// Feeds arbitrary bytes to the record lists of the data model as server
// replies, then runs what the terminal does with them: merges, ticks for
// every product read, the summary and the account figures. Whatever a list
// accepts must keep its record rules.
#include <cstdint>
#include <vector>

#include "Public/ULog.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "model/UTradeRules.h"

namespace {

// No record a list holds may break its class's rules.
void CheckRules(const TCollectionEx& list) {
  std::string reason;
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i)->Validate(reason)) __builtin_trap();
  if (list.MaxCount && static_cast<size_t>(list.Count()) > list.MaxCount) __builtin_trap();
}

// Whatever a list read must write back without trouble.
void WriteBack(TCollectionEx& list, size_t size) {
  CheckRules(list);
  std::vector<uint8_t> out(2 * size + 4096);
  size_t written = 0;
  list.WriteToBuf(out.data(), out.size(), written);
}

template <class List>
void ReadList(const uint8_t* data, size_t size) {
  List list;
  list.ReadFromBuf(data, size, true, false);
  WriteBack(list, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;

  ReadList<TSYSParams>(data, size);
  ReadList<TCompParams>(data, size);
  ReadList<TCustomers>(data, size);
  ReadList<TCompanys>(data, size);
  ReadList<TCustHistorys>(data, size);
  ReadList<TCustTradeLogs>(data, size);
  ReadList<TCustFunds>(data, size);
  ReadList<TCustFundSumms>(data, size);
  ReadList<TMails>(data, size);

  TProducts products;
  products.ReadFromBuf(data, size, true, false);
  WriteBack(products, size);
  TCustBills incoming(false);
  incoming.ReadFromBuf(data, size, true, true);
  WriteBack(incoming, size);

  TCustBills positions(false), pending(true);
  positions.Products = pending.Products = &products;
  positions.MergeFrom(incoming);
  pending.MergeFrom(incoming);
  CheckRules(positions);
  CheckRules(pending);
  TCustBillSumms summs;
  summs.Products = &products;
  summs.Positions = &positions;
  summs.Rebuild();

  TCustomerItem customer;
  customer.Positions = &positions;
  customer.PendingOrders = &pending;
  if (positions.Count() > 0) customer.CustId = positions.Items(0)->CustId;
  for (int i = 0; i < products.Count(); ++i) {
    const TProductItem& p = *products.Items(i);
    TTickRecord tick;
    tick.Symbol = p.Symbol;
    tick.Bid = p.Bid;
    tick.Ask = p.Ask;
    bool changed = false;
    products.UpdateTick(tick);
    positions.UpdateTick(tick, changed);
    pending.UpdateTick(tick, changed);
    summs.UpdateTick(tick, changed);
    customer.RecalcIfChanged(true);
    customer.RiskRate();
    bool atLeast = false;
    NewOrderStopLimitBound(p, i % 2 == 0, true, atLeast);
    PendingPriceBound(p, i % 2 == 0, false, atLeast);
    // The rule book over whatever the record holds: no trap, no undefined cast.
    const TTradeRules rules(p);
    rules.UnitSize(customer.UnitSize);
    rules.RequiredMargin(1e6, customer.Leverage);
    rules.CheckMarketOrder(i % 2 == 0, p.Bid, p.Ask);
    rules.CheckPendingOrder(i % 2 == 0, p.Ask, p.Bid, p.Ask);
    products.AmountToLots(p.Symbol, 1e6);
  }
  return 0;
}
