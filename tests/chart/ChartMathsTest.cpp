// The chart's plain maths: bar periods and ticks into bars, history replies,
// the horizontal view, pane heights and bodies, scales and labels.
#include <gtest/gtest.h>

#include <cmath>

#include "Public/UDateTime.h"
#include "chart/UChartBars.h"
#include "chart/UChartLayout.h"
#include "chart/UChartPeriods.h"
#include "chart/UChartScale.h"

namespace {
// Turns calendar fields into Unix seconds so that the cases below read as dates.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeToUnix(EncodeDateTime(y, mo, d, h, mi, s));
}

// DSymbol is the name a reply must carry to be accepted, and Period must match too. Digits is
// fixed at 2.
THistoryRequest Request(const std::string& dsymbol, int period) {
  THistoryRequest r;
  r.DSymbol = dsymbol;
  r.Period = period;
  r.Digits = 2;
  return r;
}

THistoryBar Bar(int64_t time, double close) {
  // The fields around the close are open = close - 1, low = close - 2 and high = close + 1. For
  // example, Bar(t, 100) has open 99, low 98 and high 101, the values the live-tick test checks.
  return THistoryBar{static_cast<uint32_t>(time), close - 1, close - 2, close + 1, close, 0};
}

TTickRecord Tick(const std::string& symbol, int64_t time, double bid) {
  TTickRecord t;
  t.Symbol = symbol;
  t.Time = static_cast<int32_t>(time);
  t.Bid = bid;
  // The ask is always half a unit above the bid.
  t.Ask = bid + 0.5;
  return t;
}

// A bar list of `period` holding one history bar at `barTime`.
TChartBarList ListWithBar(int period, int64_t barTime) {
  TChartBarList list;
  // Ticks are matched against Symbol, while replies are matched against the request's DSymbol
  // "GOLD".
  list.Symbol = "XAUUSD";
  list.SetRequest(Request("GOLD", period));
  // Passing the bar's own time as now keeps it within the five-year window that ApplyReply keeps.
  EXPECT_TRUE(
      list.ApplyReply(EncodeHistoryReply(Request("GOLD", period), {Bar(barTime, 100)}), barTime));
  return list;
}

TEST(ChartPeriods, TicksFallIntoTheBarOfTheirPeriod) {
  struct Case {
    int Period;
    int64_t BarTime, TickTime;
    bool NewBar;
    int64_t Start;  // of the bar the tick ends in
  };
  // Each row gives a period in minutes, the start of the existing bar, the tick time, whether a
  // new bar should open, and the start of the last bar afterwards. A new bar starts on a period
  // boundary, not at the tick time: a 15-minute tick at 10:17 opens a bar at 10:15.
  const Case cases[] = {
      {30, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 29, 59), false, At(2024, 3, 6, 10, 0)},
      {30, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 30, 0), true, At(2024, 3, 6, 10, 30)},
      {240, At(2024, 3, 6, 8, 0), At(2024, 3, 6, 13, 15), true, At(2024, 3, 6, 12, 0)},
      {240, At(2024, 3, 6, 12, 0), At(2024, 3, 6, 15, 59), false, At(2024, 3, 6, 12, 0)},
      {240, At(2024, 3, 6, 12, 0), At(2024, 3, 6, 16, 0), true, At(2024, 3, 6, 16, 0)},
      // Saturday the 9th and Sunday the 10th are in different weeks.
      {10080, At(2024, 3, 3), At(2024, 3, 9, 23, 0), false, At(2024, 3, 3)},
      {10080, At(2024, 3, 3), At(2024, 3, 10, 0, 0, 1), true, At(2024, 3, 10)},
      // Ten minutes and two hours bucket from midnight like every intraday period.
      {10, At(2024, 3, 6, 10, 10), At(2024, 3, 6, 10, 19, 59), false, At(2024, 3, 6, 10, 10)},
      {10, At(2024, 3, 6, 10, 10), At(2024, 3, 6, 10, 20, 5), true, At(2024, 3, 6, 10, 20)},
      {120, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 11, 59), false, At(2024, 3, 6, 10, 0)},
      {120, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 12, 1), true, At(2024, 3, 6, 12, 0)},
      {1, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 1, 0), true, At(2024, 3, 6, 10, 1)},
      {5, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 4, 59), false, At(2024, 3, 6, 10, 0)},
      {15, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 17), true, At(2024, 3, 6, 10, 15)},
      {60, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 10, 59, 59), false, At(2024, 3, 6, 10, 0)},
      {1440, At(2024, 3, 6), At(2024, 3, 6, 23, 59, 59), false, At(2024, 3, 6)},
      {1440, At(2024, 3, 6), At(2024, 3, 7, 0, 0, 1), true, At(2024, 3, 7)},
      {43200, At(2024, 2, 1), At(2024, 2, 29, 23), false, At(2024, 2, 1)},
      {43200, At(2024, 2, 1), At(2024, 3, 1, 0, 0, 1), true, At(2024, 3, 1)},
      // A clock that stepped back never opens a bar before the last one.
      {30, At(2024, 3, 6, 10, 0), At(2024, 3, 6, 9, 45), false, At(2024, 3, 6, 10, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.Period << " tick " << c.TickTime);
    TChartBarList list = ListWithBar(c.Period, c.BarTime);
    // The flag starts as the opposite of the expected value, so a callback that never fires fails
    // the check.
    bool reportedNew = !c.NewBar;
    list.OnBarChanged = [&](const TTickRecord&, bool newBar, const TChartData&) {
      reportedNew = newBar;
    };
    // The tick's symbol is in lower case and is still accepted.
    ASSERT_TRUE(list.ApplyTick(Tick("xauusd", c.TickTime, 104)));
    EXPECT_EQ(reportedNew, c.NewBar);
    EXPECT_EQ(list.Count(), c.NewBar ? 2 : 1);
    EXPECT_EQ(list.Last()->Time, c.Start);
  }
}

