// Charts against a real corvanta-dealer: history requests and replies, live
// ticks into bars, period changes and a dealer restart.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"
#include "net/UTickContainer.h"
#include "server/DealerHarness.h"
#include "support/TestSupport.h"

namespace {

class ChartDealer : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dealer.Start()); }
  THistoryEndpoint Endpoint() {
    THistoryEndpoint e;
    e.Host = "127.0.0.1";
    e.Port = dealer.Port("history");
    return e;
  }
  static bool BarsOnBoundaries(const TfrmStockChart& frame, int period) {
    for (int i = 0; i < frame.Count(); ++i) {
      if (frame.Bar(i)->Time % (period * 60) != 0) return false;
      if (i > 0 && frame.Bar(i)->Time <= frame.Bar(i - 1)->Time) return false;
    }
    return frame.Count() > 0;
  }

  TempDir dir;
  TDealerProcess dealer{dir.File("data")};
};

TEST_F(ChartDealer, ChartsLoadFollowTicksAndChangePeriod) {
  TTickContainer store;
  store.TickHost = "127.0.0.1";
  store.TickPort = dealer.Port("tick");
  store.AddSymbol("XAUUSD", "XAUUSD", 0.01, 50);
  TQvChartXMng tabs(Endpoint(), &store, CORVANTA_DIST_DIR);
  tabs.resize(1200, 700);
  tabs.NewBlankTab();
  TTickUpdateObserver observer;
  observer.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRecord& tick) { tabs.Tick(tick); };
  store.AddObserver(&observer);
  store.SetActive(true);
  ASSERT_TRUE(store.Active());

  TfrmStockChart* frame = tabs.OpenChart("伦敦金", "XAUUSD", 30, 2, "XAUUSD");
  ASSERT_NE(frame, nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(frame->Loaded(), 10000);
  // Ninety days of half-hour bars, of which the dealer sends the latest 1500.
  EXPECT_EQ(frame->Count(), 1500);
  EXPECT_TRUE(BarsOnBoundaries(*frame, 30));
  TGP& chart = frame->Chart();
  EXPECT_EQ(chart.DataLength(), frame->Count());
  EXPECT_EQ(chart.PaneList(), std::vector<std::string>({"MA", "MACD", "KDJ"}));

  // Live ticks move the last bar.
  TTickRecord last;
  QTRY_VERIFY_WITH_TIMEOUT(frame->LastBar()->Bid != 0, 10000);
  ASSERT_TRUE(store.GetLastTick("XAUUSD", last));
  QTRY_COMPARE(frame->LastBar()->Close, frame->LastBar()->Bid);
  EXPECT_EQ(chart.DataEngine().FindSeries("close")->Values.back(), frame->LastBar()->Close);

  // The drawing shows the latest bars on a scale that holds them.
  chart.Render();
  const TPaneLayout price = chart.PaneLayouts().at(0);
  EXPECT_EQ(price.EndBar, chart.DataLength());
  EXPECT_TRUE(price.Values.InRange(frame->LastBar()->High));
  EXPECT_TRUE(price.Values.InRange(frame->LastBar()->Low));

  // A tick in the next period opens a bar at its boundary.
  store.SetActive(false);
  const int count = frame->Count();
  const uint32_t next = frame->LastBar()->Time + 1800;
  last.Time = static_cast<int32_t>(next + 7);
  tabs.Tick(last);
  ASSERT_EQ(frame->Count(), count + 1);
  EXPECT_EQ(frame->LastBar()->Time, next);
  EXPECT_EQ(frame->LastBar()->Open, last.Bid);
  EXPECT_EQ(chart.DataLength(), count + 1);

  // Another period asks again and replaces the bars.
  tabs.ChangePeriod(240);
  EXPECT_EQ(tabs.tabText(0), "伦敦金,H4");
  QTRY_VERIFY_WITH_TIMEOUT(frame->Loaded(), 10000);
  EXPECT_EQ(frame->Period(), 240);
  EXPECT_TRUE(BarsOnBoundaries(*frame, 240));
  EXPECT_EQ(frame->Count(), 90 * 6 + 1);  // every four hours of the seeded days and today's
  EXPECT_EQ(chart.DataLength(), frame->Count());
  EXPECT_EQ(chart.ZhouQi(), TZhouQi::wsH4);
}

