// The chart control and the chart tabs, offscreen.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTabBar>
#include <QTest>

#include "Public/UDateTime.h"
#include "ChartSupport.h"
#include "chart/UChartColors.h"
#include "chart/UGP.h"
#include "chart/UHintWin.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace {
// HistoryWalk spaces its bars half an hour apart from this time, so bar k starts at kStart + k *
// 1800 seconds, as the crosshair test relies on when it predicts the reported date.
const int64_t kStart = 1709200800;  // 2024-02-29 10:00

// Each test gets a fresh 1000x700 TGP with the indicator definitions already attached; paint
// counting is off until a test calls CountPaints.
class ChartControl : public testing::Test {
 protected:
  void SetUp() override {
    // ASSERT_TRUE in SetUp ends the test if the definitions file cannot be read, so no test runs
    // against a chart without indicator definitions.
    ASSERT_TRUE(definitions.Load(CORVANTA_DIST_DIR "/Chart.ind"));
    // The chart is given the address of definitions. Because definitions is declared before chart,
    // it is destroyed after it, so the definitions outlive the chart.
    chart.AssignDefinitions(&definitions);
    chart.resize(1000, 700);
  }
  // Counts the paints the control receives.
  int Paints() const { return paints; }
  // The counter only sees paints that arrive after this call. Tests still take their own baseline,
  // because a paint may already be queued when the filter goes in.
  void CountPaints() {
    filter = std::make_unique<TPaintCounter>(paints);
    chart.installEventFilter(filter.get());
  }

  // The filter counts QEvent::Paint into the fixture's int and returns false, so the chart still
  // receives and handles every paint it counts.
  struct TPaintCounter : QObject {
    explicit TPaintCounter(int& n) : count(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
    // Refers to the fixture's paints member, which lives as long as the fixture that owns this
    // filter.
    int& count;
  };