TEST(ChartPeriods, LabelsStylesAndNames) {
  EXPECT_EQ(PeriodLabel(30), "M30");
  EXPECT_EQ(PeriodLabel(120), "H2");
  EXPECT_EQ(PeriodLabel(43200), "MN");
  EXPECT_EQ(PeriodLabel(7), "");
  // The two-hour period shares the 30-minute drawing style, and period 0 is the tick-by-tick
  // style.
  EXPECT_EQ(PeriodStyle(120), TZhouQi::wsMin30);
  EXPECT_EQ(PeriodStyle(0), TZhouQi::wsFenBi);
  EXPECT_EQ(PeriodStyle(10080), TZhouQi::wsWeek);
  EXPECT_EQ(PeriodName(PeriodStyle(240)), "4小时");
  EXPECT_EQ(PeriodName(TZhouQi::wsDay), "日线");
  // Seven is not one of the eleven periods, so it has no label.
  EXPECT_EQ(ChartPeriods().size(), 11u);
}

TEST(ChartBars, LiveTicksKeepTheLastBarCurrent) {
  TChartBarList list = ListWithBar(30, At(2024, 3, 6, 10, 0));
  // Other symbols, and the first 8 characters decide.
  EXPECT_FALSE(list.ApplyTick(Tick("XAGUSD", At(2024, 3, 6, 10, 5), 50)));
  // The symbol padded with NUL bytes to 8 characters still matches XAUUSD.
  EXPECT_TRUE(list.ApplyTick(Tick(std::string("XAUUSD\0\0", 8), At(2024, 3, 6, 10, 5), 103)));
  const TChartData& bar = *list.Last();
  EXPECT_EQ(bar.Bid, 103);
  EXPECT_EQ(bar.Ask, 103.5);
  // The tick lifts the high from 101 to 103 and takes the close and bid, while the open of 99 and
  // the low of 98 stay.
  EXPECT_EQ(bar.High, 103);  // the history bar's high was 101
  EXPECT_EQ(bar.Low, 98);
  EXPECT_EQ(bar.Close, 103);
  EXPECT_EQ(bar.Open, 99);
  // A lower tick moves only the low.
  list.ApplyTick(Tick("XAUUSD", At(2024, 3, 6, 10, 6), 90));
  EXPECT_EQ(list.Last()->Low, 90);
  EXPECT_EQ(list.Last()->High, 103);

  // 10:31 is past the 10:30 boundary, so a new bar opens with open, high, low and close all equal
  // to the bid.
  list.ApplyTick(Tick("XAUUSD", At(2024, 3, 6, 10, 31), 91));
  ASSERT_EQ(list.Count(), 2);
  const TChartData& fresh = *list.Last();
  EXPECT_EQ(fresh.Open, 91);
  EXPECT_EQ(fresh.High, 91);
  EXPECT_EQ(fresh.Low, 91);
  EXPECT_EQ(fresh.Close, 91);
  EXPECT_EQ(fresh.Extra, 0u);

  TChartBarList empty;
  empty.Symbol = "XAUUSD";
  empty.SetRequest(Request("GOLD", 30));
  // A list with no bars has no last bar for a tick to update, and the tick does not create one.
  EXPECT_FALSE(empty.ApplyTick(Tick("XAUUSD", At(2024, 3, 6, 10, 31), 91)));
  EXPECT_EQ(empty.Count(), 0);
}