TEST_F(ChartDealer, HistoryConnectionComesBackAfterADealerRestart) {
  TfrmStockChart frame(Endpoint());
  frame.Data().Client().SetKeepAliveInterval(200);
  int loads = 0;
  auto loaded = frame.Data().OnHistoryLoaded;
  frame.Data().OnHistoryLoaded = [&](TChartBarList& list) {
    ++loads;
    loaded(list);
  };
  ASSERT_TRUE(frame.Open("伦敦银", "XAGUSD", 60, 3, "XAGUSD"));
  QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);
  ASSERT_TRUE(frame.Loaded());
  // A line drawn before the drop stays on the same bars after the refill.
  const int first = frame.Count() - 40, second = frame.Count() - 10;
  const uint32_t firstTime = frame.Bar(first)->Time, secondTime = frame.Bar(second)->Time;
  frame.Chart().AddDrawnObject(
      {ctTrendLine, kDefaultToolColor, {}, 8, {{first, 20.5}, {second, 21.5}}});

  const int port = dealer.Port("history");
  dealer.Kill(SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(!frame.Data().Client().Connected(), 10000);
  ASSERT_TRUE(dealer.Start({"--history-port", std::to_string(port)}));
  // The chart reconnects by itself and asks again for what it shows.
  QTRY_COMPARE_WITH_TIMEOUT(loads, 2, 15000);
  EXPECT_TRUE(frame.Data().Client().Connected());
  EXPECT_TRUE(BarsOnBoundaries(frame, 60));
  EXPECT_EQ(frame.Chart().DataLength(), frame.Count());
  ASSERT_EQ(frame.Chart().DrawnObjects().size(), 1u);
  const TDrawnObject& line = frame.Chart().DrawnObjects()[0];
  EXPECT_EQ(frame.Bar(line.Anchors[0].Bar)->Time, firstTime);
  EXPECT_EQ(frame.Bar(line.Anchors[1].Bar)->Time, secondTime);
  EXPECT_EQ(line.Anchors[1].Price, 21.5);
  // Another period is another chart: its drawings go.
  frame.ChangePeriod(240);
  QTRY_COMPARE_WITH_TIMEOUT(loads, 3, 10000);
  EXPECT_TRUE(frame.Chart().DrawnObjects().empty());
}

TEST_F(ChartDealer, AnUnreachableEndpointSendsNothingAndKeepsTheChart) {
  TfrmStockChart frame(Endpoint());
  ASSERT_TRUE(frame.Open("伦敦金", "XAUUSD", 30, 2, "XAUUSD"));
  QTRY_VERIFY_WITH_TIMEOUT(frame.Loaded(), 10000);
  const int count = frame.Count();
  dealer.Kill(SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(!frame.Data().Client().Connected(), 10000);
  frame.Data().Client().SetConnected(false);  // no reconnecting behind the test's back
  EXPECT_FALSE(frame.ChangePeriod(60));
  EXPECT_EQ(frame.Count(), count);
  EXPECT_EQ(frame.Chart().DataLength(), count);
}

// A proxy that accepts and never answers: connecting hangs until given up.
TEST(ChartFrame, ClosedWhileItsRequestWaitsGoesOnceTheRequestReturns) {
  QTcpServer silentProxy;
  ASSERT_TRUE(silentProxy.listen(QHostAddress::LocalHost));
  THistoryEndpoint endpoint;
  endpoint.Host = "127.0.0.1";
  endpoint.Port = 4793;
  endpoint.Proxy = TFirewall{fwHttp, "127.0.0.1", silentProxy.serverPort(), "", ""};
  QPointer<TfrmStockChart> frame = new TfrmStockChart(endpoint);
  frame->Data().Client().SetConnectWait(100);
  bool askedWhileBusy = false;
  QTimer::singleShot(50, [&] {
    askedWhileBusy = frame->Busy();
    frame->DeleteWhenIdle();
  });
  EXPECT_FALSE(frame->Open("伦敦金", "XAUUSD", 30, 2, "XAUUSD"));
  EXPECT_TRUE(askedWhileBusy);
  ASSERT_FALSE(frame.isNull());  // still there while Open returns
  QTRY_VERIFY(frame.isNull());
}
}  // namespace