  TIndicators definitions;
  TGP chart;
  int paints = 0;
  std::unique_ptr<TPaintCounter> filter;
};

// The control is sized so its plot is exactly 600 pixels wide once the right price scale is taken
// off, the width BarView uses in ChartMathsTest.
TEST_F(ChartControl, ZoomStaysWithinItsLimits) {
  // A plot 600 pixels wide: the control less its right price scale.
  chart.resize(600 + kPriceScaleWidth, 400);
  FeedBars(chart, HistoryWalk(1000, kStart));
  // With the starting step of 6 pixels per bar.
  ASSERT_EQ(chart.Scale(), 6);
  std::vector<int> scales;
  for (int i = 0; i < 8; ++i) {
    chart.ZoomIn();
    scales.push_back(chart.Scale());
  }
  // Each zoom doubles the step, 6 to 12, 24, 48 and 96. A step of 192 would leave fewer than four
  // bars in a 600-pixel plot, so the last four calls change nothing.
  EXPECT_EQ(scales, std::vector<int>({12, 24, 48, 96, 96, 96, 96, 96}));
  // Zooming keeps the right end of the view fixed, so the first bar in view plus the number of
  // bars in view stays equal to the data length of 1000.
  EXPECT_EQ(chart.LeftBar() + chart.BarsInView(), 1000);  // the latest bar stays in view
  // Ten calls are more than enough to reach the floor; once the step is 1, further ZoomOut calls
  // leave it there.
  for (int i = 0; i < 10; ++i) chart.ZoomOut();
  EXPECT_EQ(chart.Scale(), 1);
  // The keyboard does the same.
  QTest::keyClick(&chart, Qt::Key_Up);
  EXPECT_EQ(chart.Scale(), 2);
  // The first Down brings the step back to 1; the second hits the floor and changes nothing.
  QTest::keyClick(&chart, Qt::Key_Down);
  QTest::keyClick(&chart, Qt::Key_Down);
  EXPECT_EQ(chart.Scale(), 1);
}

TEST_F(ChartControl, PaneListFillsAtMostFourPanes) {
  // The control allows four panes in all. MA and BOLL draw on the price pane and add none, while
  // MACD, KDJ and RSI each add one, so CCI is dropped from the list.
  chart.SetPaneList({"MA", "BOLL", "MACD", "KDJ", "RSI", "CCI"});
  // CCI would be a fifth pane.
  EXPECT_EQ(chart.PaneList(), std::vector<std::string>({"MA", "BOLL", "MACD", "KDJ", "RSI"}));
  // DMI is refused because no pane is free. The lower-case "macd" is refused as a duplicate, so
  // names compare without regard to case.
  EXPECT_FALSE(chart.AddIndicator("DMI", true));
  EXPECT_FALSE(chart.AddIndicator("macd", true));  // listed already
  FeedBars(chart, HistoryWalk(300, kStart));
  // Indicators are computed over the bars fed before this call.
  chart.ApplyIndicators();
  EXPECT_EQ(chart.TechWindows(), 4);
  // PaneLayouts is filled in by Render, so it is read only after this call.
  chart.Render();
  ASSERT_EQ(chart.PaneLayouts().size(), 4u);
  // MA and BOLL both draw over the price pane; the panes draw their own.
  std::vector<std::string> priceLines;
  // The price pane's engine holds the lines of both price-pane indicators in list order: the four
  // MA lines, then BOLL's three.
  for (const TOutputRecord& r : chart.DataEngine().Outputs()) priceLines.push_back(r.Args.at(0));
  EXPECT_EQ(priceLines,
            std::vector<std::string>({"ma1", "ma2", "ma3", "ma4", "boll", "upper", "lower"}));
  // PaneEngine counts the indicator panes from 0 and leaves out the price pane, so 0 is MACD and 2
  // is RSI.
  EXPECT_EQ(chart.PaneEngine(0).TechName(), "macd");
  EXPECT_EQ(chart.PaneEngine(2).TechName(), "rsi");
  // The pane heights: price pane twice an indicator pane.
  const auto& panes = chart.PaneLayouts();
  // The price pane gets two shares of the height and each indicator pane one, in the way
  // PaneHeights splits 1000 pixels into 400, 200, 200 and 200.
  EXPECT_EQ(panes[0].Area.height(), 2 * panes[1].Area.height());
  // The panes fill the control to its last pixel row. Any rounding remainder goes to the last
  // pane, not to a gap.
  EXPECT_EQ(panes[3].Area.bottom(), chart.height() - 1);
}

TEST_F(ChartControl, MainWindowIndicatorAddsNoPane) {
  // A single indicator pane gives two windows: the price pane and MACD.
  chart.SetPaneList({"MACD"});
  FeedBars(chart, HistoryWalk(200, kStart));
  chart.ApplyIndicators();
  ASSERT_EQ(chart.TechWindows(), 2);
  // BOLL returns true and is computed at once, without ApplyIndicators. It goes to the price pane,
  // so the window count stays 2 and its first output line is "boll".
  EXPECT_TRUE(chart.AddIndicator("BOLL", true));
  EXPECT_EQ(chart.TechWindows(), 2);
  ASSERT_FALSE(chart.DataEngine().Outputs().empty());
  EXPECT_EQ(chart.DataEngine().Outputs()[0].Args.at(0), "boll");
}

TEST_F(ChartControl, AltDigitsSetThePaneCount) {
  FeedBars(chart, HistoryWalk(200, kStart));
  chart.show();
  // Alt with a digit sets the pane count, and 0 stands for ten.
  QTest::keyClick(&chart, Qt::Key_0, Qt::AltModifier);
  EXPECT_EQ(chart.TechWindows(), 10);
  chart.Render();
  EXPECT_EQ(chart.PaneLayouts().size(), 10u);
  QTest::keyClick(&chart, Qt::Key_3, Qt::AltModifier);
  EXPECT_EQ(chart.TechWindows(), 3);
  // F5 (the time-sharing view) does nothing here.
  QTest::keyClick(&chart, Qt::Key_F5);
  EXPECT_EQ(chart.TechWindows(), 3);
}

// With 500 bars the last bar is 499. The arrow keys switch the crosshair on and step it, and they
// scroll the view when the cursor passes its left edge.
TEST_F(ChartControl, CrosshairKeysMoveTheCursorAndScroll) {
  FeedBars(chart, HistoryWalk(500, kStart));
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  int gpDate = 0;
  double gpPrice = 0;
  chart.OnGPDate = [&](TGP&, int date, double price) {
    gpDate = date;
    gpPrice = price;
  };
  // The first Left both shows the crosshair and moves it one bar to the left of the last bar.
  QTest::keyClick(&chart, Qt::Key_Left);
  EXPECT_TRUE(chart.ShowCursor());
  EXPECT_EQ(chart.CursorBar(), 498);
  // The hint window appears asynchronously, so the test polls rather than checking once.
  QTRY_VERIFY(chart.HintWin().isVisible());
  // The hint lists the fields of the cursor's bar, among them a time line.
  EXPECT_TRUE(chart.HintWin().Lines().join("\n").contains("时间:"));
  QTest::keyClick(&chart, Qt::Key_Right);
  QTest::keyClick(&chart, Qt::Key_Right);  // stays on the last bar
  EXPECT_EQ(chart.CursorBar(), 499);

  const int left = chart.LeftBar();
  // It takes 499 - left presses to reach the first bar in view and one more to pass it. For
  // example, with left = 420, 80 presses move the cursor from 499 to 419 and scroll the view by
  // one bar.
  for (int i = 0; i < 499 - left + 1; ++i) QTest::keyClick(&chart, Qt::Key_Left);
  EXPECT_EQ(chart.CursorBar(), left - 1);
  EXPECT_EQ(chart.LeftBar(), left - 1);  // scrolled with the cursor

  // Return reports the cursor's bar through OnGPDate. The date is the BarDateNumber of that bar's
  // start time, which is kStart plus 1800 seconds per bar.
  QTest::keyClick(&chart, Qt::Key_Return);
  EXPECT_EQ(gpDate, BarDateNumber(kStart + int64_t{left - 1} * 1800));
  EXPECT_GT(gpPrice, 0);

  // Closing the hint switches the crosshair off.
  THintWin& hint = chart.HintWin();
  // Clicking the hint's own close button turns the crosshair off too, not just the hint.
  QTest::mouseClick(&hint, Qt::LeftButton, {}, hint.CloseButton().center());
  EXPECT_FALSE(chart.ShowCursor());
  EXPECT_FALSE(hint.isVisible());
}

TEST_F(ChartControl, TicksReturnTheViewToTheEndAndPaintOncePerFrame) {
  FeedBars(chart, HistoryWalk(800, kStart));
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  // Scrolling to the first bar moves the view away from the end, so the ticks below must bring it
  // back.
  chart.SetLeftBar(0);
  // The data engine may catch up after the bars are fed, so the test waits until it holds all 800
  // bars before counting paints.
  QTRY_COMPARE(chart.DataEngine().DataLength(), 800);
  CountPaints();
  const int before = Paints();
  // Two hundred updates arrive in one burst.
  for (int i = 0; i < 200; ++i) chart.SetValue("close", 2000 + i * 0.01, false, true);
  // Any of these updates puts the latest bar back in view, as after ScrollToEnd.
  EXPECT_EQ(chart.LeftBar() + chart.BarsInView(), 800);
  // The burst is repainted once, not once per update.
  QTRY_COMPARE(Paints(), before + 1);
  // For three frame periods after that, nothing more is painted, so no repaint keeps rearming
  // itself.
  EXPECT_FALSE(WaitUntil([&] { return Paints() > before + 1; }, 3 * TGP::kFrameMs));
}

TEST_F(ChartControl, PriceBarsStandWhereTheirPricesAre) {
  const std::vector<THistoryBar> bars = HistoryWalk(120, kStart);
  FeedBars(chart, bars);
  chart.Render();
  const TPaneLayout price = chart.PaneLayouts().at(0);
  // The scale holds every visible bar.
  for (int i = price.FirstBar; i < price.EndBar; ++i) {
    // The bound checks that no outsized value has widened the scale.
    EXPECT_LE(price.Values.Maximum(), 1e9);
    EXPECT_TRUE(price.Values.InRange(bars[static_cast<size_t>(i)].High)) << i;
    EXPECT_TRUE(price.Values.InRange(bars[static_cast<size_t>(i)].Low)) << i;
  }
  // The wick of each bar is drawn in its colour at its centre.
  const QImage image = chart.Image();
  int checked = 0;
  // Every seventh visible bar is sampled. At the bar's centre column the pixels at its high and
  // low rows carry its colour, and three rows above the high is the black background.
  for (int i = price.FirstBar; i < price.EndBar; i += 7) {
    const THistoryBar& b = bars[static_cast<size_t>(i)];
    const int x = price.CentreOf(i);
    const int yTop = price.Values.YOf(b.High), yBottom = price.Values.YOf(b.Low);
    // A bar counts as up only when it closes above its open; a bar that closes at its open takes
    // the down colour.
    const QColor expected = ColorOfBgr(b.Close > b.Open ? ChartColor::UpBar : ChartColor::DownBar);
    EXPECT_EQ(image.pixelColor(x, yTop), expected) << "bar " << i;
    EXPECT_EQ(image.pixelColor(x, yBottom), expected) << "bar " << i;
    EXPECT_EQ(image.pixelColor(x, yTop - 3), QColor(Qt::black)) << "bar " << i;
    ++checked;
  }
  EXPECT_GT(checked, 5);

  // Shaded bodies fill the hollow up candles with their gradient.
  chart.SetShowBar3d(true);
  chart.Render();
  int shaded = 0;
  for (int i = price.FirstBar; i < price.EndBar; ++i) {
    const THistoryBar& b = bars[static_cast<size_t>(i)];
    const int yOpen = price.Values.YOf(b.Open), yClose = price.Values.YOf(b.Close);
    // Y grows downwards, so for an up bar yOpen is larger than yClose. Down bars, and bodies less
    // than 4 pixels tall that leave no inside to sample, are skipped.
    if (b.Close <= b.Open || yOpen - yClose < 4) continue;
    // The pixel is taken one column left of the centre, halfway between the open and close rows.
    const QColor inside = chart.Image().pixelColor(price.CentreOf(i) - 1, (yOpen + yClose) / 2);
    EXPECT_NE(inside, QColor(Qt::black)) << "bar " << i;
    EXPECT_GT(inside.red(), inside.green()) << "bar " << i;
    ++shaded;
  }
  EXPECT_GT(shaded, 3);
}

TEST_F(ChartControl, BoardAreasRaiseTradeAndTheCursorReportsItsBar) {
  FeedBars(chart, HistoryWalk(100, kStart));
  // The board draws buy and sell areas. SetLastTick supplies the prices that go with them.
  chart.SetShowBoard(true);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  TTickRecord tick;
  tick.Symbol = "XAUUSD";
  tick.Bid = 2001.25;
  tick.Ask = 2001.75;
  chart.SetLastTick(tick);
  std::vector<bool> trades;
  chart.OnTradeEvent = [&](TGP&, bool buy) { trades.push_back(buy); };
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.BoardBuyArea().center());
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.BoardSellArea().center());
  // Each click raises OnTradeEvent once, true for the buy area and false for the sell area, in the
  // order clicked.
  EXPECT_EQ(trades, std::vector<bool>({true, false}));

  double reportedClose = 0;
  // The close is the third value this event reports.
  chart.OnShowKLineEvent = [&](TGP&, double, double close, double, double, double) {
    reportedClose = close;
  };
  chart.Render();
  const TPaneLayout price = chart.PaneLayouts().at(0);
  const int bar = price.EndBar - 3;
  // Only moving the mouse, with no click, over a bar's centre in the middle of the plot is enough
  // to move the cursor there and report that bar's values.
  QTest::mouseMove(&chart, QPoint(price.CentreOf(bar), price.Plot.center().y()));
  QTRY_COMPARE(chart.CursorBar(), bar);
  QTRY_COMPARE(reportedClose,
               chart.DataEngine().FindSeries("close")->Values[static_cast<size_t>(bar)]);
}

