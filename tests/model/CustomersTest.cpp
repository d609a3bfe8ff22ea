// The account figures computed from the bills, and the account and company
// datasets of the report.
#include <gtest/gtest.h>

#include "Public/UMemDataSet.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"

namespace {

class AccountTest : public ::testing::Test {
 protected:
  // Balance 10000 and both bill lists are attached; RecalcIfChanged below shows that nothing is
  // calculated while either list is missing.
  AccountTest() {
    customer.CustId = "8001";
    customer.Balance = 10000;
    customer.Positions = &positions;
    customer.PendingOrders = &pending;
  }

  // Each bill has 3 lots with 1 closed and 300000 with 100000 closed, so it adds 2 lots and 200000
  // to the open totals.
  TCustBillItem* AddBill(TCustBills& list, const char* custId, double mtmpl, double comm,
                         double usedMrg) {
    TCustBillItem* b = list.Add();
    b->CustId = custId;
    b->MTMpl = mtmpl;
    b->Comm = comm;
    b->usedMrg = usedMrg;
    b->Qty = 3;
    b->CloseQty = 1;
    b->Amount = 300000;
    b->CloseAmount = 100000;
    return b;
  }

  TCustBills positions{false};
  TCustBills pending{true};
  TCustomerItem customer;
};

// With nothing open, Equity = Balance − MC = 10000 − 250 = 9750; all of it is usable (100 %), the
// risk rate is 0 with no margin used, and Recalc resets MinMC and Mnmt to 0.
TEST_F(AccountTest, WithoutPositionsEquityIsBalanceLessMC) {
  customer.MC = 250;
  customer.MinMC = 7;
  customer.Mnmt = 8;
  customer.Recalc(false);
  EXPECT_TRUE(customer.Calculated);
  EXPECT_EQ(customer.Equity, 9750);
  EXPECT_EQ(customer.usedMrg, 0);
  EXPECT_EQ(customer.usblMrg, 9750);
  EXPECT_EQ(customer.usedMrgScale, 0);
  EXPECT_EQ(customer.usblMrgScale, 100);
  EXPECT_EQ(customer.RiskRate(), 0);
  EXPECT_EQ(customer.OpenTrades, 0);
  EXPECT_EQ(customer.MinMC, 0);
  EXPECT_EQ(customer.Mnmt, 0);
}

// Netpl = −500 − 20 = −520, so Equity is 9480 and usable margin 9480 − 1000 = 8480. Used margin is
// 1000 / 9480 = 10.548…, rounded to 10.55 %, and usable is 89.45 %; the risk rate is 9480 / 1000 ×
// 100 = 948.
TEST_F(AccountTest, FiguresOfOneLosingPosition) {
  AddBill(positions, "8001", -500, -20, 1000);
  AddBill(positions, "8002", 700, 0, 5000);  // another account: ignored
  customer.Recalc(false);
  EXPECT_EQ(customer.Netpl, -520);
  EXPECT_EQ(customer.Equity, 9480);
  EXPECT_EQ(customer.usedMrg, 1000);
  EXPECT_EQ(customer.usblMrg, 8480);
  EXPECT_EQ(customer.usedMrgScale, 10.55);
  EXPECT_DOUBLE_EQ(customer.usblMrgScale, 89.45);
  EXPECT_EQ(customer.RiskRate(), 948);
  EXPECT_EQ(customer.MTMpl, -500);
  EXPECT_EQ(customer.Comm, -20);
  EXPECT_EQ(customer.Prms, 0);
  EXPECT_EQ(customer.OpenTrades, 1);
  EXPECT_EQ(customer.Qty, 2);  // the open quantity
  EXPECT_EQ(customer.Amount, 200000);
}

// Pending margin counts for this account's orders only, when the argument is true or
// UsePendingMargin is set. The pending order then also counts as an open trade, but adds nothing
// to Qty.
TEST_F(AccountTest, PendingMarginCountsWhenAskedOrConfigured) {
  AddBill(positions, "8001", 0, 0, 1000);
  AddBill(pending, "8001", 0, 0, 400);
  AddBill(pending, "9999", 0, 0, 800);
  customer.Recalc(false);
  EXPECT_EQ(customer.usedMrg, 1000);
  EXPECT_EQ(customer.OpenTrades, 1);
  customer.Recalc(true);
  EXPECT_EQ(customer.usedMrg, 1400);
  EXPECT_EQ(customer.OpenTrades, 2);
  customer.UsePendingMargin = true;
  customer.Recalc(false);
  EXPECT_EQ(customer.usedMrg, 1400);
  EXPECT_EQ(customer.Qty, 2);  // pending orders add no quantity
}

TEST_F(AccountTest, AccountNumbersMatchWithoutRegardToCase) {
  customer.CustId = "ab01";
  AddBill(positions, "AB01", 100, 0, 0);
  customer.Recalc(false);
  EXPECT_EQ(customer.MTMpl, 100);
}

// RecalcIfChanged calculates only after a tick has moved a bill of the account. The EURUSD buy
// then closes at Bid 1.2010, (1.2010 − 1.2) × 200000 open = 200, so Equity is 10200.
TEST_F(AccountTest, RecalcIfChangedFollowsTheTicks) {
  TProducts products;
  TProductItem* eur = products.Add();
  eur->Symbol = "EURUSD";
  eur->itype = 1;
  eur->Digit = 4;
  positions.Products = pending.Products = &products;
  TCustBillItem* bill = AddBill(positions, "8001", 0, 0, 1000);
  bill->Symbol = "EURUSD";
  bill->itype = 1;
  bill->OpenPrice = 1.2;
  bill->dUnit = 0.0001;

  TTickRecord tick;
  tick.Symbol = "GBPUSD";
  positions.UpdateTick(tick);  // not ours: no change
  customer.RecalcIfChanged(false);
  EXPECT_FALSE(customer.Calculated);
  EXPECT_EQ(customer.Equity, 0);

  tick.Symbol = "EURUSD";
  tick.Bid = 1.2010;
  tick.Ask = 1.2012;
  products.UpdateTick(tick);
  positions.UpdateTick(tick);
  customer.RecalcIfChanged(false);
  EXPECT_TRUE(customer.Calculated);
  EXPECT_NEAR(customer.Equity, 10000 + 200000 * 0.0010, 1e-6);

  // Without the pending list, both RecalcIfChanged and Recalc leave Calculated false.
  customer.PendingOrders = nullptr;  // both lists are needed
  customer.RecalcIfChanged(false);
  EXPECT_FALSE(customer.Calculated);
  customer.Recalc(false);
  EXPECT_FALSE(customer.Calculated);
}

// LotUnit is UnitSize over 100000: 100000 gives 1 and 10000 gives 0.1.
TEST(Customer, RiskRateRoundsEquityFirstAndLotUnit) {
  TCustomerItem c;
  c.Equity = 1234.565;  // 1234.56 (to even), / 1000 * 100
  c.usedMrg = 1000;
  EXPECT_EQ(c.RiskRate(), 123.46);
  c.UnitSize = 100000;
  EXPECT_EQ(c.LotUnit(), 1);
  c.UnitSize = 10000;
  EXPECT_EQ(c.LotUnit(), 0.1);
}

// The customer layout has 43 columns and spells its key CUSTID. Chinese text survives the copy,
// and a member with no column (Sale) is not found. The company layout has 21 columns.
TEST(Customer, CustomerAndCompanyDatasets) {
  TCustomers customers;
  TCustomerItem* c = customers.Add();
  c->CustId = "8001";
  c->FirstName = "李";
  c->Balance = 10000;
  c->dtOpen = 40238;
  c->OpenTrades = 3;
  TMemDataSet ds;
  TCustomers::FillFieldDefs(ds.FieldDefs);
  EXPECT_EQ(ds.FieldDefs.size(), 43u);
  ASSERT_TRUE(ds.CreateDataSet()) << ds.Error();
  ASSERT_TRUE(customers.SaveToDataSet(&ds));
  ds.First();
  EXPECT_EQ(ds.FindField("CUSTID")->AsString(), "8001");
  EXPECT_EQ(ds.FindField("FirstName")->AsString(), "李");
  EXPECT_EQ(ds.FindField("Balance")->AsFloat(), 10000);
  EXPECT_EQ(ds.FindField("dtOpen")->AsDateTime(), 40238);
  EXPECT_EQ(ds.FindField("OpenTrades")->AsInteger(), 3);
  EXPECT_EQ(ds.FindField("Sale"), nullptr);  // not in the layout

  TCompanys companies;
  TCompanyItem* comp = companies.Add();
  comp->CompId = "root";
  comp->OrderIdPrefix = "A1";
  comp->state = 1;
  TMemDataSet cds;
  TCompanys::FillFieldDefs(cds.FieldDefs);
  EXPECT_EQ(cds.FieldDefs.size(), 21u);
  ASSERT_TRUE(cds.CreateDataSet()) << cds.Error();
  ASSERT_TRUE(companies.SaveToDataSet(&cds));
  cds.First();
  EXPECT_EQ(cds.FindField("CompId")->AsString(), "root");
  EXPECT_EQ(cds.FindField("OrderIdPrefix")->AsString(), "A1");
  EXPECT_EQ(cds.FindField("state")->AsInteger(), 1);
}

}  // namespace
