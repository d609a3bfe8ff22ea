/*
 * The chart frame's work, driven by callbacks: Open stores the settings and sends a history
 * request through the data container. When the history arrives, the container calls HistoryLoaded,
 * which refills the chart control through FeedBars and FeedChart. After that, each tick reaches
 * BarChanged, which updates the last bar or appends a new one. FeedBars carries drawn objects
 * across a refill of the same symbol and period by re-anchoring them on bar times. busy_ and
 * deleteWhenIdle_ let the frame be deleted while Open is still inside SendRequest.
 */
#include "chart/UStockChart.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chart/UChartPeriods.h"
#include "chart/UGP.h"
#include "formula/UGS.h"
#include "net/UTickContainer.h"

// Splits the bars into six parallel arrays and hands each to the chart as a named series. Only
// close is passed true and it goes last, so the other five series must already be in place when it
// is added.
void FeedChart(TGP& chart, const std::vector<TChartData>& bars) {
  const size_t n = bars.size();
  std::vector<double> date(n), time(n), open(n), high(n), low(n), close(n);
  for (size_t i = 0; i < n; ++i) {
    // Date and time stay separate series here; BarKey joins them again when drawings are
    // re-anchored.
    date[i] = BarDateNumber(bars[i].Time);
    time[i] = BarTimeNumber(bars[i].Time);
    open[i] = bars[i].Open;
    high[i] = bars[i].High;
    low[i] = bars[i].Low;
    close[i] = bars[i].Close;
  }
  const int count = static_cast<int>(n);
  chart.AddSeriesValues("date", date.data(), count, false);
  chart.AddSeriesValues("time", time.data(), count, false);
  chart.AddSeriesValues("open", open.data(), count, false);
  chart.AddSeriesValues("high", high.data(), count, false);
  chart.AddSeriesValues("low", low.data(), count, false);
  chart.AddSeriesValues("close", close.data(), count, true);
}

TfrmStockChart::TfrmStockChart(const THistoryEndpoint& endpoint, QWidget* parent)
    : QWidget(parent),
      data_(std::make_unique<TChartDataContainer>(endpoint)),
      chart_(new TGP(this)) {
  setObjectName("frmStockChart");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_);
  // The callbacks capture this; data_ is owned by the frame, so they cannot be called after the
  // frame is gone.
  data_->OnHistoryLoaded = [this](TChartBarList&) { HistoryLoaded(); };
  data_->OnBarChanged = [this](const TTickRecord& tick, bool newBar, const TChartData& bar) {
    BarChanged(tick, newBar, bar);
  };
  chart_->OnTradeEvent = [this](TGP&, bool buy) { Trade(buy); };
  chart_->OnShowKLineEvent = [this](TGP& chart, double dt, double close, double low, double high,
                                    double open) {
    if (OnBarInfo) OnBarInfo(*this, chart, dt, close, low, high, open);
  };
  chart_->ONMouseWheelUp = [](TGP& chart) { chart.ZoomIn(); };
  chart_->ONMouseWheelDown = [](TGP& chart) { chart.ZoomOut(); };
}

TfrmStockChart::~TfrmStockChart() = default;

bool TfrmStockChart::Open(const std::string& displayName, const std::string& symbol, int period,
                          int digits, const std::string& dSymbol) {
  displayName_ = displayName;
  symbol_ = symbol;
  period_ = period;
  digits_ = digits;
  dSymbol_ = dSymbol;
  // Until HistoryLoaded sets this again, Trade ignores clicks on the chart.
  loaded_ = false;
  THistoryRequest request;
  request.DSymbol = dSymbol;
  request.Period = period;
  request.Digits = digits;
  data_->SetRequest(request);
  data_->Symbol = symbol;
  // Marks the frame busy around SendRequest, so a DeleteWhenIdle during the wait only sets the
  // flag. The deferred deleteLater then runs here, after the request returns.
  busy_ = true;
  const bool sent = data_->SendRequest();
  busy_ = false;
  if (deleteWhenIdle_) deleteLater();
  return sent;
}

bool TfrmStockChart::ChangePeriod(int minutes) {
  // The same period sends nothing and returns false, the same result as an unreachable endpoint.
  if (minutes == period_) return false;
  return Open(displayName_, symbol_, minutes, digits_, dSymbol_);
}

void TfrmStockChart::ApplyTick(const TTickRecord& tick) {
  data_->ApplyTick(tick);
}

void TfrmStockChart::Trade(bool buy) {
  if (loaded_ && OnTrade) OnTrade(*this, symbol_, buy);
}

void TfrmStockChart::DeleteWhenIdle() {
  // Deleting while busy would pull the frame out from under Open, which still runs inside
  // SendRequest.
  if (busy_)
    deleteWhenIdle_ = true;
  else
    deleteLater();
}