TEST(ChartBars, RepliesAreFilteredSortedAndBounded) {
  const int64_t now = At(2024, 3, 6, 12, 0);
  TChartBarList list;
  list.SetRequest(Request("GOLD", 30));
  int loaded = 0;
  list.OnHistoryLoaded = [&](TChartBarList&) { ++loaded; };

  // Too short, another symbol, another period: nothing changes.
  std::string reply = EncodeHistoryReply(Request("GOLD", 30), {Bar(now - 1800, 100)});
  // A reply cut to 147 bytes is rejected, as are replies for another symbol or period.
  // OnHistoryLoaded fires only on success.
  EXPECT_FALSE(list.ApplyReply(reply.substr(0, 147), now));
  EXPECT_FALSE(list.ApplyReply(EncodeHistoryReply(Request("SILVER", 30), {Bar(now, 1)}), now));
  EXPECT_FALSE(list.ApplyReply(EncodeHistoryReply(Request("GOLD", 60), {Bar(now, 1)}), now));
  EXPECT_EQ(loaded, 0);

  // The symbol compares without regard to case; bars with a zero price and
  // bars older than five years are dropped; the rest sorted; 3 trailing
  // bytes ignored.
  THistoryBar zeroClose = Bar(now - 3600, 100);
  zeroClose.Close = 0;
  THistoryBar zeroLow = Bar(now - 5400, 100);
  zeroLow.Low = 0;
  // The lower-case "gold" matches. Both zero-price bars are dropped. The 2019 11:00 bar is more
  // than five years before now and goes; the 12:30 bar is within and stays. That leaves closes 51,
  // 101 and 102, sorted by time.
  reply = EncodeHistoryReply(Request("gold", 30),
                             {Bar(now - 1800, 102), zeroClose, Bar(now - 7200, 101), zeroLow,
                              Bar(At(2019, 3, 6, 11, 0), 50), Bar(At(2019, 3, 6, 12, 30), 51)}) +
          "xyz";
  ASSERT_TRUE(list.ApplyReply(reply, now));
  EXPECT_EQ(loaded, 1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Bar(0)->Close, 51);
  EXPECT_EQ(list.Bar(1)->Close, 101);
  EXPECT_EQ(list.Bar(2)->Close, 102);
  // History bars carry no bid.
  EXPECT_EQ(list.Bar(2)->Bid, 0);
  EXPECT_EQ(list.Bar(3), nullptr);
  EXPECT_EQ(list.Bar(-1), nullptr);

  // More than 1501 bars keep the most recent 1501.
  std::vector<THistoryBar> many;
  // Of 1600 bars half an hour apart, the oldest 99 are cut, so the first kept close is 100 + 1600
  // - 1501 = 199 and the last is 1699.
  for (int i = 0; i < 1600; ++i) many.push_back(Bar(now - (1600 - i) * 1800, 100 + i));
  ASSERT_TRUE(list.ApplyReply(EncodeHistoryReply(Request("GOLD", 30), many), now));
  ASSERT_EQ(list.Count(), kMaxChartBars);
  EXPECT_EQ(list.Bar(0)->Close, 100 + 1600 - kMaxChartBars);
  EXPECT_EQ(list.Last()->Close, 100 + 1599);
}

