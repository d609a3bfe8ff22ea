// The order dialogs' rules without a window: requests, distance checks for
// every side, kind and rule, starting prices and the texts of a result.
#include <gtest/gtest.h>

#include <memory>

#include "Public/USYSResources.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "model/TicketFieldPrint.h"

namespace {

// Bid 1.2000, Ask 1.2003; stop 10, limit 20 and hang 30 points away.
struct TTicketFixture : testing::Test {
  // products is declared before product, so it is built before product binds to its first item;
  // swapping the two would call Add on an unbuilt list.
  TProducts products;
  TProductItem& product = *products.Add();
  TCustomerItem customer;

  // With dUnit 0.0001, the stop, limit and hang minima are 0.0010, 0.0020 and 0.0030 in price.
  TTicketFixture() {
    product.Symbol = "EURUSD";
    product.sName = "欧元/美元";
    product.Digit = 4;
    product.dUnit = 0.0001;
    product.DAmount = 100000;
    product.Bid = 1.2000;
    product.Ask = 1.2003;
    product.StopPips = 10;
    product.LimitPips = 20;
    product.HangPips = 30;
    product.Rate = 1;
    product.MRate = 1.2;
    customer.CustId = "8001";
    customer.UnitSize = 100000;
    customer.Leverage = 100;
  }
  // A fresh ticket is built on every call from the current product and customer, so a change to
  // the fixture within a test (HangPips, UnitSize) reaches the next call.
  TOrderTicket Ticket() { return TOrderTicket(product, customer); }
};

// Each case builds a request and then checks it. A sell at 1.2029 is above Bid, so it is EL, but
// it is only 0.0029 away, under the 0.0030 hang, so OrderPrice is flagged. A sell exactly at Bid
// counts as ES at distance 0.
TEST_F(TTicketFixture, NewOrderChecksEverySideKindAndRule) {
  struct Case {
    const char* what;
    bool pending, sell;
    double orderPrice;
    double stop, limit;  // distances; 0 leaves the box clear
    const char* kind;
    TTicketField expected;
  };
  const auto None = TTicketField::None, Stop = TTicketField::Stop, Limit = TTicketField::Limit,
             Price = TTicketField::OrderPrice;
  const Case cases[] = {
      // Market: stop and limit measured from Bid (sell) or Ask (buy) in dUnit.
      {"market sell, both at their bounds", false, true, 0, 0.0010, 0.0020, "MO", None},
      {"market sell, stop a point close", false, true, 0, 0.0009, 0.0020, "MO", Stop},
      {"market sell, limit a point close", false, true, 0, 0.0010, 0.0019, "MO", Limit},
      {"market buy, both at their bounds", false, false, 0, 0.0010, 0.0020, "MO", None},
      {"market buy, stop a point close", false, false, 0, 0.0009, 0, "MO", Stop},
      {"market buy, limit a point close", false, false, 0, 0, 0.0019, "MO", Limit},
      {"market, a cleared box is not checked", false, true, 0, 0, 0, "MO", None},
      // Pending sell: above Bid is a limit entry, at or below a stop entry.
      {"sell EL at Bid + hang", true, true, 1.2030, 0, 0, "EL", None},
      {"sell EL a point close", true, true, 1.2029, 0, 0, "EL", Price},
      {"sell ES at Bid - hang", true, true, 1.1970, 0, 0, "ES", None},
      {"sell ES a point close", true, true, 1.1971, 0, 0, "ES", Price},
      {"sell exactly at Bid is ES and too close", true, true, 1.2000, 0, 0, "ES", Price},
      // Pending buy: above Ask is a stop entry, at or below a limit entry.
      {"buy ES at Ask + hang", true, false, 1.2033, 0, 0, "ES", None},
      {"buy ES a point close", true, false, 1.2032, 0, 0, "ES", Price},
      {"buy EL at Ask - hang", true, false, 1.1973, 0, 0, "EL", None},
      {"buy EL a point close", true, false, 1.1974, 0, 0, "EL", Price},
      {"buy exactly at Ask is EL and too close", true, false, 1.2003, 0, 0, "EL", Price},
      {"no order price", true, false, 0, 0, 0, "EL", Price},
      // Pending stop and limit: measured from the order price in points.
      {"sell EL, stop and limit at their bounds", true, true, 1.2030, 0.0010, 0.0020, "EL", None},
      {"sell EL, stop a point close", true, true, 1.2030, 0.0009, 0.0020, "EL", Stop},
      {"sell EL, limit a point close", true, true, 1.2030, 0.0010, 0.0019, "EL", Limit},
      {"buy ES, stop and limit at their bounds", true, false, 1.2033, 0.0010, 0.0020, "ES", None},
      {"buy ES, stop a point close", true, false, 1.2033, 0.0009, 0, "ES", Stop},
      {"buy ES, limit a point close", true, false, 1.2033, 0, 0.0019, "ES", Limit},
      {"the order price is checked before the stop", true, true, 1.2029, 0.0001, 0, "EL", Price},
  };
  // A distance of zero turns its box off, so UseStop and UseLimit follow from the distances.
  for (const Case& c : cases) {
    TNewOrderEntry entry;
    entry.Pending = c.pending;
    entry.Sell = c.sell;
    entry.Quantity = 1;
    entry.OrderPrice = c.orderPrice;
    entry.UseStop = c.stop != 0;
    entry.StopDistance = c.stop;
    entry.UseLimit = c.limit != 0;
    entry.LimitDistance = c.limit;
    TCustBillItem request;
    // Build and check use two different tickets; only the request carries state from one to the
    // other.
    Ticket().BuildNewOrder(entry, request);
    EXPECT_EQ(request.stype, c.kind) << c.what;
    EXPECT_EQ(Ticket().CheckNewOrder(request), c.expected) << c.what;
  }
}

// With no hang distance, a pending sell at Bid (distance 0) is an ES that passes.
TEST_F(TTicketFixture, WithoutHangDistanceAPendingSellAtBidPasses) {
  product.HangPips = 0;
  TNewOrderEntry entry{.Pending = true, .Sell = true, .Quantity = 1, .OrderPrice = 1.2000};
  TCustBillItem request;
  Ticket().BuildNewOrder(entry, request);
  EXPECT_EQ(request.stype, "ES");
  EXPECT_EQ(Ticket().CheckNewOrder(request), TTicketField::None);
}

// UnitSize 10000 makes a lot 0.1, so 0.3 becomes 3 units and 30000. The buy opens at Ask 1.2003;
// its stop is 1.2003 − 0.0010 = 1.1993 and its limit 1.2003 + 0.0025 = 1.2028. Pip value is 30000
// × 0.0001 = 3, and margin 30000 × MRate 1.2 / Leverage 100 = 360.
TEST_F(TTicketFixture, BuildsTheNewOrderRequest) {
  customer.UnitSize = 10000;  // lots of a tenth
  TNewOrderEntry entry{.Sell = false,
                       .Quantity = 0.3,
                       .UseStop = true,
                       .StopDistance = 0.0010,
                       .UseLimit = true,
                       .LimitDistance = 0.0025};
  TCustBillItem request;
  // A market order gets Price 0, which clears this leftover value.
  request.Price = 9;  // left from an earlier submission
  Ticket().BuildNewOrder(entry, request);
  EXPECT_EQ(request.Symbol, "EURUSD");
  EXPECT_EQ(request.CustId, "8001");
  EXPECT_EQ(request.itype, 1);
  EXPECT_EQ(request.stype, "MO");
  EXPECT_EQ(request.OpenPrice, 1.2003);
  EXPECT_EQ(request.ClosePrice, 1.2000);
  EXPECT_EQ(request.Price, 0);
  EXPECT_EQ(request.UnitSize, 10000);
  EXPECT_EQ(request.Qty, 3);  // 0.3 / 0.1 is a hair below 3 in doubles
  EXPECT_EQ(request.Amount, 30000);
  EXPECT_EQ(request.Leverage, 100);
  EXPECT_DOUBLE_EQ(request.Stop, 1.1993);
  EXPECT_DOUBLE_EQ(request.Limit, 1.2028);
  EXPECT_DOUBLE_EQ(request.PipValue, 3.0);
  EXPECT_DOUBLE_EQ(request.usedMrg, 360.0);
  EXPECT_EQ(request.State, 1);

  // A pending sell below Bid; the stop box cleared sends no stop.
  TNewOrderEntry pending{.Pending = true,
                         .Sell = true,
                         .Quantity = 2,
                         .OrderPrice = 1.1950,
                         .UseStop = false,
                         .StopDistance = 0.0010};
  // 1.1950 is below Bid, so the sell is ES. Price carries Bid 1.2000, the cleared stop box sends 0
  // despite its distance, 2 lots become 20 units of 10000, and state 2 marks it pending.
  Ticket().BuildNewOrder(pending, request);
  EXPECT_EQ(request.itype, 0);
  EXPECT_EQ(request.stype, "ES");
  EXPECT_EQ(request.OpenPrice, 1.1950);
  EXPECT_EQ(request.Price, 1.2000);
  EXPECT_EQ(request.Stop, 0);
  EXPECT_EQ(request.Limit, 0);
  EXPECT_EQ(request.Qty, 20);
  EXPECT_EQ(request.State, 2);

  // 0.05 lots is half of the 0.1 lot unit, and it is refused on the Quantity field.
  TNewOrderEntry none{.Quantity = 0.05};
  Ticket().BuildNewOrder(none, request);
  EXPECT_EQ(Ticket().CheckNewOrder(request), TTicketField::Quantity);
}

// By side, a sell price below Bid + hang (1.2030) and a buy price above Ask − hang (1.1973) are
// replaced. By kind, a sell stop must be at or below 1.1970 and a buy stop at or above 1.2033,
// while limits follow the by-side bounds. Zero always moves.
TEST_F(TTicketFixture, PendingPagePricesFollowSideAndKind) {
  struct Case {
    const char* what;
    bool bySide, sell, stopKind;
    double price, expected;
  };
  const Case cases[] = {
      {"sell, no price yet", true, true, false, 0, 1.2030},
      {"sell, price too low for a limit", true, true, false, 1.2010, 1.2030},
      {"sell, a limit price is kept", true, true, false, 1.2100, 1.2100},
      {"buy, no price yet", true, false, false, 0, 1.1973},
      {"buy, price too high for a limit", true, false, false, 1.1990, 1.1973},
      {"buy, a limit price is kept", true, false, false, 1.1900, 1.1900},
      {"sell stop, price above moves", false, true, true, 1.2030, 1.1970},
      {"sell stop kept", false, true, true, 1.1900, 1.1900},
      {"sell limit, price below moves", false, true, false, 1.1970, 1.2030},
      {"sell limit kept", false, true, false, 1.2030, 1.2030},
      {"buy stop, price below moves", false, false, true, 1.1973, 1.2033},
      {"buy stop kept", false, false, true, 1.2100, 1.2100},
      {"buy limit, price above moves", false, false, false, 1.2033, 1.1973},
      {"buy limit kept", false, false, false, 1.1973, 1.1973},
      {"zero moves", false, false, false, 0, 1.1973},
  };
  for (const Case& c : cases) {
    const double price = c.bySide ? Ticket().PendingPriceForSide(c.sell, c.price)
                                  : Ticket().PendingPriceForKind(c.sell, c.stopKind, c.price);
    EXPECT_DOUBLE_EQ(price, c.expected) << c.what;
  }
  // The price a side gives is one the first kind (take-profit, a limit
  // entry) accepts, so the selector and the price agree.
  for (bool sell : {true, false}) {
    // With price 0, each side gets its default price; PendingKind classes it EL, and
    // PendingPriceForKind leaves it as it is.
    const double price = Ticket().PendingPriceForSide(sell, 0);
    EXPECT_EQ(Ticket().Rules().PendingKind(sell, price), "EL");
    EXPECT_DOUBLE_EQ(Ticket().PendingPriceForKind(sell, false, price), price);
  }
}

// The bill has 5 lots with 2 closed, so 3 remain. It comes back in a unique_ptr, so a call such as
// *Bill(1, 1.1) keeps the temporary alive to the end of the full expression.
std::unique_ptr<TCustBillItem> Bill(int side, double open, double stop = 0, double limit = 0) {
  auto bill = std::make_unique<TCustBillItem>();
  TCustBillItem& b = *bill;
  b.BillId = "100123";
  b.FId = 7;
  b.Symbol = "EURUSD";
  b.CustId = "8001";
  b.itype = side;
  b.stype = "MO";
  b.OpenPrice = open;
  b.Stop = stop;
  b.Limit = limit;
  b.Qty = 5;
  b.CloseQty = 2;
  b.UnitSize = 100000;
  b.Amount = 500000;
  b.CloseAmount = 200000;
  b.State = 1;
  return bill;
}

// The close is a new order: no FId or BillId, kind CT, the opposite side, the lots asked for with
// their Amount (2 × 100000), and a RefBillId pointing back to the position. OpenPrice and Stop are
// copied, and the last argument lands in reserved_1.
TEST_F(TTicketFixture, CloseRequestIsTheOppositeSideOfTheRemainder) {
  const auto owned = Bill(0, 1.2100, 1.2200);
  const TCustBillItem& position = *owned;
  EXPECT_EQ(TOrderTicket::RemainingLots(position), 3);
  EXPECT_EQ(Ticket().ClosingPrice(position), 1.2003);       // a sell closes at Ask
  EXPECT_EQ(Ticket().ClosingPrice(*Bill(1, 1.1)), 1.2000);  // a buy at Bid
  TCustBillItem request;
  Ticket().BuildCloseRequest(position, 2, 0, request);
  EXPECT_EQ(request.FId, 0);
  EXPECT_EQ(request.BillId, "");
  EXPECT_EQ(request.stype, "CT");
  EXPECT_EQ(request.reserved_1, 0);
  EXPECT_EQ(request.itype, 1);
  EXPECT_EQ(request.Qty, 2);
  EXPECT_EQ(request.CloseQty, 0);
  EXPECT_EQ(request.Amount, 200000);
  EXPECT_EQ(request.CloseAmount, 0);
  EXPECT_EQ(request.RefBillId, "100123");
  EXPECT_EQ(request.OpenPrice, 1.2100);
  EXPECT_EQ(request.Stop, 1.2200);
  Ticket().BuildCloseRequest(*Bill(1, 1.1), 1, 3, request);
  EXPECT_EQ(request.itype, 0);
  EXPECT_EQ(request.reserved_1, 3);
}

// The checks themselves are the rule book's (TradeRulesTest).
TEST_F(TTicketFixture, StartingPricesOfStopAndLimit) {
  // A buy position measures from Bid: stop 1.2000 − 0.0010, limit 1.2000 + 0.0020. A sell measures
  // from Ask: stop 1.2003 + 0.0010, limit 1.2003 − 0.0020. Pending orders measure from their own
  // price 1.25 in the same directions.
  EXPECT_DOUBLE_EQ(Ticket().PositionStartingPrice(*Bill(1, 1.1), true), 1.1990);
  EXPECT_DOUBLE_EQ(Ticket().PositionStartingPrice(*Bill(1, 1.1), false), 1.2020);
  EXPECT_DOUBLE_EQ(Ticket().PositionStartingPrice(*Bill(0, 1.1), true), 1.2013);
  EXPECT_DOUBLE_EQ(Ticket().PositionStartingPrice(*Bill(0, 1.1), false), 1.1983);
  EXPECT_DOUBLE_EQ(Ticket().PendingStartingPrice(*Bill(1, 1.25), true), 1.2490);
  EXPECT_DOUBLE_EQ(Ticket().PendingStartingPrice(*Bill(1, 1.25), false), 1.2520);
  EXPECT_DOUBLE_EQ(Ticket().PendingStartingPrice(*Bill(0, 1.25), true), 1.2510);
  EXPECT_DOUBLE_EQ(Ticket().PendingStartingPrice(*Bill(0, 1.25), false), 1.2480);
  // Starting prices pass the rule book's checks.
  for (int side : {0, 1}) {
    const auto owned = Bill(side, 1.1);
    const TCustBillItem& position = *owned;
    EXPECT_EQ(Ticket().Rules().CheckPositionChange(position,
                                                   Ticket().PositionStartingPrice(position, true),
                                                   Ticket().PositionStartingPrice(position, false)),
              TTicketField::None);
    const auto order = Bill(side, 1.25);
    EXPECT_EQ(Ticket().Rules().CheckPendingChange(*order, Ticket().PendingStartingPrice(*order, true),
                                                  Ticket().PendingStartingPrice(*order, false)),
              TTicketField::None);
  }
}

// The pending buy at 1.2050 is above Ask, so it is ES, and its text names that kind. CloseDoneText
// prints the open price 1.2100 as 1.21, and the fifth argument (0 or 1) selects which of the two
// close texts is used.
TEST_F(TTicketFixture, ResultTexts) {
  TSYSResources resources;
  TCustBillItem request;
  TNewOrderEntry market{.Sell = false, .Quantity = 2};
  Ticket().BuildNewOrder(market, request);
  EXPECT_EQ(NewOrderDoneText(resources, products, request, "100200", 1.2003),
            "市价订单 #100200 \n买入 2.00 欧元/美元 \n于价位: 1.2003 成功");
  TNewOrderEntry pending{.Pending = true, .Sell = false, .Quantity = 1, .OrderPrice = 1.2050};
  Ticket().BuildNewOrder(pending, request);
  EXPECT_EQ(NewOrderDoneText(resources, products, request, "100201", 1.205),
            "预约订单 #100201 \n买入止损 1.00 欧元/美元 \n于价位: 1.205 成功");

  const auto owned = Bill(0, 1.2100);
  const TCustBillItem& position = *owned;
  Ticket().BuildCloseRequest(position, 2, 0, request);
  EXPECT_EQ(CloseDoneText(resources, products, position, request, 0, "100300", 1.2003),
            "市价退单 #100300 \n卖出 5.00 欧元/美元 于价位: 1.21 成功\n退单 2.00 于价位 1.2003");
  EXPECT_EQ(CloseDoneText(resources, products, position, request, 1, "100301", 1.2003),
            "市价入库 #100301 \n卖出 5.00 欧元/美元 于价位: 1.21 成功\n入库 2.00 于价位 1.2003");

  // Code 30008 has its own text, and 31999 gives the unknown-error text.
  EXPECT_EQ(RefusedResultText(resources, 30008), "交易保证金不足，交易失败.");
  EXPECT_EQ(RefusedResultText(resources, 31999), "交易发生未知错误.");
}

}  // namespace