TEST_F(ChartControl, DraggingASeparatorResizesTwoPanes) {
  chart.SetPaneList({"MACD", "KDJ"});
  FeedBars(chart, HistoryWalk(200, kStart));
  chart.ApplyIndicators();
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  chart.Render();
  const auto before = chart.PaneLayouts();
  ASSERT_EQ(before.size(), 3u);
  // A press on the top edge of pane 1, between the price pane and MACD, starts a resize.
  const QPoint separator(300, before[1].Area.top());
  QTest::mousePress(&chart, Qt::LeftButton, {}, separator);
  // The press switches the control into its pane-resizing mode.
  EXPECT_EQ(chart.WeiStyle(), TWeiStyle::wsKSize);
  QTest::mouseMove(&chart, separator + QPoint(0, 40));
  // The mouse is moved far below, so the separator goes only as far as the lower pane allows, as
  // MoveSeparator does.
  QTest::mouseMove(&chart, separator + QPoint(0, 1000));  // as far as 20 pixels are left
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, separator + QPoint(0, 1000));
  chart.Render();
  const auto& after = chart.PaneLayouts();
  // MACD shrinks to the minimum height, the price pane gains exactly what MACD lost, and KDJ below
  // keeps its height.
  EXPECT_EQ(after[1].Area.height(), kMinPaneHeight);
  EXPECT_EQ(after[0].Area.height(),
            before[0].Area.height() + before[1].Area.height() - kMinPaneHeight);
  EXPECT_EQ(after[2].Area.height(), before[2].Area.height());
}

