#pragma once
// A chart's bars together with the chart's own connection to the history
// endpoint: compressed messages, reconnecting by itself while it lives.
#include <memory>
#include <string>

#include "chart/UChartBars.h"
#include "net/UIPServer.h"

// Where a chart asks for its history.
struct THistoryEndpoint {
  std::string Host;
  int Port = 0;
  TFirewall Proxy;
};

class TChartDataContainer : public TChartBarList {
 public:
  static constexpr int kConnectAttempts = 4;

  explicit TChartDataContainer(const THistoryEndpoint& endpoint);
  ~TChartDataContainer();
  TChartDataContainer(const TChartDataContainer&) = delete;
  TChartDataContainer& operator=(const TChartDataContainer&) = delete;

  // Sends the current request, connecting first (up to 4 attempts); false,
  // with nothing sent, when no connection stands.
  bool SendRequest();
  // After a dropped connection comes back, the current request is sent again
  // so the chart fills the gap.
  TIPClientBase& Client() { return *client_; }

 private:
  THistoryEndpoint endpoint_;
  std::unique_ptr<TIPClientBase> client_;
  bool connecting_ = false;
  bool requested_ = false;
};