TEST(BarView, BarsInViewLeftBarAndZoomLimits) {
  TBarView view;
  view.SetPlotWidth(600);
  // The plot is 600 wide with the default step of 6 pixels per bar; the right gap is not counted.
  EXPECT_EQ(view.BarsInView(), (600 - kRightGap) / 6);
  view.SetDataLength(1000);
  view.ScrollToEnd();
  // ScrollToEnd makes the last bar the last one in view: 91 bars fit, so left is 909.
  EXPECT_EQ(view.LeftBar(), 1000 - 91);
  // SetLeftBar clamps into the range from 0 to data length minus bars in view.
  view.SetLeftBar(5000);
  EXPECT_EQ(view.LeftBar(), 1000 - 91);
  view.SetLeftBar(-3);
  EXPECT_EQ(view.LeftBar(), 0);
  // Fewer bars than fit: the view starts at 0.
  view.SetDataLength(20);
  view.ScrollToEnd();
  EXPECT_EQ(view.LeftBar(), 0);

  // Zoom in doubles while Scale x 6 stays below the plot width.
  view.SetDataLength(1000);
  view.ScrollToEnd();
  std::vector<int> scales;
  while (view.ZoomIn() && scales.size() < 10) scales.push_back(view.Scale());
  // 192 would leave fewer than 4 bars in view, so the step stays at 96.
  EXPECT_EQ(scales, std::vector<int>({12, 24, 48, 96}));
  EXPECT_EQ(view.LeftBar() + view.BarsInView(), 1000);
  // ZoomOut keeps halving until it reports false at a step of 1.
  while (view.ZoomOut()) {
  }
  EXPECT_EQ(view.Scale(), 1);
  EXPECT_FALSE(view.ZoomOut());
  EXPECT_EQ(view.Scale(), 1);
  EXPECT_EQ(view.LeftBar() + view.BarsInView(), 1000);

  // Narrowing the plot halves the step until four bars fit.
  view.SetScale(64);
  view.SetPlotWidth(200);
  EXPECT_EQ(view.Scale(), 32);
  EXPECT_GE(view.BarsInView(), 4);
  // A plot that had no room at all keeps the chosen step for later.
  view.SetPlotWidth(-40);
  EXPECT_EQ(view.Scale(), 1);
  view.SetPlotWidth(600);
  EXPECT_EQ(view.Scale(), 64);
  view.SetPlotWidth(200);
  // The step is 32 again, as at this width before, so x = 65 is 65 / 32 = 2 bars to the right of
  // the left bar.
  EXPECT_EQ(view.BarAt(65), view.LeftBar() + 2);
}

