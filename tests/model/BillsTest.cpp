// Bills: per-tick figures of positions and pending orders, merges of server
// updates, the position summary and the report datasets.
#include <gtest/gtest.h>

#include "Public/UMemDataSet.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"

namespace {

// Only the symbol and the two prices are set; every other field of the tick keeps its default, so
// the tests below depend on nothing else in it.
TTickRecord Tick(const char* symbol, double bid, double ask) {
  TTickRecord t;
  t.Symbol = symbol;
  t.Bid = bid;
  t.Ask = ask;
  return t;
}

// EURUSD (dollar-quoted, 4 decimals) and USDJPY (dollar base, 2 decimals).
class BillsTest : public ::testing::Test {
 protected:
  // EURUSD gets Rate 1.0 but USDJPY gets no Rate at all, so its profit conversion comes from its
  // own prices. Both bill lists point at this product list; the orphan case below shows that a
  // list without one ignores every tick.
  BillsTest() {
    TProductItem* eur = products.Add();
    eur->Symbol = "EURUSD";
    eur->itype = 1;
    eur->Digit = 4;
    eur->dUnit = 0.0001;
    eur->Rate = 1.0;
    TProductItem* jpy = products.Add();
    jpy->Symbol = "USDJPY";
    jpy->itype = 2;
    jpy->Digit = 2;
    jpy->dUnit = 0.01;
    positions.Products = &products;
    pending.Products = &products;
  }

  // The pip step is picked from the fourth letter of the symbol: "USDJPY" has 'J' and gets 0.01,
  // while "EURUSD" and "eurusd" get 0.0001. Each bill is one lot of 100000 for account 8001, in
  // state 1 unless told otherwise.
  TCustBillItem* AddBill(TCustBills& list, const char* id, const char* symbol, int side,
                         double openPrice, int state = 1) {
    TCustBillItem* b = list.Add();
    b->BillId = id;
    b->Symbol = symbol;
    b->itype = side;
    b->OpenPrice = openPrice;
    b->State = state;
    b->CustId = "8001";
    b->Qty = 1;
    b->Amount = 100000;
    b->dUnit = symbol[3] == 'J' ? 0.01 : 0.0001;
    return b;
  }

