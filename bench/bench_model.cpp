// One price tick through the data model as the price store hands it on: the
// products, the open positions, the pending orders and the position summary,
// then the account figures. 40 products, 300 positions, 100 pending orders.
//   build/bench/bench_model
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"

namespace {

constexpr int kProducts = 40;

struct TAccountModel {
  TProducts products;
  TCustBills positions{false};
  TCustBills pending{true};
  TCustBillSumms summs;
  TCustomerItem customer;
  std::vector<TTickRecord> ticks;

  TAccountModel() {
    // Dollar-quoted products, some with a dollar base, and a few crosses
    // valued through the first two.
    for (int i = 0; i < kProducts; ++i) {
      char symbol[9];
      std::snprintf(symbol, sizeof symbol, "S%02dUSD", i);
      TProductItem* p = products.Add();
      p->Symbol = symbol;
      p->itype = i < 30 ? 1 : i < 36 ? 2 : 3;
      p->Digit = 4;
      p->dUnit = 0.0001;
      p->DAmount = 100000;
      p->RefSymbol = "S30USD";
      p->CurrRefSymbol = "S00USD";
    }
    positions.Products = pending.Products = summs.Products = &products;
    summs.Positions = &positions;
    customer.CustId = "8001";
    customer.Balance = 100000;
    customer.Positions = &positions;
    customer.PendingOrders = &pending;
    for (int i = 0; i < 400; ++i) {
      TCustBills& list = i < 300 ? positions : pending;
      TCustBillItem* b = list.Add();
      b->BillId = "T" + std::to_string(i);
      b->Symbol = products.Items(i % kProducts)->Symbol;
      b->CustId = "8001";
      b->itype = i % 2;
      b->State = i < 300 ? 1 : 2;
      b->OpenPrice = 1.2 + i * 0.0001;
      b->dUnit = 0.0001;
      b->Qty = 1;
      b->Amount = 100000;
      b->usedMrg = 1000;
    }
    summs.Rebuild();
    for (int i = 0; i < kProducts; ++i) {
      TTickRecord t;
      t.Symbol = products.Items(i)->Symbol;
      t.Bid = 1.20001 + i * 0.001;
      t.Ask = t.Bid + 0.0003;
      t.Direction = 1;
      ticks.push_back(t);
    }
  }

  void OneTick(const TTickRecord& tick) {
    bool changed = false;
    products.UpdateTick(tick);
    positions.UpdateTick(tick, changed);
    pending.UpdateTick(tick, changed);
    summs.UpdateTick(tick, changed);
    customer.RecalcIfChanged(false);
  }
};

void BM_TickThroughModel(benchmark::State& state) {
  TAccountModel model;
  size_t next = 0;
  for (auto _ : state) {
    model.OneTick(model.ticks[next]);
    next = (next + 1) % model.ticks.size();
    benchmark::DoNotOptimize(model.customer.Equity);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickThroughModel);

}  // namespace

BENCHMARK_MAIN();