// ---- Tabs ------------------------------------------------------------------

class ChartTabs : public testing::Test {
 protected:
  // With no tick store, a history endpoint that refuses connections and the dist directory, the
  // manager starts with one blank tab that OpenChart can fill.
  ChartTabs() : tabs(Endpoint(), nullptr, CORVANTA_DIST_DIR) { tabs.NewBlankTab(); }
  // Nobody listens there: requests fail at once and the charts stay empty.
  static THistoryEndpoint Endpoint() {
    THistoryEndpoint e;
    e.Host = "127.0.0.1";
    e.Port = 1;
    return e;
  }
  // A tab whose right-side button is missing, or hidden, counts as having no close button.
  bool CloseVisible(int index) {
    QWidget* button = tabs.tabBar()->tabButton(index, QTabBar::RightSide);
    return button && !button->isHidden();
  }
  TQvChartXMng tabs;
};

TEST_F(ChartTabs, OpeningFindsFillsAndLimits) {
  ASSERT_EQ(tabs.count(), 1);
  // The first chart fills the blank tab; its close button stays hidden.
  TfrmStockChart* gold = tabs.OpenChart("伦敦金", "XAUUSD", 30, 2, "XAUUSD");
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_EQ(tabs.tabText(0), "伦敦金,M30");
  EXPECT_FALSE(CloseVisible(0));
  EXPECT_EQ(gold->Chart().PaneList(), std::vector<std::string>({"MA", "MACD", "KDJ"}));

  // The same symbol and period again activates that tab.
  tabs.OpenChart("伦敦银", "XAGUSD", 30, 3, "XAGUSD");
  EXPECT_EQ(tabs.count(), 2);
  EXPECT_EQ(tabs.OpenChart("伦敦金", "xauusd", 30, 2, "XAUUSD"), gold);
  EXPECT_EQ(tabs.count(), 2);
  EXPECT_EQ(tabs.currentIndex(), 0);
  // Close buttons show only while more than one tab is open.
  EXPECT_TRUE(CloseVisible(0));
  EXPECT_TRUE(CloseVisible(1));

  // Another period is another tab; five at most.
  TfrmStockChart* hourly = tabs.OpenChart("伦敦金", "XAUUSD", 60, 2, "XAUUSD");
  ASSERT_NE(hourly, gold);
  EXPECT_EQ(tabs.tabText(2), "伦敦金,H1");
  tabs.OpenChart("欧元/美元", "EURUSD", 30, 4, "EURUSD");
  tabs.OpenChart("英镑/美元", "GBPUSD", 30, 4, "GBPUSD");
  ASSERT_EQ(tabs.count(), 5);
  // A sixth chart is refused with nullptr, and so is a new blank tab.
  EXPECT_EQ(tabs.OpenChart("伦敦铂金", "XPTUSD", 30, 2, "XPTUSD"), nullptr);
  EXPECT_EQ(tabs.count(), 5);
  EXPECT_EQ(tabs.NewBlankTab(), nullptr);

  // The active chart changes its period and caption.
  tabs.setCurrentIndex(1);
  // ChangePeriod acts on the current tab, here silver, and its caption follows the new period.
  tabs.ChangePeriod(240);
  EXPECT_EQ(tabs.ActiveChart()->Period(), 240);
  EXPECT_EQ(tabs.tabText(1), "伦敦银,H4");
}

