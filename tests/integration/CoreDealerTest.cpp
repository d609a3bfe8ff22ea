// The terminal's core against a real corvanta-dealer on loopback: log-in over
// the profile's slots and lines, the nine-step load, orders and their pushes,
// the forced exit, reconnection with the automatic re-log-in, a request whose
// reply never comes, and both reports rendered from the dealer's data.
#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <optional>

#include "Public/UClientConfig.h"
#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UMemDataSet.h"
#include "Public/USoftDistribution.h"
#include "server/DealerHarness.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "net/NetPeer.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "net/UTickContainer.h"
#include "client/UAccountReports.h"
#include "support/TestSupport.h"
#include "CoreDealerFixture.h"

namespace {

// Only slot 1 is configured by the fixture, so a practice log-in must land there.
TEST_F(TCoreDealerFixture, PracticeLogsInOnSlotOneAndLoadsTheAccount) {
  CreateApp();
  std::string error;
  int server = 0, line = 0;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;
  EXPECT_EQ(server, 1);
  EXPECT_EQ(line, 1);  // the alternate line does not answer the probe
  // The core keeps the line it used, matching the out parameter.
  EXPECT_EQ(dm->LastLine, 1);

  std::vector<int> steps;
  // The progress callback gets one call per load step; nine match the "step 1/9" to "step 9/9"
  // lines of the headless tool.
  ASSERT_TRUE(dm->LoadInitData(error, [&](int step) { steps.push_back(step); })) << error;
  EXPECT_EQ(steps.size(), 9u);
  EXPECT_EQ(dm->Customer->CustId, "8001");
  EXPECT_FALSE(dm->Customer->CompId.empty());
  EXPECT_EQ(dm->RootCompany->CompId, "root");
  EXPECT_EQ(dm->Company->CompId, dm->Customer->CompId);
  // At least eleven products survive the load, and the loop checks each one is tradable for the
  // customer's company.
  EXPECT_GE(dm->Products->Count(), 11);
  for (int i = 0; i < dm->Products->Count(); ++i)  // the untradable product is gone
    EXPECT_TRUE(dm->CompParams->IsTradable(dm->Customer->CompId, dm->Products->Items(i)->Symbol));
  EXPECT_GT(dm->Bills->Count(), 0);
  EXPECT_GT(dm->PendBills->Count(), 0);
  EXPECT_GT(dm->BillSumms->Count(), 0);
  EXPECT_EQ(dm->BatchCloseAll, true);
  // Exactly one log line with this prefix is expected over log-in and load.
  EXPECT_EQ(log.Count("0000000   "), 1);

  // A wrong password is refused with the text of the dealer's code.
  line = 0;
  EXPECT_FALSE(dm->LoginAccount("8001", "nope", error, server, line, 0));
  EXPECT_EQ(error, "密码错误,登录失败");
}

TEST_F(TCoreDealerFixture, LiveAccountWalksPastASilentSlot) {
  // A free port has no listener, so slot 2's trade line fails to connect and a live log-in (type
  // 1) has to go on to slot 3.
  const int dead = FreePort();
  // Primary and B hosts are both loopback, so both lines of a slot lead to the same endpoint.
  profile.TradeHost2 = profile.TradeHost2B = "127.0.0.1";
  profile.TradePort2 = dead;
  profile.TradeHost3 = profile.TradeHost3B = "127.0.0.1";
  profile.TradePort3 = dealer->Port("trade");
  profile.TickPort3 = dealer->Port("tick");
  CreateApp();
  std::string error;
  int server = 0, line = 0;
  ASSERT_TRUE(dm->LoginAccount("9001", "9001", error, server, line, 1)) << error;
  EXPECT_EQ(server, 3);
  // The tick port is taken from the slot that answered, TickPort3 here.
  EXPECT_EQ(dm->Config->Tick_Port, dealer->Port("tick"));
  ASSERT_TRUE(dm->LoadInitData(error)) << error;
  EXPECT_EQ(dm->Customer->itype, 1);

  // A wrong password on a slot that answers is final.
  profile.TradePort2 = dealer->Port("trade");
  profile.TradePort3 = dead;
  dm.reset();
  CreateApp();
  EXPECT_FALSE(dm->LoginAccount("9001", "bad", error, server, line, 1));
  // Had the walk continued to slot 3, the error would be the network text.
  EXPECT_EQ(error, "密码错误,登录失败");  // not the network text of the dead slot 3

  // An account the slot does not know (20003) goes on to the next slot.
  EXPECT_FALSE(dm->LoginAccount("7777", "7777", error, server, line, 1));
  // With slot 2 rejecting the account and slot 3 dead, the error is the network text, the same as
  // for a timed-out request.
  EXPECT_EQ(error, "网络连接无效或操作超时网络连接无效或操作超时");
}

TEST_F(TCoreDealerFixture, MarketOrderRoundTripMovesPositionsAndAccount) {
  LoginAndLoad();
  StartPrices();
  // Baseline count; listener is the connection context, so the handlers go when it leaves scope.
  const int positions = dm->Bills->Count();
  int billEvents = 0, customerEvents = 0;
  QObject listener;
  QObject::connect(dm->Session.get(), &TTradingSession::positionsChanged, &listener,
                   [&] { ++billEvents; });
  QObject::connect(dm->Session.get(), &TTradingSession::customerChanged, &listener,
                   [&] { ++customerEvents; });

  TProductItem& gold = *dm->Products->FindItem("XAUUSD");
  std::optional<TTradeResult> result = OpenMarket(gold, true);
  ASSERT_TRUE(result);
  // The dealer's Code is printed if the order was not executed.
  ASSERT_EQ(result->Status, kTradeStatusExecuted) << result->Code;
  EXPECT_GT(result->Price, 0);
  // Positions arrive by push after the reply, so the count is polled rather than read at once.
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == positions + 1; }, 5000));
  EXPECT_GE(billEvents, 1);
  TCustBillItem* opened = nullptr;
  ASSERT_TRUE(dm->Bills->FindBill(result->BillId, opened));
  EXPECT_EQ(opened->OpenPrice, result->Price);

  // Closing it: the position goes, history and the balance follow.
  const double balance = dm->Customer->Balance;
  result = ClosePosition(*opened, gold);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Status, kTradeStatusExecuted) << result->Code;
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == positions; }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return dm->Customer->Balance != balance; }, 5000));
  EXPECT_GE(customerEvents, 1);
  EXPECT_GE(dm->Historys->Count(), 1);

  // A refresh reloads positions, pending orders and history by push.
  int history = 0, pending = 0;
  // Reset so only events caused by the refresh are counted.
  billEvents = 0;
  QObject::connect(dm->Session.get(), &TTradingSession::historyChanged, &listener,
                   [&] { ++history; });
  QObject::connect(dm->Session.get(), &TTradingSession::pendingOrdersChanged, &listener,
                   [&] { ++pending; });
  dm->RefreshAccount();
  // Each of the three signals must fire at least once.
  EXPECT_TRUE(WaitUntil([&] { return billEvents && pending && history; }, 5000));
  EXPECT_EQ(dm->Bills->Count(), positions);
}

