// The link misbehaving against a real corvanta-dealer: a stall (the dealer
// stopped), a drop while a second session trades, and a dealer lost between
// executing an order and replying. Short deadlines come from CntConfig.ini.
#include <signal.h>

#include <QElapsedTimer>

#include "CoreDealerFixture.h"
#include "Public/UClientConfig.h"
#include "Public/USerializer.h"
#include "client/UTradingSession.h"
#include "net/UTickContainer.h"

namespace {

constexpr int kKeepAliveMs = 300;
constexpr int kReplyDeadlineMs = 1000;

struct TLinkFixture : TCoreDealerFixture {
  void SetUp() override {
    TCoreDealerFixture::SetUp();
    WriteAll(dir.File(kCntConfigFileName),
             "[Link]\nKeepAliveMs=300\nReplyDeadlineMs=1000\nPriceDeadlineMs=1500\n"
             "PriceStaleMs=1000\nOrderDeadlineMs=20000\n");
  }
  static std::string Bytes(const TCollectionItemEx& record) {
    std::string bytes(8192, '\0');
    size_t length = 0;
    EXPECT_TRUE(record.WriteObjectToBuf(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), length));
    bytes.resize(length);
    return bytes;
  }
};

}  // namespace

TEST_F(TLinkFixture, DeadlinesComeFromTheConfiguration) {
  CreateApp();
  EXPECT_EQ(dm->Trading->Channel().KeepAliveInterval(), kKeepAliveMs);
  EXPECT_EQ(dm->Trading->Channel().StallTimeout(), kReplyDeadlineMs);
  EXPECT_EQ(dm->Ticks->Client().StallTimeout(), 1500);
  EXPECT_EQ(dm->Ticks->StaleAfterMs, 1000);
  EXPECT_EQ(dm->Trading->OrderDeadlineMs, 20000);
}

TEST_F(TLinkFixture, AStoppedDealerIsFoundStalledAndTheLinkRecoversAfterItResumes) {
  LoginAndLoad();
  StartPrices();
  ASSERT_TRUE(dm->Trading->Online());
  EXPECT_FALSE(dm->Ticks->PriceIsStale("XAUUSD"));
  int stalls = 0;
  dm->Trading->Channel().OnStalled = [&](TIPClientBase*, const std::string&, int) { ++stalls; };

  QElapsedTimer clock;
  clock.start();
  dealer->Signal(SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return stalls >= 1; }, 10000));
  // Idle for one keep-alive period, then the probe's deadline; 1 s of slack.
  EXPECT_LE(clock.elapsed(), kKeepAliveMs + kReplyDeadlineMs + 1000);
  EXPECT_FALSE(dm->Trading->Online());
  EXPECT_TRUE(WaitUntil([&] { return dm->Ticks->PriceIsStale("XAUUSD"); }, 3000));
  int64_t age = 0;
  dm->Ticks->PriceIsStale("XAUUSD", &age);
  EXPECT_GT(age, 1000);

  dealer->Signal(SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return dm->Trading->Online(); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return !dm->Ticks->PriceIsStale("XAUUSD"); }, 10000));
  std::string error;
  EXPECT_TRUE(dm->Trading->LoadCustomer("8001", dm->Customer.get(), error)) << error;
}