namespace {

// A bar's date and time as one sortable number.
double BarKey(double date, double time) {
  // Orders by date first only while time numbers stay below 10000. For example, date 5 and time
  // 930 give 50930.
  return date * 10000 + time;
}

std::vector<double> ChartBarKeys(TGP& chart) {
  std::vector<double> keys;
  const Tbian* date = chart.DataEngine().FindSeries("date");
  const Tbian* time = chart.DataEngine().FindSeries("time");
  // A missing series gives no keys, so FeedBars keeps no drawn object.
  if (!date || !time) return keys;
  // When the series lengths differ, only the bars present in both get a key.
  for (int i = 0; i < std::min(date->Count(), time->Count()); ++i)
    keys.push_back(
        BarKey(date->Values[static_cast<size_t>(i)], time->Values[static_cast<size_t>(i)]));
  return keys;
}

// An anchor by its bar's time; past the last bar, by the bars beyond it.
struct TTimedAnchor {
  // The key of the bar the anchor was clamped to.
  double Key;
  // How many bars the anchor lies past that bar; 0 for an anchor on an existing bar.
  int Beyond;
  double Price;
};

}  // namespace

void TfrmStockChart::FeedBars() {
  TGP& chart = *chart_;
  // Objects drawn on this symbol and period outlive a refill (after a
  // reconnection, or the trimming of a chart left open for weeks): each
  // anchor moves to the bar of its time; an object whose bars are gone goes.
  std::vector<std::pair<TDrawnObject, std::vector<TTimedAnchor>>> drawn;
  // Drawings are carried over only when the chart is refilled with the symbol and period it was
  // last fed.
  if (fedSymbol_ == symbol_ && fedPeriod_ == period_ && !chart.DrawnObjects().empty()) {
    const std::vector<double> keys = ChartBarKeys(chart);
    for (const TDrawnObject& object : chart.DrawnObjects()) {
      std::vector<TTimedAnchor> timed;
      for (const TToolAnchor& a : object.Anchors) {
        // A negative bar, or no keys, stops early; the shorter list then fails the size check
        // below and the object is dropped.
        if (keys.empty() || a.Bar < 0) break;
        // Anchors past the end clamp to the last bar. With 100 keys, an anchor at bar 103 is
        // stored as key 99 with Beyond 4.
        const int bar = std::min<int>(a.Bar, static_cast<int>(keys.size()) - 1);
        timed.push_back({keys[static_cast<size_t>(bar)], a.Bar - bar, a.Price});
      }
      if (timed.size() == object.Anchors.size()) drawn.emplace_back(object, std::move(timed));
    }
  }
  // Recorded before the reset, so the next refill of this symbol and period finds these values.
  fedSymbol_ = symbol_;
  fedPeriod_ = period_;
  chart.Reset();
  char format[16];
  // With digits_ 3 this builds "%7.3f".
  std::snprintf(format, sizeof format, "%%7.%df", digits_);
  chart.SetFormatStr(format);
  chart.SetZhouQi(PeriodStyle(period_));
  chart.SetDigits(digits_);
  FeedChart(chart, data_->Items());
  chart.SetStkName(displayName_);
  chart.SetStkLabel(symbol_);
  chart.SetFormatStr(format);
  if (drawn.empty()) return;
  const std::vector<double> keys = ChartBarKeys(chart);
  for (auto& [object, timed] : drawn) {
    bool kept = true;
    for (size_t k = 0; k < timed.size() && kept; ++k) {
      // The binary search relies on the keys rising, that is, on bars fed in time order. Only an
      // exact key match keeps the anchor: a key found at index 40 with Beyond 4 puts the anchor at
      // bar 44.
      const auto at = std::lower_bound(keys.begin(), keys.end(), timed[k].Key);
      kept = at != keys.end() && *at == timed[k].Key;
      if (kept)
        object.Anchors[k] = {static_cast<int>(at - keys.begin()) + timed[k].Beyond, timed[k].Price};
    }
    // An object comes back only when every one of its anchors found its bar; one trimmed bar drops
    // the whole object.
    if (kept) chart.AddDrawnObject(std::move(object));
  }
}

void TfrmStockChart::HistoryLoaded() {
  FeedBars();
  loaded_ = true;
  TTickRecord tick;
  // The stored last tick brings the fresh history up to the current price; a tick with zero Bid is
  // skipped.
  if (Ticks && Ticks->GetLastTick(symbol_, tick) && tick.Bid != 0) data_->ApplyTick(tick);
  chart_->ApplyIndicators();
}

void TfrmStockChart::BarChanged(const TTickRecord& tick, bool newBar, const TChartData& bar) {
  TGP& chart = *chart_;
  chart.SetLastTick(tick);
  // A new bar beyond twice kMaxChartBars trims the history and refeeds everything. Because symbol
  // and period are unchanged, FeedBars keeps the drawings whose bars survive.
  if (newBar && data_->Count() > 2 * kMaxChartBars) {
    // A chart left open for weeks: keep its most recent bars and feed again.
    data_->KeepRecent(kMaxChartBars);
    FeedBars();
    return;
  }
  // A new bar appends date, time and open. High, low and close append on a new bar and otherwise
  // overwrite the last value. Close goes last with true.
  if (newBar) {
    chart.SetValue("date", BarDateNumber(bar.Time), true, false);
    chart.SetValue("time", BarTimeNumber(bar.Time), true, false);
    chart.SetValue("open", bar.Open, true, false);
  }
  chart.SetValue("high", bar.High, newBar, false);
  chart.SetValue("low", bar.Low, newBar, false);
  chart.SetValue("close", bar.Close, newBar, true);
}
