// The trading service against a scripted server on loopback: reply codes and
// error texts, log-in retries, pushes, the trade-result receiver and the
// re-log-in after a dropped connection.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Public/UHashing.h"
#include "Public/USYSResources.h"
#include "ScriptedCoreFixture.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "net/UTickContainer.h"
#include "protocol/UTradeWire.h"
#include "support/TestSupport.h"

namespace {

const std::string kTradeText = "交易发生未知错误.";

// An application core in an empty folder, its service pointed at the server.
struct TServiceFixture : TScriptedCoreFixture {
  // Every test starts with the service marked connected, and the check confirms that Connected
  // reports it.
  void SetUp() override {
    TScriptedCoreFixture::SetUp();
    t->SetConnected(true);
    ASSERT_TRUE(t->Connected());
  }

  // Fills the fields each test bill needs; the symbol defaults to XAUUSD.
  static void FillBill(TCustBillItem& bill, const std::string& id, int state,
                       const std::string& symbol = "XAUUSD") {
    bill.BillId = id;
    bill.State = state;
    bill.Symbol = symbol;
    bill.CustId = "8001";
    bill.Amount = 100;
    bill.Qty = 1;
  }
  // Lets tests list bills in braces, such as {"B2", 1, "EURUSD"}.
  struct TBillSpec {
    const char* id;
    int state;
    const char* symbol = "XAUUSD";
  };
  // Builds a bill list, pending or not as `pending` selects, and serialises it as a reply or push
  // payload.
  static std::string Bills(std::initializer_list<TBillSpec> specs, bool pending = false) {
    TCustBills list(pending);
    for (const TBillSpec& b : specs) FillBill(*list.Add(), b.id, b.state, b.symbol);
    return ListBytes(list);
  }
};

TEST_F(TServiceFixture, LoadsAcceptTheirReplyCodesAndNameTheirFailures) {
  TSYSParams params;
  TSYSParamItem* p = params.Add();
  p->ParamId = "BatchCloseAll";
  const std::string paramBytes = ListBytes(params);

  struct TCase {
    uint16_t replyCode;
    std::string payload;
    bool ignore;  // no reply at all
    bool ok;
    std::string text;
  } cases[] = {
      {2041, paramBytes, false, true, ""},
      {2041, "\x05", false, false, kSerializeText},  // records that do not load
      {2040, paramBytes, false, false, kUnexpectedText},
      {2041, paramBytes, true, false, kNetworkText},
  };
  // Each case re-scripts the reply. Ignore makes the server skip one request, so the fourth case
  // gets no answer and yields the network text.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.replyCode);
    server.Answer(trade_code::kSysParams, c.replyCode, c.payload);
    if (c.ignore) server.Ignore(trade_code::kSysParams, 1);
    std::string text;
    EXPECT_EQ(t->LoadSysParams(*dm->SysParams, text), c.ok);
    EXPECT_EQ(text, c.text);
    // The single parameter is only checked after a successful load.
    if (c.ok) {
      EXPECT_EQ(dm->SysParams->Count(), 1);
    }
  }

  // A customer reply with another code is an unexpected reply.
  server.Answer(trade_code::kCustomer, 302, {});
  std::string text;
  EXPECT_FALSE(t->LoadCustomer("8001", dm->Customer.get(), text));
  EXPECT_EQ(text, kUnexpectedText);

  // Bills: 106 with nothing is an empty account, and the old list is gone.
  dm->Bills->Add()->BillId = "stale";
  server.Answer(trade_code::kBills, trade_code::kEmpty, {});
  EXPECT_TRUE(t->LoadBillsByState("8001", 1, *dm->Bills));
  EXPECT_EQ(dm->Bills->Count(), 0);
  // Decodes the query the service sent: state 1 as requested, with CustiType -1 and subCust 1
  // filled in by the service.
  TCustBill_Query query;
  size_t used = 0;
  const std::string& q = server.Last(trade_code::kBills)->Payload;
  ASSERT_TRUE(query.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(q.data()), q.size(), used));
  EXPECT_EQ(query.BillState, 1);
  EXPECT_EQ(query.CustId, "8001");
  EXPECT_EQ(query.CustiType, -1);
  EXPECT_EQ(query.subCust, 1);
}

