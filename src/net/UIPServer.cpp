#include "net/UIPServer.h"

#include <QAbstractSocket>
#include <QEventLoop>

#include <chrono>
#include <exception>

#include "Public/ULog.h"
#include "protocol/UEnvelope.h"

namespace {
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

TIPClientBase::TIPClientBase(QObject* parent) : QObject(parent), transport_(this) {
  keepAlive_.setInterval(kKeepAliveMs);
  connect(&keepAlive_, &QTimer::timeout, this, &TIPClientBase::OnKeepAlive);
  watch_.setSingleShot(true);
  watch_.setTimerType(Qt::PreciseTimer);
  connect(&watch_, &QTimer::timeout, this, &TIPClientBase::OnWatch);
  transport_.OnConnected = [this] {
    if (connectWait_) connectWait_->quit();
  };
  transport_.OnDisconnected = [this] {
    watch_.stop();
    DoDisconnected();
    if (OnDisconnected) OnDisconnected(this, RemoteHost, RemotePort);
  };
  transport_.OnError = [this](int code, const std::string& description) {
    errorSeen_ = true;
    if (connectWait_) connectWait_->quit();
    // A peer closing the connection is reported by OnDisconnected.
    if (code != QAbstractSocket::RemoteHostClosedError)
      LogFmt("!!Error: %d %s", code, description.c_str());
  };
  transport_.OnDataIn = [this](std::string_view bytes) { OnTransportData(bytes); };
}

TIPClientBase::~TIPClientBase() {
  keepAlive_.stop();
  watch_.stop();
  transport_.OnDisconnected = nullptr;
  transport_.Disconnect();
}

void TIPClientBase::SetMaxInflatedSize(uint32_t bytes) {
  maxInflated_ = bytes;
  // A compressed body is never much longer than what it inflates to.
  splitter_ = TFrameSplitter(size_t{bytes} + (1u << 20));
}

void TIPClientBase::SetKeepAliveInterval(int milliseconds) {
  keepAlive_.setInterval(milliseconds);
}

void TIPClientBase::SetConnected(bool value) {
  if (value) {
    if (!Connected()) Connect();
    return;
  }
  // Also while a dropped link waits for its reconnection: an explicit
  // disconnect always ends the reconnecting.
  if (Connected()) transport_.Disconnect();
  keepAlive_.stop();
  wasConnected_ = false;
}

void TIPClientBase::Reconnect() {
  if (Connected()) transport_.Disconnect();
}

void TIPClientBase::Connect() {
  errorSeen_ = false;
  splitter_.Clear();
  pending_.clear();
  transport_.Disconnect();
  transport_.Connect(RemoteHost, RemotePort, Firewall);

  if (!Connected() && !errorSeen_) {
    QEventLoop wait;
    QTimer::singleShot(connectWaitMs_, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    QEventLoop* outer = connectWait_;
    connectWait_ = &wait;
    wait.exec();
    connectWait_ = outer;
    // A connect nested in another one's wait has settled the outer attempt too.
    if (outer && (Connected() || errorSeen_)) outer->quit();
  }
  if (!Connected()) {
    // Give the attempt up, so that it cannot complete later behind the
    // caller's back without OnConnected and the keep-alive.
    transport_.Disconnect();
    return;
  }
  wasConnected_ = true;
  StartWatch();
  DoConnected();
  if (OnConnected) OnConnected(this, RemoteHost, RemotePort);
  if (AutoReconnect) keepAlive_.start();
}

void TIPClientBase::OnKeepAlive() {
  keepAlive_.stop();
  if (AutoReconnect && wasConnected_) {
    if (!Connected())
      Connect();
    else
      transport_.Send("\rSendOK");  // a one-byte message; a failure does not matter
  }
  keepAlive_.start();
}

// ---- Liveness -------------------------------------------------------------

void TIPClientBase::SetStallTimeout(int milliseconds) {
  stallTimeoutMs_ = std::max(0, milliseconds);
  if (Connected()) StartWatch();
}

int64_t TIPClientBase::SilentMs() const {
  return MonotonicMs() - lastMessageAt_;
}

void TIPClientBase::StartWatch() {
  stalled_ = false;
  lastMessageAt_ = MonotonicMs();
  probeSentAt_ = 0;
  watch_.stop();
  if (stallTimeoutMs_ > 0) watch_.start(ProbeWhenIdle ? KeepAliveInterval() : stallTimeoutMs_);
}

// Runs when something may be due and re-arms itself for the next such
// moment, so a busy connection costs a time stamp per message and no timer.
void TIPClientBase::OnWatch() {
  if (!Connected() || stallTimeoutMs_ <= 0) return;
  const int64_t now = MonotonicMs();
  auto arm = [this](int64_t ms) { watch_.start(static_cast<int>(std::max<int64_t>(ms, 1))); };
  if (ProbeWhenIdle) {
    if (probeSentAt_ != 0 && messages_ == probedAt_) {
      const int64_t left = probeSentAt_ + stallTimeoutMs_ - now;
      return left > 0 ? arm(left) : Stall();
    }
    probeSentAt_ = 0;
    const int64_t idle = now - lastMessageAt_;
    if (idle < KeepAliveInterval()) return arm(KeepAliveInterval() - idle);
    probeSentAt_ = now;
    probedAt_ = messages_;
    DoProbe();
    return arm(stallTimeoutMs_);
  }
  const int64_t left = lastMessageAt_ + stallTimeoutMs_ - now;
  if (left > 0) return arm(left);
  if (ExpectTraffic && !ExpectTraffic()) {
    lastMessageAt_ = now;  // silence that was not due does not count
    return arm(stallTimeoutMs_);
  }
  Stall();
}

void TIPClientBase::Stall() {
  LogFmt("TIPClientBase: %s:%d stalled: nothing received for %lld ms; reconnecting",
         RemoteHost.c_str(), RemotePort, static_cast<long long>(SilentMs()));
  stalled_ = true;
  if (OnStalled) OnStalled(this, RemoteHost, RemotePort);
  Reconnect();
}

void TIPClientBase::SendBuffer(std::string_view data) {
  if (!SendBody(data)) Log("Send Data failed");
}

bool TIPClientBase::SendBody(std::string_view body) {
  return transport_.Send(EncodeFrame(body, Compress));
}

void TIPClientBase::OnTransportData(std::string_view bytes) {
  size_t dropped =
      splitter_.Feed(bytes, [this](std::string_view frame) { pending_.emplace_back(frame); });
  if (dropped)
    LogFmt("TIPClientBase: dropped a message longer than %zu bytes from %s:%d",
           size_t{maxInflated_} + (1u << 20), RemoteHost.c_str(), RemotePort);
  DeliverPending();
}

void TIPClientBase::DeliverPending() {
  // A handler may wait for a reply and so deliver later frames from inside
  // this loop; taking each frame off the queue first keeps every frame
  // delivered once and in order.
  std::string body, error;
  while (!pending_.empty()) {
    std::string frame = std::move(pending_.front());
    pending_.pop_front();
    if (!DecodeFrameBody(frame, Compress, body, error, maxInflated_)) {
      LogFmt("TIPClientBase: dropped a message from %s:%d: %s", RemoteHost.c_str(), RemotePort,
             error.c_str());
      continue;
    }
    ++messages_;
    lastMessageAt_ = MonotonicMs();
    try {
      DoClientRevData(body);
    } catch (const std::exception& e) {
      Log(std::string("TIPClientBase.DoClientRevData Failed ") + e.what());
    }
  }
}

void TIPClientBase::DoClientRevData(std::string_view data) {
  if (OnRecvData) OnRecvData(this, RemoteHost, data, RemotePort);
}

TIPClientX::TIPClientX(QObject* parent) : TIPClientBase(parent) {
  SetMaxInflatedSize(kMaxInflatedSize);
}

void TIPClientX::DoClientRevData(std::string_view data) {
  TPriceMessage message;
  if (!DecodePriceMessage(data, message)) return;
  try {
    if (OnRecvDataX) OnRecvDataX(this, RemoteHost, message.Payload, message.Code, RemotePort);
  } catch (const std::exception& e) {
    Log(std::string("TIPClientX.DoClientRevData Failed ") + e.what());
  }
}
