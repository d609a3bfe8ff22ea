#pragma once
// The chart frame: one symbol at one period. It asks the history endpoint
// for the bars, keeps them current with the live ticks and feeds them to its
// chart control.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/UChartDataContainer.h"

class TGP;
class TTickContainer;

// Feeds the bars to a chart control as its date, time, open, high, low and
// close series, the last of which runs the panes.
void FeedChart(TGP& chart, const std::vector<TChartData>& bars);

class TfrmStockChart : public QWidget {
 public:
  explicit TfrmStockChart(const THistoryEndpoint& endpoint, QWidget* parent = nullptr);
  ~TfrmStockChart() override;

  TGP& Chart() { return *chart_; }
  TChartDataContainer& Data() { return *data_; }

  // Keeps the settings and asks for the history; the chart shows what it
  // showed until the reply arrives. False when the endpoint could not be
  // reached (nothing was sent).
  bool Open(const std::string& displayName, const std::string& symbol, int period, int digits,
            const std::string& dSymbol);
  // Opens again at another period.
  bool ChangePeriod(int minutes);
  // A tick of the price store; ticks of other symbols are ignored.
  void ApplyTick(const TTickRecord& tick);
  // Asks the owner for an order when the chart is loaded.
  void Trade(bool buy);

  int Count() const { return data_->Count(); }
  const TChartData* Bar(int index) const { return data_->Bar(index); }
  const TChartData* LastBar() const { return data_->Last(); }

  const std::string& DisplayName() const { return displayName_; }
  const std::string& Symbol() const { return symbol_; }
  const std::string& DSymbol() const { return dSymbol_; }
  int Period() const { return period_; }
  int Digits() const { return digits_; }
  bool Loaded() const { return loaded_; }

  // The price store consulted for the symbol's last tick (not owned).
  TTickContainer* Ticks = nullptr;
  std::function<void(TfrmStockChart& frame, const std::string& symbol, bool buy)> OnTrade;
  // The figures of the bar under the cursor.
  std::function<void(TfrmStockChart& frame, TGP& chart, double dateTime, double close, double low,
                     double high, double open)>
      OnBarInfo;

  // True while a request waits for its connection (the event loop runs meanwhile).
  bool Busy() const { return busy_; }
  // Deletes the frame now, or once the waiting request has returned.
  void DeleteWhenIdle();

 private:
  void HistoryLoaded();
  void FeedBars();
  void BarChanged(const TTickRecord& tick, bool newBar, const TChartData& bar);

  std::unique_ptr<TChartDataContainer> data_;
  TGP* chart_;
  std::string displayName_, symbol_, dSymbol_;
  int period_ = 30;
  int digits_ = 2;
  bool loaded_ = false;
  bool busy_ = false;
  bool deleteWhenIdle_ = false;
  std::string fedSymbol_;  // what the chart was last fed: a refill keeps its drawings
  int fedPeriod_ = 0;
};