TEST_F(TServiceFixture, ApplyingRecordsKeepsLocalFlagsAndRegistersSymbols) {
  ScriptDemoAccount(server);
  dm->Customer->bOnline = 1;
  dm->Company->Online = 1;
  int customerEvents = 0, productEvents = 0;
  QObject listener;
  QObject::connect(dm->Session.get(), &TTradingSession::customerChanged, &listener,
                   [&] { ++customerEvents; });
  QObject::connect(dm->Session.get(), &TTradingSession::productsChanged, &listener,
                   [&] { ++productEvents; });
  std::string text;
  ASSERT_TRUE(t->LoadCustomer("8001", dm->Customer.get(), text));
  ASSERT_TRUE(t->LoadCompany("C1", dm->Company.get(), text));
  ASSERT_TRUE(t->LoadProducts(*dm->Products, text));
  EXPECT_EQ(dm->Customer->CompId, "C1");
  EXPECT_EQ(dm->Customer->bOnline, 1);
  EXPECT_EQ(dm->Customer->Equity, 10000);  // derived figures recomputed by the session
  EXPECT_EQ(dm->Company->CName, "Branch One");
  EXPECT_EQ(dm->Company->Online, 1);
  // Each load fires exactly one session event of its kind.
  EXPECT_EQ(customerEvents, 1);
  EXPECT_EQ(productEvents, 1);
  TSymbolTicks* item = nullptr;
  // Loading products registers their symbols with the price container, which finds "eurusd" in
  // lower case with Digit 4.
  EXPECT_TRUE(dm->Ticks->FindSymbol("eurusd", item));
  EXPECT_EQ(item->Digit, 4);

  // A malformed customer push changes nothing and fires nothing.
  t->HandlePush(trade_code::kCustomer, "\x01\x02");
  EXPECT_EQ(dm->Customer->CompId, "C1");
  EXPECT_EQ(customerEvents, 1);
}

TEST_F(TServiceFixture, LoginRetriesOnlyAfterAMissingReply) {
  TCustomerItem& c = *dm->Customer;
  c.CustId = "8001";
  c.password = HashPassword("8001");

  // Two ignored requests, then an answer: Login succeeds on the third send, so the count is 3.
  server.Ignore(trade_code::kLogin, 2);
  server.Answer(trade_code::kLogin, trade_code::kLoginOk);
  int code = 0;
  EXPECT_TRUE(t->Login(code));
  EXPECT_EQ(server.Count(trade_code::kLogin), 3);
  EXPECT_EQ(c.bOnline, 1);
  EXPECT_EQ(t->LoginKind, 1);
  TCustomerItem sent;
  size_t used = 0;
  const std::string& body = server.Last(trade_code::kLogin)->Payload;
  ASSERT_TRUE(
      sent.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(body.data()), body.size(), used));
  EXPECT_EQ(sent.password, HashPassword("8001"));

  server.Answer(trade_code::kLogin, trade_code::kRefused,
                ErrorCodeBytes(result_code::kWrongPassword));
  EXPECT_FALSE(t->Login(code));
  EXPECT_EQ(code, result_code::kWrongPassword);
  // A refusal is final. Only one more request is sent (4), and the code is passed back to the
  // caller.
  EXPECT_EQ(server.Count(trade_code::kLogin), 4);  // refused: no retry

  server.Ignore(trade_code::kLogin, 3);
  EXPECT_FALSE(t->Login(code));
  EXPECT_EQ(code, result_code::kNetwork);
  // Three silent replies give up with kNetwork after 7 = 4 + 3 requests, so a log-in tries at most
  // three times.
  EXPECT_EQ(server.Count(trade_code::kLogin), 7);
}