TEST_F(ChartTabs, ClosingFreesTheChartAndReportsTheActiveOne) {
  tabs.OpenChart("伦敦金", "XAUUSD", 30, 2, "XAUUSD");
  QPointer<TfrmStockChart> silver = tabs.OpenChart("伦敦银", "XAGUSD", 15, 3, "XAGUSD");
  std::string activeName;
  int activePeriod = 0;
  tabs.OnChartActiveEvent = [&](const std::string& name, int period) {
    activeName = name;
    activePeriod = period;
  };
  ASSERT_EQ(tabs.currentIndex(), 1);
  // Closing the current silver tab through its button makes gold active again. OnChartActiveEvent
  // reports gold's name and period, and gold's close button is hidden now that it is alone.
  QTest::mouseClick(tabs.tabBar()->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_FALSE(CloseVisible(0));
  EXPECT_EQ(activeName, "伦敦金");
  EXPECT_EQ(activePeriod, 30);
  // The closed frame is deleted later, not inside the click, so the test polls until the QPointer
  // clears.
  QTRY_VERIFY(silver.isNull());
  // The last tab cannot be closed.
  tabs.CloseTab(0);
  EXPECT_EQ(tabs.count(), 1);
}

TEST_F(ChartTabs, TicksReachEveryChartOfTheSymbol) {
  TfrmStockChart* m30 = tabs.OpenChart("伦敦金", "XAUUSD", 30, 2, "XAUUSD");
  TfrmStockChart* h1 = tabs.OpenChart("伦敦金", "XAUUSD", 60, 2, "XAUUSD");
  TfrmStockChart* silver = tabs.OpenChart("伦敦银", "XAGUSD", 30, 3, "XAGUSD");
  const int64_t now = UnixNow();
  // Flooring now to the hour and going back 100 hours makes 200 half-hour bars, or 100 hourly
  // bars, end just before that hour. For example, at 10:20 the last M30 bar starts at 09:30, so
  // the tick at now falls after the history.
  const int64_t start = now - now % 3600 - 100 * 3600;
  ASSERT_TRUE(m30->Data().ApplyReply(HistoryReply("XAUUSD", 30, HistoryWalk(200, start, 30)), now));
  ASSERT_TRUE(h1->Data().ApplyReply(HistoryReply("XAUUSD", 60, HistoryWalk(100, start, 60)), now));
  ASSERT_TRUE(
      silver->Data().ApplyReply(HistoryReply("XAGUSD", 30, HistoryWalk(200, start, 30, 23)), now));
  EXPECT_TRUE(m30->Loaded());
  EXPECT_EQ(m30->Chart().DataLength(), 200);

  TTickRecord tick;
  tick.Symbol = "XAUUSD";
  tick.Time = static_cast<int32_t>(now);
  tick.Bid = 2100.5;
  tick.Ask = 2101;
  // The manager passes a tick to every chart whose symbol matches it, both gold periods here, and
  // to no other.
  tabs.Tick(tick);
  EXPECT_EQ(m30->LastBar()->Close, 2100.5);
  EXPECT_EQ(h1->LastBar()->Close, 2100.5);
  EXPECT_NE(silver->LastBar()->Close, 2100.5);
  // The chart's close series follows the bar.
  EXPECT_EQ(m30->Chart().DataEngine().FindSeries("close")->Values.back(), 2100.5);
  // The chart's data length stays equal to the frame's bar count after the tick.
  EXPECT_EQ(m30->Chart().DataLength(), m30->Count());
}
}  // namespace
