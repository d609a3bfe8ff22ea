/*
 * Copies each history bar into a chart data record, zeroing the first two fields and placing low
 * before high. It then hands the whole list to FeedChart.
 */
#include "ChartSupport.h"

#include "chart/UChartBars.h"
#include "chart/UGP.h"
#include "chart/UStockChart.h"

void FeedBars(TGP& chart, const std::vector<THistoryBar>& bars) {
  std::vector<TChartData> data;
  for (const THistoryBar& b : bars)
    data.push_back(TChartData{0, 0, b.Time, b.Open, b.Low, b.High, b.Close, b.Extra});
  FeedChart(chart, data);
}