TEST(ChartLayout, PaneHeightsBodiesAndMargins) {
  // Heights are split into n + 1 shares: the price pane gets two and each other pane one, and the
  // last pane takes the remainder. For 1003 pixels in 4 panes, a share is 200 with 3 left over, so
  // the last pane is 203.
  EXPECT_EQ(PaneHeights(600, 1), std::vector<int>({600}));
  EXPECT_EQ(PaneHeights(1000, 4), std::vector<int>({400, 200, 200, 200}));
  EXPECT_EQ(PaneHeights(1003, 4), std::vector<int>({400, 200, 200, 203}));
  EXPECT_EQ(PaneHeights(1100, 10).size(), 10u);
  EXPECT_EQ(PaneHeights(1100, 10)[0], 200);
  EXPECT_EQ(PaneHeights(1100, 10)[9], 100);

  // Separators move while both panes keep 20 pixels.
  std::vector<int> h = {400, 200, 200};
  // MoveSeparator(h, i, d) moves the edge above pane i: pane i - 1 grows by d and pane i shrinks
  // by d. It returns the part of d actually applied, limited so that both panes keep at least 20
  // pixels. Indices 0 and 3 have no separator, so they apply 0.
  EXPECT_EQ(MoveSeparator(h, 1, 50), 50);
  EXPECT_EQ(h, std::vector<int>({450, 150, 200}));
  // Pane 1 can lose only 150 - 20 = 130 pixels, so -500 becomes -130 and pane 2 grows to 330.
  EXPECT_EQ(MoveSeparator(h, 2, -500), -130);
  EXPECT_EQ(h, std::vector<int>({450, 20, 330}));
  EXPECT_EQ(MoveSeparator(h, 2, 400), 310);
  EXPECT_EQ(h, std::vector<int>({450, 330, 20}));
  EXPECT_EQ(MoveSeparator(h, 0, 10), 0);
  EXPECT_EQ(MoveSeparator(h, 3, 10), 0);

  // Each pair is a pixels-per-bar step and the candle body width for it. The body narrows to leave
  // a gap, so a step of 12 gives a body of 10.
  const std::pair<int, int> bodies[] = {{1, 1}, {2, 2}, {3, 2}, {6, 5}, {8, 7}, {9, 7}, {12, 10}};
  for (auto [m, w] : bodies) EXPECT_EQ(BodyWidth(m), w) << m;

  // With 13 as the first argument, the top margin is 15 in this form and 7 in the next. The price
  // scale goes on the right here and on the left below.
  TPaneMargins m = PaneMargins(13, true, true, false, true);
  EXPECT_EQ(m.Top, 15);
  EXPECT_EQ(m.Bottom, kDateAxisHeight);
  EXPECT_EQ(m.Left, 0);
  EXPECT_EQ(m.Right, kPriceScaleWidth);
  m = PaneMargins(13, false, false, true, false);
  EXPECT_EQ(m.Top, 7);
  EXPECT_EQ(m.Bottom, 7);
  EXPECT_EQ(m.Left, kPriceScaleWidth);
}

TEST(ChartScale, RangesOfFlatEmptyStickAndPriceSeries) {
  struct Case {
    const char* Name;
    std::vector<double> Values;
    bool Price, Stick;
    double PrevClose, Min, Max;
  };
  // The upper end is padded by half a percent: 50 becomes 50.25, 20 becomes 20.1 and 8 becomes
  // 8.04. Only price ranges are padded below, so 100 becomes 99.5. A stick series includes zero. A
  // range whose low end would be 0 is set to -0.001. The no-value marker is ignored, and the
  // previous close is counted for the price pane.
  const Case cases[] = {
      {"flat", {50, 50, 50}, false, false, kNoValue, 50, 50.25},
      {"flat zero", {0, 0}, false, false, kNoValue, -0.001, 0},
      {"no-value marker", {10, kNoValue, 20}, false, false, kNoValue, 10, 20.1},
      {"stick from zero", {5, 8}, false, true, kNoValue, -0.001, 8.04},
      {"negative stick", {-5, 8}, false, true, kNoValue, -5, 8.04},
      {"price pane", {100, 200}, true, false, kNoValue, 99.5, 201},
      {"previous close in range", {100, 200}, true, false, 300.0, 99.5, 301.5},
      {"nothing at all", {kNoValue}, false, false, kNoValue, -0.001, 0},
  };
  for (const Case& c : cases) {
    TScaleRange range(c.Price, c.PrevClose);
    range.Add(c.Values.data(), 0, static_cast<int>(c.Values.size()));
    if (c.Stick) range.MarkStick();
    double lo, hi;
    range.Finish(lo, hi);
    EXPECT_NEAR(lo, c.Min, 1e-9) << c.Name;
    EXPECT_NEAR(hi, c.Max, 1e-9) << c.Name;
  }

  // The scale maps 0 to y = 210 and 100 to y = 10 in a straight line, so 50 is at 110, and ValueAt
  // reverses the mapping.
  TValueScale scale(0, 100, 10, 210);
  EXPECT_EQ(scale.YOf(0), 210);
  EXPECT_EQ(scale.YOf(100), 10);
  EXPECT_EQ(scale.YOf(50), 110);
  EXPECT_NEAR(scale.ValueAt(110), 50, 1e-9);
}

