#include "ChartSupport.h"

#include <algorithm>

#include "chart/UChartBars.h"
#include "chart/UGP.h"
#include "chart/UStockChart.h"

std::vector<THistoryBar> WalkBars(int count, int64_t firstTime, int period, double start) {
  std::vector<THistoryBar> bars;
  uint32_t seed = 11;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 10000) / 10000.0;
  };
  double price = start;
  for (int i = 0; i < count; ++i) {
    const double open = price;
    price += (next() - 0.5) * start * 0.004;
    const double high = std::max(open, price) + next() * start * 0.001;
    const double low = std::min(open, price) - next() * start * 0.001;
    bars.push_back(THistoryBar{static_cast<uint32_t>(firstTime + int64_t{i} * period * 60), open,
                               low, high, price, 0});
  }
  return bars;
}

std::string WalkReply(const std::string& dSymbol, int period,
                      const std::vector<THistoryBar>& bars) {
  THistoryRequest header;
  header.DSymbol = dSymbol;
  header.Period = period;
  header.Digits = 2;
  return EncodeHistoryReply(header, bars);
}

void FeedBars(TGP& chart, const std::vector<THistoryBar>& bars) {
  std::vector<TChartData> data;
  for (const THistoryBar& b : bars)
    data.push_back(TChartData{0, 0, b.Time, b.Open, b.Low, b.High, b.Close, b.Extra});
  FeedChart(chart, data);
}
