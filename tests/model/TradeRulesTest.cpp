// The rule book the order tickets and the dealer share: one table of cases
// over every rule, side and bound, then margin, lot size and the kind of a
// pending order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "model/TicketFieldPrint.h"
#include "model/UTradeRules.h"

namespace {

// A position or pending order as the rules see it.
struct TBill {
  int side;
  double open, stop = 0, limit = 0;
  void To(TCustBillItem& b) const {
    b.itype = side;
    b.OpenPrice = open;
    b.Stop = stop;
    b.Limit = limit;
  }
};

// Bid 1.2000, Ask 1.2003; stop 10, limit 20 and hang 30 pips of one point.
void MakeEuro(TProductItem& p) {
  p.Symbol = "EURUSD";
  p.Digit = 4;
  p.dUnit = 0.0001;
  p.DAmount = 100000;
  p.Bid = 1.2000;
  p.Ask = 1.2003;
  p.StopPips = 10;
  p.LimitPips = 20;
  p.HangPips = 30;
  p.MRate = 1.2;
}

// A pip of five points: Bid 100.00, Ask 100.10; 10 pips of stop and limit
// are 0.50 from the market but 0.10 from a pending order's price.
void MakeCoarse(TProductItem& p) {
  p.Symbol = "COARSE";
  p.Digit = 2;
  p.dUnit = 0.05;
  p.DAmount = 100;
  p.Bid = 100.00;
  p.Ask = 100.10;
  p.StopPips = p.LimitPips = 10;
  p.HangPips = 4;
}

TEST(TradeRules, EveryRuleSideAndBound) {
  TProductItem euro, coarse;
  MakeEuro(euro);
  MakeCoarse(coarse);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto None = TTicketField::None, Stop = TTicketField::Stop, Limit = TTicketField::Limit,
             Price = TTicketField::OrderPrice;
  using TRule = std::function<TTicketField(const TTradeRules&)>;
  struct Case {
    const char* what;
    const TProductItem& product;
    TRule rule;
    TTicketField expected;
  };
  auto market = [](bool sell, double stop, double limit) -> TRule {
    return [=](const TTradeRules& r) { return r.CheckMarketOrder(sell, stop, limit); };
  };
  auto pending = [](bool sell, double price, double stop, double limit) -> TRule {
    return [=](const TTradeRules& r) { return r.CheckPendingOrder(sell, price, stop, limit); };
  };
  auto position = [](TBill bill, double stop, double limit) -> TRule {
    return [=](const TTradeRules& r) {
      TCustBillItem b;
      bill.To(b);
      return r.CheckPositionChange(b, stop, limit);
    };
  };
  auto order = [](TBill bill, double stop, double limit) -> TRule {
    return [=](const TTradeRules& r) {
      TCustBillItem b;
      bill.To(b);
      return r.CheckPendingChange(b, stop, limit);
    };
  };
  const bool sell = true, buy = false;
  const Case cases[] = {
      // A market order: from Bid (sell) or Ask (buy), in dUnit.
      {"market sell, stop and limit at their bounds", euro, market(sell, 1.2010, 1.1980), None},
      {"market sell, stop a point close", euro, market(sell, 1.2009, 0), Stop},
      {"market sell, limit a point close", euro, market(sell, 0, 1.1981), Limit},
      {"market buy, stop and limit at their bounds", euro, market(buy, 1.1993, 1.2023), None},
      {"market buy, stop a point close", euro, market(buy, 1.1994, 0), Stop},
      {"market buy, limit a point close", euro, market(buy, 0, 1.2022), Limit},
      {"market, a stop is judged at Digit decimals", euro, market(sell, 1.200960, 0), None},
      {"market, a negative stop is no price", euro, market(buy, -1, 0), Stop},
      {"market, a limit that is not a number", euro, market(buy, 0, nan), Limit},
      {"market, none asked", euro, market(sell, 0, 0), None},
      {"market, measured in dUnit", coarse, market(buy, 99.60, 100.60), None},
      {"market, a point inside dUnit bounds", coarse, market(buy, 99.61, 0), Stop},
      // A pending sell: above Bid a limit entry, at or below a stop entry.
      {"sell limit entry at Bid + hang", euro, pending(sell, 1.2030, 0, 0), None},
      {"sell limit entry a point close", euro, pending(sell, 1.2029, 0, 0), Price},
      {"sell stop entry at Bid - hang", euro, pending(sell, 1.1970, 0, 0), None},
      {"sell stop entry a point close", euro, pending(sell, 1.1971, 0, 0), Price},
      {"sell at Bid is a stop entry, too close", euro, pending(sell, 1.2000, 0, 0), Price},
      // A pending buy: above Ask a stop entry, at or below a limit entry.
      {"buy stop entry at Ask + hang", euro, pending(buy, 1.2033, 0, 0), None},
      {"buy stop entry a point close", euro, pending(buy, 1.2032, 0, 0), Price},
      {"buy limit entry at Ask - hang", euro, pending(buy, 1.1973, 0, 0), None},
      {"buy limit entry a point close", euro, pending(buy, 1.1974, 0, 0), Price},
      {"no order price", euro, pending(buy, 0, 0, 0), Price},
      {"an order price that is not a number", euro, pending(sell, nan, 0, 0), Price},
      // A pending order's stop and limit: from its price, in points.
      {"sell, stop and limit at their bounds", euro, pending(sell, 1.2030, 1.2040, 1.2010), None},
      {"sell, stop a point close", euro, pending(sell, 1.2030, 1.2039, 0), Stop},
      {"sell, limit a point close", euro, pending(sell, 1.2030, 0, 1.2011), Limit},
      {"buy, stop and limit at their bounds", euro, pending(buy, 1.2033, 1.2023, 1.2053), None},
      {"buy, stop a point close", euro, pending(buy, 1.2033, 1.2024, 0), Stop},
      {"buy, limit a point close", euro, pending(buy, 1.2033, 0, 1.2052), Limit},
      {"the order price is judged before the stop", euro, pending(sell, 1.2029, 1.2030, 0), Price},
      {"pending, a negative limit is no price", euro, pending(sell, 1.2030, 0, -0.5), Limit},
      {"pending, measured in points", coarse, pending(buy, 101.00, 100.90, 101.10), None},
      {"pending, a point inside", coarse, pending(buy, 101.00, 100.91, 0), Stop},
      // An open position: from where it closes (Ask for a sell, Bid for a buy).
      {"position sell, both at their bounds", euro, position(TBill{0, 1.1}, 1.2013, 1.1983), None},
      {"position sell, stop a point close", euro, position(TBill{0, 1.1}, 1.2012, 0), Stop},
      {"position sell, limit a point close", euro, position(TBill{0, 1.1}, 0, 1.1984), Limit},
      {"position buy, both at their bounds", euro, position(TBill{1, 1.1}, 1.1990, 1.2020), None},
      {"position buy, stop a point close", euro, position(TBill{1, 1.1}, 1.1991, 0), Stop},
      {"position buy, limit a point close", euro, position(TBill{1, 1.1}, 0, 1.2019), Limit},
      {"an unchanged stop is not judged", euro, position(TBill{1, 1.1, 1.1995}, 1.1995, 1.2019),
       Limit},
      {"an unchanged limit is not judged", euro, position(TBill{1, 1.1, 0, 1.2010}, 1.1991, 1.2010),
       Stop},
      {"clearing both passes", euro, position(TBill{0, 1.1, 1.2100, 1.1000}, 0, 0), None},
      // A pending order's change: from its price whatever the market does.
      {"order sell, both at their bounds", euro, order(TBill{0, 1.25}, 1.2510, 1.2480), None},
      {"order sell, stop a point close", euro, order(TBill{0, 1.25}, 1.2509, 0), Stop},
      {"order sell, limit a point close", euro, order(TBill{0, 1.25}, 0, 1.2481), Limit},
      {"order buy, both at their bounds", euro, order(TBill{1, 1.25}, 1.2490, 1.2520), None},
      {"order buy, stop a point close", euro, order(TBill{1, 1.25}, 1.2491, 0), Stop},
      {"order buy, limit a point close", euro, order(TBill{1, 1.25}, 0, 1.2519), Limit},
      {"order, an unchanged stop is not judged", euro, order(TBill{1, 1.25, 1.2499}, 1.2499, 0),
       None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rule(TTradeRules(c.product)), c.expected) << c.what;
}

TEST(TradeRules, PendingKindFollowsThePrice) {
  TProductItem euro;
  MakeEuro(euro);
  const TTradeRules rules(euro);
  EXPECT_EQ(rules.PendingKind(true, 1.2000), "ES");  // a sell at Bid
  EXPECT_EQ(rules.PendingKind(true, 1.2001), "EL");
  EXPECT_EQ(rules.PendingKind(true, 1.1990), "ES");
  EXPECT_EQ(rules.PendingKind(false, 1.2003), "EL");  // a buy at Ask
  EXPECT_EQ(rules.PendingKind(false, 1.2004), "ES");
  EXPECT_EQ(rules.PendingKind(false, 1.2003 + 1e-12), "EL") << "noise is no price";
}

TEST(TradeRules, MarginLotSizeAndRounding) {
  TProductItem p;
  MakeEuro(p);
  const TTradeRules rules(p);
  EXPECT_DOUBLE_EQ(rules.RequiredMargin(100000, 100), 1200);
  // Without leverage the full value is held: never a free position.
  EXPECT_DOUBLE_EQ(rules.RequiredMargin(100000, 0), 120000);
  EXPECT_DOUBLE_EQ(rules.RequiredMargin(100000, -5), 120000);
  p.MRate = 1.23456;
  EXPECT_DOUBLE_EQ(rules.RequiredMargin(1000, 3), 411.52);  // to the cent

  EXPECT_EQ(rules.UnitSize(100000), 100000);
  EXPECT_EQ(rules.UnitSize(10000), 10000);
  EXPECT_EQ(rules.UnitSize(29000), 29000) << "0.29 x 100000 is a hair below 29000";
  p.DAmount = 100;
  EXPECT_EQ(rules.UnitSize(57000), 57);
  EXPECT_EQ(rules.UnitSize(0), 0);
  p.DAmount = 2000000000;
  EXPECT_EQ(rules.UnitSize(2000000000), 0) << "no int holds it";

  EXPECT_DOUBLE_EQ(rules.Point(), 0.0001);
  EXPECT_DOUBLE_EQ(rules.RoundPrice(1.234567), 1.2346);
  EXPECT_DOUBLE_EQ(rules.RoundPrice(1.00005), 1.0000) << "halves to the even neighbour";
  EXPECT_TRUE(rules.SamePrice(1.2, 1.2000000000001));
  EXPECT_FALSE(rules.SamePrice(1.2, 1.2001));
  p.Digit = 99;  // out of range: the decimals are capped, never a crash
  EXPECT_DOUBLE_EQ(rules.Point(), 1e-15);
}

}  // namespace
