/*
 * Each test gets a dealer started in its own temporary folder at ten ticks a second, and a profile
 * whose primary trade and data hosts are loopback on the ports the dealer reports, while both
 * alternates name kDeadHost. SetUp only fills the profile and does not save it, so a test may
 * change slots before CreateApp writes it and builds the core on the folder. LoginAndLoad and
 * StartPrices must run in that order on a created core. Execute underlies OpenMarket and
 * ClosePosition. TearDown destroys the core before the dealer.
 */
#pragma once
// A real corvanta-dealer on loopback and the terminal's core pointed at it
// through a profile whose alternate lines lead nowhere.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Public/USoftDistribution.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "net/NetPeer.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "server/DealerHarness.h"
#include "support/TestSupport.h"

const char* const kDeadHost = "127.0.0.2";  // nothing listens there

struct TCoreDealerFixture : testing::Test {
  TempDir dir;
  TLogCapture log;
  std::unique_ptr<TDealerProcess> dealer;
  TSoftDistribution profile;
  std::unique_ptr<TAppDM> dm;

  // Ports come from the running dealer, so the profile stays valid whichever free ports it picked.
  void SetUp() override {
    dealer = std::make_unique<TDealerProcess>(dir.File("dealer"));
    ASSERT_TRUE(dealer->Start({"--tick-rate", "10"}));
    profile.TradeHost = "127.0.0.1";
    profile.TradeHostB = kDeadHost;
    profile.TradePort = dealer->Port("trade");
    profile.TickPort = dealer->Port("tick");
    profile.DataHost = "127.0.0.1";
    profile.DataHost2 = kDeadHost;
    profile.DataPort = dealer->Port("history");
  }
  void TearDown() override {
    dm.reset();
    dealer.reset();
  }
  // Each call rewrites the profile file and replaces dm, so a test can change the profile, reset
  // dm and call this again to get a core that uses the new slots.
  void CreateApp() {
    std::string bytes;
    ASSERT_TRUE(profile.SaveToBytes(bytes));
    WriteAll(dir.File(kDistributionFileName), bytes);
    dm = std::make_unique<TAppDM>(dir.Path());
  }
  // Log-in as the practice account and the full initial load.
  void LoginAndLoad() {
    CreateApp();
    std::string error;
    int server = 0, line = 0;
    // The last argument is the account type, 0 for practice; server and line receive the slot and
    // line that answered.
    ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;
    ASSERT_TRUE(dm->LoadInitData(error)) << error;
  }
  // Needs a logged-in, loaded core; observers are registered before the stream starts.
  void StartPrices() {
    dm->RegisterTickObservers();
    dm->StartTicks(true);
    ASSERT_TRUE(dm->Trading->ClientReady());
    TProductItem* gold = dm->Products->FindItem("XAUUSD");
    ASSERT_NE(gold, nullptr);
    // Both sides of gold priced within 10 s is taken as the stream delivering.
    ASSERT_TRUE(WaitUntil([&] { return gold->Bid > 0 && gold->Ask > 0; }, 10000));
  }

  // Sends the order and waits for its trade result.
  std::optional<TTradeResult> Execute(const TCustBillItem& order, bool close) {
    std::optional<TTradeResult> result;
    // The sink is registered before sending and held until return, so a result pushed quickly is
    // not missed and none arrives after the captured result is gone.
    auto sink = dm->Trading->RegisterTradeResultSink([&](const TTradeResult& r) { result = r; });
    std::string error;
    const bool sent = close ? dm->Trading->CloseOrder(order, error) : dm->Trading->NewOrder(order, error);
    EXPECT_TRUE(sent) << error;
    // When sending fails there is no wait and the result stays empty; a timeout also yields an
    // empty result, which callers assert on.
    if (sent) {
      EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, 10000));
    }
    return result;
  }
  // A market order for one lot of the product at its current price.
  std::optional<TTradeResult> OpenMarket(const TProductItem& product, bool buy) {
    TCustBillItem order;
    FillMarketOrder(product, buy, order);
    return Execute(order, false);
  }
  void FillMarketOrder(const TProductItem& product, bool buy, TCustBillItem& order) {
    order.CustId = dm->Customer->CustId;
    order.Symbol = product.Symbol;
    // 1 is buy and 0 is sell; ClosePosition reads itype the same way.
    order.itype = buy ? 1 : 0;
    order.stype = "MO";
    order.dUnit = product.dUnit;
    // Truncated to int32: DAmount 1 with LotUnit 100 gives 100, and with Qty 1 the Amount equals
    // it.
    order.UnitSize = static_cast<int32_t>(product.DAmount * dm->Customer->LotUnit());
    order.Qty = 1;
    order.Amount = order.UnitSize;
    order.Leverage = dm->Customer->Leverage;
    // A buy opens at Ask and would close at Bid; a sell the reverse.
    order.OpenPrice = buy ? product.Ask : product.Bid;
    order.ClosePrice = buy ? product.Bid : product.Ask;
  }
  // Closes the whole position at its product's current price.
  std::optional<TTradeResult> ClosePosition(const TCustBillItem& position, const TProductItem& product) {
    TCustBillItem close;
    // Copies the position, then marks it as a close of that ticket through stype "CT" and
    // RefBillId.
    close.Assign(position);
    close.stype = "CT";
    close.RefBillId = position.BillId;
    // The opposite side to the opening: Bid for a buy, Ask for a sell.
    close.ClosePrice = position.itype == 1 ? product.Bid : product.Ask;
    return Execute(close, true);
  }
};