TEST_F(TServiceFixture, TradeRepliesNeedAnExecutedResult) {
  // The refused results carry kNoMargin, and the text set here for 30008 is what they return. This
  // shows the result's code is looked up in the resources.
  dm->Resources->SetCodeText("", 30008, "保证金不足", true);
  TTradeResult executed{"B7", 1901.25, kTradeStatusExecuted, 0},
      refused{"B7", 0, kTradeStatusRefused, result_code::kNoMargin};
  struct TCase {
    uint16_t replyCode;
    std::string payload;
    bool ok;
    std::string text;
  } cases[] = {
      {101, EncodeTradeResult(executed), true, ""},
      {101, EncodeTradeResult(refused), false, "保证金不足"},
      {104, EncodeTradeResult(refused), false, "保证金不足"},
      {101, std::string(10, '\0'), false, kTradeText},  // 30000
  };
  TCustBillItem bill;
  FillBill(bill, "B7", 1);
  bill.Stop = 1800;
  // Reply codes 101 and 104 behave alike; only an executed result counts as success. Ten zero
  // bytes give no readable result and fall back to kTradeText.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.payload.size());
    server.Answer(trade_code::kModifyOrder, c.replyCode, c.payload);
    std::string text;
    EXPECT_EQ(t->ModifyOrder(bill, text), c.ok);
    EXPECT_EQ(text, c.text);
  }
  // The default "?" is not returned, so the lookup of 30000 found the stored text.
  EXPECT_EQ(dm->Resources->GetCodeText("", 30000, "?"), kTradeText);  // looked up by 30000
}

TEST_F(TServiceFixture, PushesChangeTheListsAndFireTheirEvents) {
  ScriptDemoAccount(server);
  std::string text;
  ASSERT_TRUE(t->LoadProducts(*dm->Products, text));
  int bills = 0, pend = 0, history = 0, mails = 0;
  t->OnBillsChange = [&](TClientTrading*) { ++bills; };
  t->OnPendBillsChange = [&](TClientTrading*) { ++pend; };
  t->OnHistoryChange = [&](TClientTrading*) { ++history; };
  t->OnMailsChange = [&](TClientTrading*) { ++mails; };

  server.Push(trade_code::kBillsReload, Bills({{"B1", 1}, {"B2", 1, "EURUSD"}}));
  ASSERT_TRUE(WaitUntil([&] { return bills == 1; }));
  EXPECT_EQ(dm->Bills->Count(), 2);
  // The two bills are on two symbols and give two summaries.
  EXPECT_EQ(dm->BillSumms->Count(), 2);

  server.Push(trade_code::kBillsUpdate,
              Bills({{"B1", 3}, {"B3", 1}}));  // B1 no longer open: removed
  ASSERT_TRUE(WaitUntil([&] { return bills == 2; }));
  TCustBillItem* found = nullptr;
  EXPECT_FALSE(dm->Bills->FindBill("B1", found));
  EXPECT_TRUE(dm->Bills->FindBill("B3", found));

  server.Push(trade_code::kBillsUpdate, "\x07garbage");  // unreadable: nothing changes
  server.Push(trade_code::kPendBillsUpdate, Bills({{"P1", 2}}, true));
  server.Push(trade_code::kPendBillsReload, Bills({{"P2", 2}}, true));
  ASSERT_TRUE(WaitUntil([&] { return pend == 2; }));
  EXPECT_EQ(bills, 2);
  // The update added P1 and the reload then replaced the whole pending list, leaving only P2.
  ASSERT_EQ(dm->PendBills->Count(), 1);  // the reload replaced P1
  EXPECT_EQ(dm->PendBills->Items(0)->BillId, "P2");

  TCustHistorys historys;
  historys.Add()->OPENBILLID = "B1";
  server.Push(trade_code::kHistoryAdd, ListBytes(historys));
  server.Push(trade_code::kHistoryAdd, ListBytes(historys));
  TMails list;
  list.Add()->subject = "维护通知";
  server.Push(trade_code::kMails, ListBytes(list));
  ASSERT_TRUE(WaitUntil([&] { return history == 2 && mails == 1; }));
  EXPECT_EQ(dm->Historys->Count(), 2);
  server.Push(trade_code::kHistory, ListBytes(historys));
  ASSERT_TRUE(WaitUntil([&] { return history == 3; }));
  EXPECT_EQ(dm->Historys->Count(), 1);
  EXPECT_EQ(dm->Mails->Items(0)->subject, "维护通知");
}

// True when another thread could take the mutex now: nobody holds it.
bool Unheld(std::recursive_mutex& mutex) {
  bool free = false;
  std::thread([&] {
    if (!mutex.try_lock()) return;
    free = true;
    mutex.unlock();
  }).join();
  return free;
}

