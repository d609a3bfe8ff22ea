/*
 * Joins a TChartBarList to its own history client. Each message received is passed to ApplyReply,
 * which ignores replies that do not match the current request. SendRequest connects, and then
 * sends the request. After that, a reconnection made by the client alone sends the request again.
 */
#include "chart/UChartDataContainer.h"

#include "Public/UDateTime.h"

TChartDataContainer::TChartDataContainer(const THistoryEndpoint& endpoint)
    : endpoint_(endpoint), client_(std::make_unique<TIPClientBase>()) {
  client_->Compress = true;
  client_->AutoReconnect = true;
  // The time passed is the local clock at receipt, which sets the five-year cutoff.
  client_->OnRecvData = [this](TIPClientBase*, const std::string&, std::string_view data, int) {
    ApplyReply(data, UnixNow());
  };
  client_->OnConnected = [this](TIPClientBase*, const std::string&, int) {
    // A reconnection by the keep-alive: ask again for what the chart shows.
    if (!connecting_ && requested_) client_->SendBuffer(EncodeHistoryRequest(Request()));
  };
}

TChartDataContainer::~TChartDataContainer() {
  // The callbacks are cleared before the disconnect, so none of them can reach this object while
  // it is being destroyed.
  client_->OnConnected = nullptr;
  client_->OnRecvData = nullptr;
  client_->SetConnected(false);
}

bool TChartDataContainer::SendRequest() {
  connecting_ = true;
  // The loop stops at the first attempt that leaves the client connected; the endpoint is set
  // again before each attempt.
  for (int attempt = 0; attempt < kConnectAttempts && !client_->Connected(); ++attempt) {
    client_->RemoteHost = endpoint_.Host;
    client_->RemotePort = endpoint_.Port;
    client_->Firewall = endpoint_.Proxy;
    client_->SetConnected(true);
  }
  connecting_ = false;
  if (!client_->Connected()) return false;
  THistoryRequest request = Request();
  client_->SendBuffer(EncodeHistoryRequest(request));
  requested_ = true;
  return true;
}