TEST_F(TCoreDealerFixture, KickEndsTheSessionWithTheDealersReasonAndForGood) {
  LoginAndLoad();
  // A 200 ms keep-alive keeps any reconnection attempt well inside the 800 ms check at the end.
  dm->Trading->Channel().SetKeepAliveInterval(200);
  int exits = 0;
  dm->Trading->OnForcedExit = [&](TClientTrading*) { ++exits; };
  // Two reason words are sent; the expected reason joins them with one space.
  dealer->Admin({"kick", "8001", "账户维护", "maintenance"});
  EXPECT_TRUE(WaitUntil([&] { return exits == 1; }, 5000));
  // ForcedExitText wraps the same reason in the core's fixed message.
  EXPECT_EQ(dm->Trading->ForcedExitReason(), "账户维护 maintenance");
  EXPECT_EQ(dm->Trading->ForcedExitText(), "交易服务器已结束您的登录。\n原因: 账户维护 maintenance");
  // No reconnection logs in again behind the dealer's back.
  EXPECT_FALSE(WaitUntil([&] { return dm->Trading->Connected(); }, 800));
}

TEST_F(TCoreDealerFixture, DroppedConnectionsReconnectAndLogInAgain) {
  LoginAndLoad();
  StartPrices();
  dm->Trading->Channel().SetKeepAliveInterval(200);
  // Both the trade channel and the tick client get the short keep-alive, so both notice the drop
  // quickly.
  dm->Ticks->Client().SetKeepAliveInterval(200);
  int reconnects = 0;
  // The existing handler is saved and chained, so counting does not replace the re-log-in it
  // performs.
  auto previous = dm->Trading->Channel().OnConnected;
  dm->Trading->Channel().OnConnected = [&](TIPClientBase* s, const std::string& h, int p) {
    ++reconnects;
    previous(s, h, p);  // the service's own re-log-in
  };
  dealer->Admin({"drop-connections"});
  // Exactly one reconnection is expected within 6 s after the dealer closes every connection.
  ASSERT_TRUE(WaitUntil([&] { return reconnects == 1; }, 6000));
  // The dealer refuses every command before a log-in: this one proves the re-log-in.
  std::string error;
  EXPECT_TRUE(dm->Trading->LoadCustomer("8001", dm->Customer.get(), error)) << error;
  EXPECT_EQ(dm->Customer->bOnline, 1);

  TSymbolTicks* gold = nullptr;
  ASSERT_TRUE(dm->Ticks->FindSymbol("XAUUSD", gold));
  // Snapshot of gold's last update; any change means ticks came back on the tick link.
  const int64_t last = gold->LastUpdate();
  EXPECT_TRUE(WaitUntil([&] { return gold->LastUpdate() != last; }, 6000));  // prices resume
}