TEST_F(TLinkFixture, APositionOpenedDuringADropIsThereAfterTheReconnectionWithTheDealersFigures) {
  // Prices stand still from before the log-in, so the prices the terminal
  // loaded are the ones the dealer values the account at.
  dealer->Admin({"pause-prices"});
  LoginAndLoad();
  int customerEvents = 0, billEvents = 0;
  QObject context;
  QObject::connect(dm->Session.get(), &TTradingSession::customerChanged, &context,
                   [&] { ++customerEvents; });
  QObject::connect(dm->Session.get(), &TTradingSession::positionsChanged, &context,
                   [&] { ++billEvents; });
  const int positions = dm->Bills->Count();

  // While this session is away (no event loop runs, so it cannot come back
  // first), a second session of the account opens a position.
  dealer->Admin({"drop-connections"});
  TTradeClient second;
  ASSERT_TRUE(second.Connect(dealer->Port("trade")));
  ASSERT_EQ(second.Login("8001", "8001", 0), trade_code::kLoginOk);
  TCustBillItem order;
  FillMarketOrder(*dm->Products->FindItem("XAUUSD"), true, order);
  ASSERT_TRUE(second.Post(trade_code::kNewOrder, Bytes(order)));
  TMessage push;
  ASSERT_TRUE(second.WaitPush(trade_code::kMarketResult, push));
  TTradeResult opened;
  ASSERT_TRUE(DecodeTradeResult(push.Payload, opened));
  ASSERT_EQ(opened.Status, kTradeStatusExecuted);

  ASSERT_TRUE(WaitUntil([&] { return !dm->Trading->Online(); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return dm->Trading->Online(); }, 10000));
  // Reloaded before the link counted as up, and every view told.
  EXPECT_EQ(dm->Bills->Count(), positions + 1);
  EXPECT_NE(dm->Bills->FindBill(opened.BillId), nullptr);
  EXPECT_GE(customerEvents, 1);
  EXPECT_GE(billEvents, 1);

  TMessage reply;
  ASSERT_TRUE(second.Request(trade_code::kCustomer, "8001", reply));
  TCustomerItem theirs;
  size_t used = 0;
  ASSERT_TRUE(theirs.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(reply.Payload.data()),
                                       reply.Payload.size(), used));
  EXPECT_NEAR(dm->Customer->usedMrg, theirs.usedMrg, 0.005);
  EXPECT_NEAR(dm->Customer->Equity, theirs.Equity, 0.005);
  EXPECT_NEAR(dm->Customer->Balance, theirs.Balance, 0.005);
  EXPECT_NEAR(dm->Customer->RiskRate(), theirs.RiskRate(), 0.01);
}

TEST_F(TLinkFixture, AnOrderWhoseReplyWasLostIsFoundAfterTheReconnection) {
  dealer->Kill(SIGKILL);
  ASSERT_TRUE(dealer->Start({"--tick-rate", "10", "--test-exit-before-order-result", "1"}));
  const std::vector<std::string> samePorts = {
      "--trade-port", std::to_string(dealer->Port("trade")), "--tick-port",
      std::to_string(dealer->Port("tick")), "--history-port", std::to_string(dealer->Port("history"))};
  profile.TradePort = dealer->Port("trade");
  profile.TickPort = dealer->Port("tick");
  profile.DataPort = dealer->Port("history");
  LoginAndLoad();

  std::vector<TOrderOutcome> outcomes;
  int results = 0;
  auto sink = dm->Trading->RegisterTradeResultSink([&](const TTradeResult&) { ++results; },
                                                   [&](const TOrderOutcome& o) { outcomes.push_back(o); });
  std::string error;
  TCustBillItem order;
  FillMarketOrder(*dm->Products->FindItem("XAUUSD"), true, order);
  ASSERT_TRUE(dm->Trading->NewOrder(order, error)) << error;
  // The dealer executed it and died: the result is unknown at once, not after the deadline.
  ASSERT_TRUE(WaitUntil([&] { return !outcomes.empty(); }, 5000));
  EXPECT_EQ(outcomes[0].Kind, TOrderOutcome::Unknown);

  dealer->Kill(SIGKILL);  // reaps it
  ASSERT_TRUE(dealer->Start(samePorts));
  ASSERT_TRUE(WaitUntil([&] { return outcomes.size() == 2; }, 15000));
  EXPECT_EQ(outcomes[1].Kind, TOrderOutcome::Executed);
  EXPECT_NE(dm->Bills->FindBill(outcomes[1].BillId), nullptr);
  EXPECT_GT(outcomes[1].Price, 0);
  EXPECT_EQ(results, 0);
  EXPECT_EQ(log.Count("executed as ticket " + outcomes[1].BillId + " (found after reconnection)"), 1);
  EXPECT_FALSE(dm->Trading->OrderInFlight());
}