// A push's event calls out to windows: no list may stay locked meanwhile.
TEST_F(TServiceFixture, PushEventsRunWithEveryListUnlocked) {
  ScriptDemoAccount(server);
  std::string text;
  ASSERT_TRUE(t->LoadProducts(*dm->Products, text));
  const std::pair<const char*, TCollectionEx*> lists[] = {
      {"products", dm->Products.get()}, {"positions", dm->Bills.get()},
      {"pending", dm->PendBills.get()}, {"summaries", dm->BillSumms.get()},
      {"history", dm->Historys.get()},  {"mails", dm->Mails.get()},
      {"prices", dm->Ticks.get()},      {"parameters", dm->SysParams.get()}};
  std::vector<std::string> events, held;
  auto check = [&](const char* event) {
    // The event name is copied because `check`'s parameter ends when `check` returns; the lists
    // and result vectors are captured by reference.
    return [&, event](TClientTrading*) {
      events.emplace_back(event);
      for (const auto& [name, list] : lists)
        if (!Unheld(list->Mutex())) held.push_back(std::string(event) + " with " + name + " locked");
    };
  };
  t->OnProductsChange = check("products");
  t->OnBillsChange = check("positions");
  t->OnPendBillsChange = check("pending");
  t->OnHistoryChange = check("history");
  t->OnMailsChange = check("mails");
  TCustHistorys historys;
  historys.Add()->OPENBILLID = "B1";
  TMails mails;
  mails.Add()->subject = "s";
  // One push per code that fires an event, so eight events are awaited. `held` must stay empty,
  // meaning no list was locked during any event.
  const std::pair<uint16_t, std::string> pushes[] = {
      {trade_code::kProducts, ListBytes(*dm->Products)},
      {trade_code::kBillsReload, Bills({{"B1", 1}})},
      {trade_code::kBillsUpdate, Bills({{"B2", 1}})},
      {trade_code::kPendBillsReload, Bills({{"P1", 2}}, true)},
      {trade_code::kPendBillsUpdate, Bills({{"P2", 2}}, true)},
      {trade_code::kHistory, ListBytes(historys)},
      {trade_code::kHistoryAdd, ListBytes(historys)},
      {trade_code::kMails, ListBytes(mails)}};
  for (const auto& [code, payload] : pushes) server.Push(code, payload);
  ASSERT_TRUE(WaitUntil([&] { return events.size() == std::size(pushes); })) << events.size();
  EXPECT_EQ(held, std::vector<std::string>{});
}

TEST_F(TServiceFixture, TradeResultsReachOnlyALiveReceiver) {
  // Without the session's listener, unclaimed results are logged as dropped.
  t->OnTradeResult = nullptr;  // the service alone, without the session
  std::vector<TTradeResult> got;
  TTradeResult result{"B9", 1902.5, kTradeStatusExecuted, 0};
  {
    // The registration handle keeps the sink live until it is reset or goes out of scope.
    auto registration =
        t->RegisterTradeResultSink([&](const TTradeResult& r) { got.push_back(r); });
    server.Push(trade_code::kMarketResult,
                EncodeTradeResult(result).substr(0, 20));  // wrong length: ignored
    // A close-all result is never a dialog's: no dialog sends close-all.
    server.Push(trade_code::kCloseAllResult, EncodeTradeResult(result));
    server.Push(trade_code::kCloseResult, EncodeTradeResult(result));
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("dropped: no receiver") == 1; }));
    EXPECT_EQ(got[0].BillId, "B9");
    EXPECT_EQ(got[0].Price, 1902.5);

    // A newer dialog takes over; the older one closing leaves it in place.
    auto newer = t->RegisterTradeResultSink([&](const TTradeResult& r) { got.push_back(r); });
    // Releasing the older registration leaves the newer sink registered.
    registration.reset();
    EXPECT_TRUE(t->HasTradeResultSink());
  }
  EXPECT_FALSE(t->HasTradeResultSink());
  // With no sink left, the pending result is dropped, giving the second log line, and `got` stays
  // at one.
  server.Push(trade_code::kPendingResult, EncodeTradeResult(result));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("dropped: no receiver") == 2; }));
  EXPECT_EQ(got.size(), 1u);

  // With a listener every result is announced, told whether a receiver took it.
  std::vector<std::pair<uint16_t, bool>> announced;
  t->OnTradeResult = [&](uint16_t code, const TTradeResult&, bool claimed) {
    announced.emplace_back(code, claimed);
  };
  auto registration = t->RegisterTradeResultSink([&](const TTradeResult& r) { got.push_back(r); });
  server.Push(trade_code::kCloseAllResult, EncodeTradeResult(result));
  server.Push(trade_code::kMarketResult, EncodeTradeResult(result));
  ASSERT_TRUE(WaitUntil([&] { return announced.size() == 2; }));
  // Close-all is announced unclaimed and the market result claimed. The drop count stays 2, so
  // with a listener an unclaimed result is not logged as dropped.
  EXPECT_EQ(announced, (std::vector<std::pair<uint16_t, bool>>{
                           {trade_code::kCloseAllResult, false}, {trade_code::kMarketResult, true}}));
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(log.Count("dropped: no receiver"), 2);
}

