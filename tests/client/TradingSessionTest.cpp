// The session core against a scripted server: pushes reach the listeners
// with the figures already recalculated, and close-all tells which
// positions closed and which stayed open, and why.
#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <vector>

#include "Public/USYSResources.h"
#include "ScriptedCoreFixture.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "protocol/UTradeWire.h"
#include "support/WaitUntil.h"

namespace {

// Extends the core fixture with the session and records what its signals announce, in the order
// they arrive.
struct TSessionFixture : TScriptedCoreFixture {
  TTradingSession* session = nullptr;
  // What the session announced: close-all outcomes, and whether each trade
  // result was claimed.
  QObject listener;
  std::vector<TCloseAllOutcome> finished;
  std::vector<bool> claimed;
  int figures = 0;

  void SetUp() override {
    TScriptedCoreFixture::SetUp();
    session = dm->Session.get();
    // The lambdas run with listener as context object, so Qt disconnects them when the fixture and
    // its listener are destroyed.
    QObject::connect(session, &TTradingSession::closeAllFinished, &listener,
                     [this](const TCloseAllOutcome& o) { finished.push_back(o); });
    QObject::connect(session, &TTradingSession::tradeResult, &listener,
                     [this](const TTradeResult&, uint16_t, bool c) { claimed.push_back(c); });
    QObject::connect(session, &TTradingSession::figuresChanged, &listener, [this] { ++figures; });
    // Pushed bills carry customer 8001, and the connection is marked up directly, without a login.
    dm->Customer->CustId = "8001";
    t->SetConnected(true);
    ASSERT_TRUE(t->Connected());
  }
  struct TSpec {
    const char* id;
    const char* symbol;
    int state;
    double mtmpl = 0;
  };
  // A position push (5105) of these bills.
  void PushPositions(std::initializer_list<TSpec> specs) {
    // Each bill gets quantity 1 and amount 100; only id, symbol, state and MTMpl vary per spec.
    TCustBills list(false);
    for (const TSpec& s : specs) {
      TCustBillItem& bill = *list.Add();
      bill.BillId = s.id;
      bill.Symbol = s.symbol;
      bill.State = s.state;
      bill.CustId = "8001";
      bill.Qty = 1;
      bill.Amount = 100;
      bill.MTMpl = s.mtmpl;
    }
    server.Push(trade_code::kBillsUpdate, ListBytes(list));
  }
  void PushCloseAllResult(uint16_t status, uint16_t code) {
    // Only status and code are set; the first two fields are empty and zero.
    server.Push(trade_code::kCloseAllResult, EncodeTradeResult({"", 0, status, code}));
  }
};

TEST_F(TSessionFixture, APositionPushRecalculatesTheFiguresBeforeAnyListener) {
  // With balance 1000 and MTMpl values of 12.5 and -2.5, equity is 1000 + 12.5 - 2.5 = 1010.
  // Reading it inside the positionsChanged slot shows the figures were already updated when the
  // signal fired.
  dm->Customer->Balance = 1000;
  double equitySeen = 0;
  int positionSignals = 0;
  QObject view;
  QObject::connect(session, &TTradingSession::positionsChanged, &view, [&] {
    ++positionSignals;
    equitySeen = dm->Customer->Equity;
  });
  PushPositions({{"B1", "XAUUSD", 1, 12.5}, {"B2", "EURUSD", 1, -2.5}});
  ASSERT_TRUE(WaitUntil([&] { return positionSignals == 1; }));
  EXPECT_EQ(equitySeen, 1010);
  EXPECT_EQ(dm->Customer->OpenTrades, 2);
  EXPECT_EQ(figures, 1);
}

TEST_F(TSessionFixture, CloseAllNamesThePositionsThatStayedOpenAndWhy) {
  PushPositions({{"B1", "XAUUSD", 1}, {"B2", "EURUSD", 1}, {"B3", "XAGUSD", 1}});
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == 3; }));
  EXPECT_EQ(session->OpenPositionCount(), 3);

  std::string error;
  ASSERT_TRUE(session->CloseAll(error)) << error;
  // The close-all request carries the account id as payload. A second request while the first one
  // waits is refused with a message.
  ASSERT_TRUE(WaitUntil([&] { return server.Last(trade_code::kCloseAll) != nullptr; }));
  EXPECT_EQ(server.Last(trade_code::kCloseAll)->Payload, "8001");
  EXPECT_FALSE(session->CloseAll(error)) << "one close-all at a time";
  EXPECT_EQ(error, "平仓所有正在进行, 请等待结果.");

  // The dealer closes two and refuses the third: its positions come first.
  PushPositions({{"B1", "XAUUSD", 3}, {"B3", "XAGUSD", 3}});
  // The state-3 push for B1 and B3 arrives before the refusal, so B2 is the only bill still open
  // when the result is counted: 3 requested, 2 closed, 1 failed.
  PushCloseAllResult(kTradeStatusRefused, result_code::kStopTrading);
  ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
  TCloseAllOutcome outcome = finished[0];
  EXPECT_EQ(outcome.Requested, 3);
  EXPECT_EQ(outcome.Closed, 2);
  ASSERT_EQ(outcome.Failed.size(), 1u);
  EXPECT_EQ(outcome.Failed[0].BillId, "B2");
  EXPECT_EQ(outcome.Failed[0].Symbol, "EURUSD");
  EXPECT_EQ(outcome.Reason, "停止交易，操作不能完成.");
  ASSERT_EQ(claimed, std::vector<bool>{true}) << "the session waited for it";

  // All closed: no reason.
  ASSERT_TRUE(session->CloseAll(error)) << error;
  // Only B2 was still open, so this round requests 1 and closes 1.
  PushPositions({{"B2", "EURUSD", 3}});
  PushCloseAllResult(kTradeStatusExecuted, 0);
  ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2; }));
  outcome = finished[1];
  EXPECT_EQ(outcome.Requested, 1);
  EXPECT_EQ(outcome.Closed, 1);
  EXPECT_TRUE(outcome.Failed.empty());
  EXPECT_EQ(outcome.Reason, "");

  // A close-all result nobody waits for is announced unclaimed.
  PushCloseAllResult(kTradeStatusExecuted, 0);
  // With no close-all pending, the third result adds an unclaimed entry and no new outcome.
  ASSERT_TRUE(WaitUntil([&] { return claimed.size() == 3; }));
  EXPECT_FALSE(claimed[2]);
  EXPECT_EQ(finished.size(), 2u);
}

TEST_F(TSessionFixture, CloseAllWithoutAResultEndsAfterTheTimeOut) {
  // The base fixture sets a short TimeOut of 400 and no result is scripted, so the close-all ends
  // by time-out inside the 5000 limit. The still-open bill is listed as failed with the network
  // text, and the session stops waiting.
  PushPositions({{"B1", "XAUUSD", 1}});
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == 1; }));
  std::string error;
  ASSERT_TRUE(session->CloseAll(error));
  ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }, 5000));
  const TCloseAllOutcome& outcome = finished[0];
  EXPECT_EQ(outcome.Closed, 0);
  ASSERT_EQ(outcome.Failed.size(), 1u);
  EXPECT_EQ(outcome.Reason, kNetworkText);
  EXPECT_FALSE(session->CloseAllWaiting());
}

}  // namespace