  TProducts products;
  // The flag marks the list as pending orders; MergeFrom below sorts by it, with state-2 bills
  // kept only in the pending list and state-1 bills only in positions.
  TCustBills positions{false};
  TCustBills pending{true};
};

TEST_F(BillsTest, PositionFiguresAtTheClosingSide) {
  TCustBillItem* buy = AddBill(positions, "B", "EURUSD", 1, 1.2000);
  TCustBillItem* sell = AddBill(positions, "S", "EURUSD", 0, 1.2000);
  TCustBillItem* part = AddBill(positions, "P", "EURUSD", 1, 1.2000);
  // 40000 of the 100000 are closed, so the figures come from 60000: 0.0050 × 60000 = 300 and
  // 0.0001 × 60000 = 6.
  part->CloseAmount = 40000;
  bool changed = false;
  // The product takes the tick before the bills do, the same order RecalcBill relies on below,
  // where it reads the product's Bid and Ask.
  products.UpdateTick(Tick("EURUSD", 1.2050, 1.2050));
  positions.UpdateTick(Tick("EURUSD", 1.2050, 1.2050), changed);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(positions.Changed);

  EXPECT_EQ(buy->ClosePrice, 1.2050);
  EXPECT_EQ(buy->pips, 50);
  EXPECT_NEAR(buy->MTMpl, 500, 1e-6);
  EXPECT_NEAR(buy->PipValue, 10, 1e-9);

  EXPECT_EQ(sell->ClosePrice, 1.2050);
  EXPECT_EQ(sell->pips, -50);
  EXPECT_NEAR(sell->MTMpl, -500, 1e-6);

  EXPECT_EQ(part->pips, 50);
  EXPECT_NEAR(part->MTMpl, 300, 1e-6);  // only the open 60000 units
  EXPECT_NEAR(part->PipValue, 6, 1e-9);
}

// The buy opened at 7.90 closes at Bid 8.00, so (8.00 - 7.90) / 0.01 = 10 pips. The expected
// profit turns 100000 × 0.10 into dollars with 0.1247 and comes to 1247.
TEST_F(BillsTest, ProfitUsesTheProductRateAndPipsRoundHalvesToEven) {
  TCustBillItem* jpy = AddBill(positions, "J", "USDJPY", 1, 7.90);
  products.UpdateTick(Tick("USDJPY", 8.00, 8.02));
  positions.RecalcBill(*jpy);
  EXPECT_EQ(jpy->pips, 10);
  EXPECT_NEAR(jpy->MTMpl, 100000 * 0.1247 * 0.10, 1e-6);  // 1 / 8.02 to 4 decimals

  // Half pips: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
  struct Case {
    double open, bid;
    int side, pips;
  } cases[] = {{1.20000, 1.20025, 1, 2}, {1.20000, 1.20035, 1, 4}, {1.20025, 1.20000, 1, -2},
               {1.20035, 1.20000, 0, 4}};
  // With five digits the cases can use prices such as 1.20025, which fall on half pips of 0.0001.
  TProductItem* eur = products.Items(0);
  eur->Digit = 5;
  // Bid and Ask are made equal, so either closing side sees the same price. The last case is a
  // sell opened at 1.20035 and closed at 1.20000: 3.5 pips, which rounds to 4.
  for (const auto& c : cases) {
    TCustBillItem* b = AddBill(positions, "H", "EURUSD", c.side, c.open);
    eur->Bid = eur->Ask = c.bid;
    positions.RecalcBill(*b);
    EXPECT_EQ(b->pips, c.pips) << c.open << " -> " << c.bid;
  }

  // A bill without a pip step gets no pips instead of an undefined figure.
  TCustBillItem* odd = AddBill(positions, "Z", "EURUSD", 1, 1.2);
  // Left alone, a step of zero would be a division by zero; the test expects 0 pips and 0 pip
  // value instead.
  odd->dUnit = 0;
  positions.RecalcBill(*odd);
  EXPECT_EQ(odd->pips, 0);
  EXPECT_EQ(odd->PipValue, 0);
}

// The lower-case "eurusd" bill still takes the EURUSD tick, so symbols match without regard to
// case. The USDJPY bill is left alone, and its ClosePrice stays 0.
TEST_F(BillsTest, TickReachesOnlyItsProductsBills) {
  TCustBillItem* eur = AddBill(positions, "E", "eurusd", 1, 1.2000);
  TCustBillItem* jpy = AddBill(positions, "J", "USDJPY", 1, 7.90);
  // It starts true so that the later false is known to come from the call.
  bool changed = true;
  products.UpdateTick(Tick("EURUSD", 1.2100, 1.2102));
  // The buy closes at Bid 1.2100: (1.2100 - 1.2000) / 0.0001 = 100 pips.
  positions.UpdateTick(Tick("EURUSD", 1.2100, 1.2102), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(eur->pips, 100);
  EXPECT_EQ(jpy->ClosePrice, 0);

  // A symbol that has no product clears both the out flag and the list's own Changed flag.
  positions.UpdateTick(Tick("GBPUSD", 1.5, 1.5), changed);  // no such product
  EXPECT_FALSE(changed);
  EXPECT_FALSE(positions.Changed);

  TCustBills orphan(false);  // no product list: nothing moves
  orphan.UpdateTick(Tick("EURUSD", 1.2100, 1.2102), changed);
  EXPECT_FALSE(changed);
}

// Pending orders take the price they would fill at as their ClosePrice: Bid 1.2000 for the sell,
// Ask 1.2003 for the buy. They get no profit or pips, and the tick reports no change and clears
// the Changed flag that was set beforehand.
TEST_F(BillsTest, PendingOrdersFollowTheirFillingSide) {
  TCustBillItem* sell = AddBill(pending, "S", "EURUSD", 0, 1.2100, 2);
  TCustBillItem* buy = AddBill(pending, "B", "EURUSD", 1, 1.1900, 2);
  pending.Changed = true;
  bool changed = true;
  products.UpdateTick(Tick("EURUSD", 1.2000, 1.2003));
  pending.UpdateTick(Tick("EURUSD", 1.2000, 1.2003), changed);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(pending.Changed);
  EXPECT_EQ(sell->ClosePrice, 1.2000);
  EXPECT_EQ(buy->ClosePrice, 1.2003);
  EXPECT_EQ(sell->MTMpl, 0);
  EXPECT_EQ(sell->pips, 0);
}

// Bills are matched by ticket without regard to case. "p1" replaces P1 along with its id and side,
// state 3 removes a known ticket and ignores an unknown one, a state-2 bill goes only to pending,
// and an unknown state-1 bill is appended. The new sell closes at Ask 1.2052: (1.2100 - 1.2052) /
// 0.0001 = 48 pips.
TEST_F(BillsTest, MergeKeepsEachListToItsState) {
  products.UpdateTick(Tick("EURUSD", 1.2050, 1.2052));
  AddBill(positions, "P1", "EURUSD", 1, 1.2000);
  AddBill(positions, "P2", "EURUSD", 1, 1.2000);
  // Cleared so that the check after the merge sees only what MergeFrom sets.
  positions.Changed = false;

  TCustBills update(false);
  AddBill(update, "p1", "EURUSD", 0, 1.2100);           // overwrite P1 (now a sell)
  AddBill(update, "P2", "EURUSD", 1, 1.2000, 3);        // closed: removed
  AddBill(update, "P9", "EURUSD", 1, 1.2000, 3);        // closed, unknown: nothing
  AddBill(update, "O1", "EURUSD", 1, 1.1000, 2);        // a pending order
  AddBill(update, "P3", "USDJPY", 1, 7.90);             // new position

  positions.MergeFrom(update);
  ASSERT_EQ(positions.Count(), 2);
  EXPECT_EQ(positions.Items(0)->BillId, "p1");
  EXPECT_EQ(positions.Items(0)->itype, 0);
  EXPECT_EQ(positions.Items(0)->ClosePrice, 1.2052);  // recomputed on the sell side
  EXPECT_EQ(positions.Items(0)->pips, 48);
  EXPECT_EQ(positions.Items(1)->BillId, "P3");
  EXPECT_TRUE(positions.Changed);

  // The same update gives the pending list only O1: nothing there matches P2 or P9, and the
  // state-1 bills belong to positions.
  pending.MergeFrom(update);
  ASSERT_EQ(pending.Count(), 1);
  EXPECT_EQ(pending.Items(0)->BillId, "O1");

  // A merged bill whose symbol changed is reached by the ticks of its new product.
  bool changed = false;
  positions.UpdateTick(Tick("EURUSD", 1.2050, 1.2052), changed);
  TCustBills moved(false);
  AddBill(moved, "P1", "USDJPY", 1, 7.90);
  // "P1" matches the stored "p1", so the bill moves to USDJPY. The USDJPY tick then closes the buy
  // at Bid 8.00.
  positions.MergeFrom(moved);
  products.UpdateTick(Tick("USDJPY", 8.00, 8.02));
  positions.UpdateTick(Tick("USDJPY", 8.00, 8.02), changed);
  EXPECT_EQ(positions.Items(0)->ClosePrice, 8.00);
}

// Lookups ignore case: FindBill("b") finds "B". DeleteBill removes the last match, so with A, B, a
// it takes "a" and leaves A, B; a ticket with no match changes nothing.
TEST_F(BillsTest, TicketLookupsAndDeletion) {
  AddBill(positions, "A", "EURUSD", 1, 1.2);
  AddBill(positions, "B", "EURUSD", 1, 1.2);
  AddBill(positions, "a", "USDJPY", 1, 7.9);
  // It starts at -2 so the -1 on a miss is known to come from IndexOfBill.
  int index = -2;
  EXPECT_TRUE(positions.IndexOfBill("A", index));
  EXPECT_EQ(index, 0);  // the first
  EXPECT_FALSE(positions.IndexOfBill("Z", index));
  EXPECT_EQ(index, -1);
  TCustBillItem* bill = nullptr;
  EXPECT_TRUE(positions.FindBill("b", bill));
  EXPECT_EQ(bill, positions.Items(1));

  positions.DeleteBill("A");  // the last
  ASSERT_EQ(positions.Count(), 2);
  EXPECT_EQ(positions.Items(1)->BillId, "B");
  positions.DeleteBill("nothing");
  EXPECT_EQ(positions.Count(), 2);
}

// Rows group bills by symbol (ignoring case) and side, in the order they are first seen: EURUSD
// buy (bills 1 and 3), USDJPY sell (2), EURUSD sell (4). The buy row adds Qty 1 + 2 = 3, Amount
// 100000 + 100000 and OpenPrice 1.2 + 1.1 = 2.3, a sum and not an average.
TEST_F(BillsTest, SummaryTotalsPerSymbolAndSide) {
  TCustBillSumms summs;
  summs.Products = &products;
  summs.Positions = &positions;
  AddBill(positions, "1", "EURUSD", 1, 1.2000);
  AddBill(positions, "2", "USDJPY", 0, 8.10);
  AddBill(positions, "3", "eurusd", 1, 1.1000)->Qty = 2;
  AddBill(positions, "4", "EURUSD", 0, 1.3000);
  summs.Rebuild();
  ASSERT_EQ(summs.Count(), 3);
  EXPECT_EQ(summs.Items(0)->Symbol, "EURUSD");
  EXPECT_EQ(summs.Items(0)->itype, 1);
  EXPECT_EQ(summs.Items(0)->CustId, "8001");
  EXPECT_EQ(summs.Items(1)->Symbol, "USDJPY");
  EXPECT_EQ(summs.Items(2)->itype, 0);
  EXPECT_EQ(summs.Items(0)->Qty, 3);
  EXPECT_EQ(summs.Items(0)->Amount, 200000);
  EXPECT_DOUBLE_EQ(summs.Items(0)->OpenPrice, 2.3);

  bool changed = false;
  const TTickRecord tick = Tick("EURUSD", 1.2100, 1.2102);
  products.UpdateTick(tick);
  // This overload takes no change flag; the positions get their figures before the summary takes
  // the same tick.
  positions.UpdateTick(tick);
  summs.UpdateTick(tick, changed);
  EXPECT_TRUE(changed);
  TCustBillSummItem* buys = nullptr;
  ASSERT_TRUE(summs.FindSumm("EURUSD", 1, buys));
  // The buys close at Bid 1.2100: 100000 × 0.01 from bill 1 plus 100000 × 0.11 from bill 3.
  EXPECT_NEAR(buys->MTMpl, 100000 * 0.01 + 100000 * 0.11, 1e-6);
  EXPECT_EQ(buys->ClosePrice, 1.2100);
  TCustBillSummItem* sells = nullptr;
  ASSERT_TRUE(summs.FindSumm("eurusd", 0, sells));
  EXPECT_NEAR(sells->MTMpl, 100000 * (1.3 - 1.2102), 1e-6);
  EXPECT_EQ(sells->ClosePrice, 1.2102);
  EXPECT_FALSE(summs.FindSumm("USDJPY", 1, buys));

  // A symbol that no row holds reports no change.
  summs.UpdateTick(Tick("GBPUSD", 1, 1), changed);
  EXPECT_FALSE(changed);
}

// The layout has 31 columns, the sixth being stype of size 4. LIMIT_ is added by hand before
// CreateDataSet and is still filled from Limit by SaveToDataSet, while the layout's TradeNum
// column stays null.
TEST_F(BillsTest, BillsDatasetHasTheReportLayoutAndTheLimitColumn) {
  TCustBillItem* b = AddBill(positions, "T1", "EURUSD", 1, 1.2);
  b->Limit = 1.25;
  b->stype = "MO";
  b->dtOpen = 40238.5;
  TMemDataSet ds;
  TCustBills::FillFieldDefs(ds.FieldDefs);
  ASSERT_EQ(ds.FieldDefs.size(), 31u);
  EXPECT_EQ(ds.FieldDefs[5].Name, "stype");
  EXPECT_EQ(ds.FieldDefs[5].Size, 4);
  ds.AddFieldDef("LIMIT_", TFieldType::Float);
  ASSERT_TRUE(ds.CreateDataSet()) << ds.Error();
  ASSERT_TRUE(positions.SaveToDataSet(&ds));
  ds.First();
  EXPECT_EQ(ds.FindField("BillId")->AsString(), "T1");
  EXPECT_EQ(ds.FindField("stype")->AsString(), "MO");
  EXPECT_EQ(ds.FindField("Amount")->AsInteger(), 100000);
  // A fractional date-time value goes through the dataset unchanged.
  EXPECT_EQ(ds.FindField("dtOpen")->AsDateTime(), 40238.5);
  EXPECT_EQ(ds.FindField("LIMIT_")->AsFloat(), 1.25);
  EXPECT_TRUE(ds.FindField("TradeNum")->IsNull());  // the report's own column
}

}  // namespace