TEST_F(TCoreDealerFixture, ARequestWithoutReplyTimesOut) {
  LoginAndLoad();
  // A 500 ms timeout with the dealer frozen by SIGSTOP gives a request whose reply cannot come.
  dm->Trading->Channel().TimeOut = 500;
  dealer->Signal(SIGSTOP);
  std::string error;
  EXPECT_FALSE(dm->Trading->LoadCustomer("8001", dm->Customer.get(), error));
  // Resumed before the checks, so the later request and TearDown meet a running dealer.
  dealer->Signal(SIGCONT);
  EXPECT_EQ(error, "网络连接无效或操作超时网络连接无效或操作超时");
  // Exactly one timeout line and one no-reply line for code 301.
  EXPECT_EQ(log.Count("TIPClientTrading.SendData TimeOut Code=301"), 1);
  EXPECT_EQ(log.Count("TIPClientTrading.SendData no rev 301"), 1);
  // The same request succeeds once the dealer runs again, so the channel outlived the timeout.
  EXPECT_TRUE(dm->Trading->LoadCustomer("8001", dm->Customer.get(), error)) << error;
}

TEST_F(TCoreDealerFixture, ReportsRenderTheDealersData) {
  LoginAndLoad();
  // End is passed before start, the order both report functions take.
  const TDateTime end = Now() + 1, start = Now() - 120;
  std::string statement, activity, csv;
  // The callback gets the built report; its data set and three exports are checked inside it.
  ShowStatementReport(*dm, end, start, [&](TAccountReport& report, bool) {
    ASSERT_NE(report.DataSet("DBFundSummary"), nullptr);
    ASSERT_TRUE(report.Report().Export(dir.File("s.html"), TReportFormat::Html));
    ASSERT_TRUE(report.Report().Export(dir.File("s.csv"), TReportFormat::Csv));
    ASSERT_TRUE(report.Report().Export(dir.File("s.pdf"), TReportFormat::Pdf));
  });
  statement = ReadAll(dir.File("s.html"));
  csv = ReadAll(dir.File("s.csv"));
  EXPECT_NE(statement.find("客户报表"), std::string::npos);
  EXPECT_NE(statement.find("8001"), std::string::npos);
  // Every open position's ticket must appear in the CSV export.
  for (int i = 0; i < dm->Bills->Count(); ++i)
    EXPECT_NE(csv.find(dm->Bills->Items(i)->BillId), std::string::npos);
  // A PDF export begins with the "%PDF" signature.
  EXPECT_EQ(ReadAll(dir.File("s.pdf")).rfind("%PDF", 0), 0u);

  // activity is read inside the callback because the fund records are checked against it while the
  // data set is available.
  ShowActivityReport(*dm, end, start, [&](TAccountReport& report, bool) {
    TMemDataSet* funds = report.DataSet("DBFundList");
    ASSERT_NE(funds, nullptr);
    EXPECT_GT(funds->RecordCount(), 0);
    ASSERT_TRUE(report.Report().Export(dir.File("a.txt"), TReportFormat::Text));
    activity = ReadAll(dir.File("a.txt"));
    // Each fund record's BillId must appear in the text export.
    for (funds->First(); !funds->Eof(); funds->Next())
      EXPECT_NE(activity.find(funds->FindField("BillId")->AsString()), std::string::npos);
  });
  EXPECT_NE(activity.find("已平仓单"), std::string::npos);
}