TEST(ChartScale, LabelFormatsAndUnits) {
  // A value with nine integer digits is shown in units of 100: 123456789.5 / 100 rounds to
  // 1234568.
  TLabelFormat f = LabelFormatFor(123456789.5);
  EXPECT_EQ(f.Pattern(), "%7.0f");
  EXPECT_EQ(f.Unit, 100);
  EXPECT_EQ(f.UnitCaption(), "×100");
  EXPECT_EQ(f.Format(123456789.5), "1234568");
  EXPECT_EQ(f.Format(-50000000), "-500000");

  f = LabelFormatFor(1234.5);
  EXPECT_EQ(f.Pattern(), "%4.2f");
  EXPECT_EQ(f.UnitCaption(), "");
  EXPECT_EQ(f.Format(-12.5), "-12.50");

  // Six integer digits still fit without a unit.
  f = LabelFormatFor(123456.0);
  EXPECT_EQ(f.Pattern(), "%7.0f");
  EXPECT_EQ(f.Unit, 1);

  f = LabelFormatFor(123456789012.0);  // 12 digits
  EXPECT_EQ(f.Unit, 100000);
  EXPECT_EQ(f.UnitCaption(), "×10万");

  // The price pane asks for the product's decimals.
  EXPECT_EQ(LabelFormatFor(1.23456, 5).Pattern(), "%1.5f");

  // The number of label rows grows with the pane height; even a 30-pixel pane gets two.
  EXPECT_EQ(LabelRowCount(350, 13), 10);
  EXPECT_EQ(LabelRowCount(30, 13), 2);
  EXPECT_EQ(LabelRowCount(400, 13), 11);
}

TEST(ChartScale, DateAxisLabelsFollowThePeriodStyle) {
  // Day and week bars show the full date and month bars show year and month. Intraday bars show
  // day/month and a time, where the time number 1030 is 10:30 and 5 is 00:05.
  EXPECT_EQ(DateAxisLabel(TZhouQi::wsDay, 20240306, 0), "2024.03.06");
  EXPECT_EQ(DateAxisLabel(TZhouQi::wsWeek, 20240303, 0), "2024.03.03");
  EXPECT_EQ(DateAxisLabel(TZhouQi::wsMonth, 20240301, 0), "2024.03");
  EXPECT_EQ(DateAxisLabel(TZhouQi::wsMin30, 20240306, 1030), "6/3 10:30");
  EXPECT_EQ(DateAxisLabel(TZhouQi::wsH4, 20241116, 5), "16/11 00:05");
}

TEST(ChartLayout, HighAndLowMarksAreLocalExtremes) {
  std::vector<double> high(60), low(60);
  for (int i = 0; i < 60; ++i) {
    high[i] = 100 + 10 * std::sin(i / 6.0);
    low[i] = high[i] - 1;
  }
  auto marks = HighLowMarks(high.data(), low.data(), 0, 60);
  std::vector<int> highs, lows;
  // Each mark is sorted into highs or lows by its High flag.
  for (auto m : marks) (m.High ? highs : lows).push_back(m.Index);
  // sin(i/6) peaks near i = 9.4 and 47.1; troughs near 28.3 (and the ends).
  EXPECT_NE(std::find(highs.begin(), highs.end(), 9), highs.end());
  EXPECT_NE(std::find(highs.begin(), highs.end(), 47), highs.end());
  EXPECT_NE(std::find(lows.begin(), lows.end(), 28), lows.end());
  // No high mark may appear away from the two peaks or the last index, which is still rising.
  for (int i : highs) EXPECT_TRUE(i == 9 || i == 47 || i == 59) << i;
}
}  // namespace

namespace {
TEST(ChartBars, BarTimesAsTheSeriesHoldThem) {
  const int64_t times[] = {At(2024, 3, 6, 10, 30), At(2024, 2, 29, 23, 59, 59), At(2000, 1, 1),
                           At(1999, 12, 31, 0, 5), At(2038, 1, 19, 3, 14)};
  const std::pair<int, int> expected[] = {
      {20240306, 1030}, {20240229, 2359}, {20000101, 0}, {19991231, 5}, {20380119, 314}};
  for (size_t k = 0; k < std::size(times); ++k) {
    // The date is read as the number yyyymmdd and the time as hhmm, so 00:05 gives 5 and 03:14
    // gives 314.
    EXPECT_EQ(BarDateNumber(times[k]), expected[k].first);
    EXPECT_EQ(BarTimeNumber(times[k]), expected[k].second);
  }
}
}  // namespace