TEST_F(TServiceFixture, ForcedExitRunsAfterThePushHandler) {
  int exits = 0;
  t->OnForcedExit = [&](TClientTrading*) { ++exits; };
  t->HandlePush(trade_code::kForcedExit, {});
  // The forced exit is queued by the handler, so the callback runs later, outside HandlePush.
  EXPECT_EQ(exits, 0);  // posted, not run inside the handler
  ASSERT_TRUE(WaitUntil([&] { return exits == 1; }));
}

TEST_F(TServiceFixture, ReconnectionLogsInAgainWithTheStoredCustomer) {
  dm->Customer->CustId = "8001";
  dm->Customer->password = HashPassword("8001");
  server.Answer(trade_code::kLogin, trade_code::kLoginOk);
  server.Answer(trade_code::kReLogin, trade_code::kLoginOk);
  int code = 0;
  ASSERT_TRUE(t->Login(code));
  // The first connection's log-in sends no re-log-in.
  EXPECT_EQ(server.Count(trade_code::kReLogin), 0);  // no re-log-in on the first connection

  // The keep-alive interval is shortened before the drop, and the second re-log-in after
  // DropClient is awaited for up to 3000.
  t->Channel().SetKeepAliveInterval(100);
  t->Channel().SetConnected(false);
  t->Channel().SetConnected(true);  // an explicit reconnect counts as well
  ASSERT_TRUE(WaitUntil([&] { return server.Count(trade_code::kReLogin) == 1; }));
  server.DropClient();
  ASSERT_TRUE(WaitUntil([&] { return server.Count(trade_code::kReLogin) == 2; }, 3000));
  TCustomerItem sent;
  size_t used = 0;
  const std::string& body = server.Last(trade_code::kReLogin)->Payload;
  ASSERT_TRUE(
      sent.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(body.data()), body.size(), used));
  EXPECT_EQ(sent.CustId, "8001");
  // The re-log-in payload is the stored customer, with its online flag set.
  EXPECT_EQ(sent.bOnline, 1);
}

TEST_F(TServiceFixture, OneWayOrdersAndPasswordChangeTravelAsSpecified) {
  TCustBillItem order;
  FillBill(order, "", 0);
  order.stype = "MO";
  std::string text;
  ASSERT_TRUE(t->NewOrder(order, text));
  TCustBillItem close;
  FillBill(close, "", 0);
  close.stype = "CT";
  close.RefBillId = "B1";
  ASSERT_TRUE(t->CloseOrder(close, text));
  ASSERT_TRUE(t->CloseAll("8001"));
  ASSERT_TRUE(t->ClientReady());
  ASSERT_TRUE(WaitUntil([&] { return server.Count(trade_code::kClientReady) == 1; }));
  // The one-way calls succeed with no scripted answers. The new order goes out with tag 0, and
  // close-all carries the customer id as its payload.
  EXPECT_EQ(server.Last(trade_code::kNewOrder)->Tag, 0u);
  EXPECT_EQ(server.Last(trade_code::kCloseAll)->Payload, "8001");

  server.Answer(trade_code::kChangePassword, trade_code::kRefused,
                ErrorCodeBytes(result_code::kPasswordChangeFailed));
  // The refused change returns the resource text of kPasswordChangeFailed.
  EXPECT_FALSE(t->ChangePassword("8001", 0, HashPassword(" secret "), text));
  EXPECT_EQ(text, "修改密码失败");
  TPasswordChange change;
  ASSERT_TRUE(DecodePasswordChange(server.Last(20)->Payload, change));
  EXPECT_EQ(change.CustId, "8001");
  // The hash of " secret " was passed in, yet the hash of "SECRET" arrives at the server.
  EXPECT_EQ(change.NewPassword, HashPassword("SECRET"));
}

}  // namespace