TEST_F(TCoreDealerFixture, HeadlessSessionLogsInTradesAndReports) {
  // Runs the tool's session command against the fixture's dealer for one second with CORVANTA_HOME
  // set to the fixture folder, waits up to 60 s and returns its exit code, filling out and err.
  auto session = [&](QStringList extra, QString& out, QString& err) {
    QStringList args = {"session",
                        "--host",
                        "127.0.0.1",
                        "--trade-port",
                        QString::number(dealer->Port("trade")),
                        "--tick-port",
                        QString::number(dealer->Port("tick")),
                        "--history-port",
                        QString::number(dealer->Port("history")),
                        "--seconds",
                        "1"};
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTA_HOME", QString::fromStdString(dir.Path()));
    tool.setProcessEnvironment(env);
    tool.start(CORVANTA_TOOL_PATH, args + extra);
    EXPECT_TRUE(tool.waitForFinished(60000));
    out = QString::fromUtf8(tool.readAllStandardOutput());
    err = QString::fromUtf8(tool.readAllStandardError());
    return tool.exitCode();
  };
  QString out, err;
  const std::string report = dir.File("activity.csv");
  // Buys one lot of gold and writes an activity report over a wide date range; a non-zero exit
  // prints stderr.
  ASSERT_EQ(session({"--user", "8001", "--password", "8001", "--buy", "XAUUSD", "1", "--report",
                     "activity", "--from", "2020-01-01", "--to", "2030-12-31", "--out",
                     QString::fromStdString(report)},
                    out, err),
            0)
      << err.toStdString();
  // Substring checks over stdout: both ends of the load progress, the trade result, ticks and the
  // account line.
  for (const char* line : {"step 1/9\n", "step 9/9\nloaded in ", "\nresult ", " 5001 0\n",
                           "\nticks ", "\naccount 8001 balance ", " risk "})
    EXPECT_TRUE(out.contains(line)) << line << "\n" << out.toStdString();
  EXPECT_TRUE(FileExists(report));

  // A wrong password exits with 1, ends stderr with the dealer's text and never reaches the load.
  EXPECT_EQ(session({"--user", "8001", "--password", "wrong"}, out, err), 1);
  EXPECT_EQ(err.trimmed().split('\n').last().toStdString(), "密码错误,登录失败");
  EXPECT_FALSE(out.contains("loaded in"));
}

}  // namespace
