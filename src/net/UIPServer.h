#pragma once
// The TCP message client every network conversation is built on: whole
// "SendOK"-framed messages, optional compression, a blocking connect that
// keeps the event loop running, reconnection, keep-alive and stall detection.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "Public/UCompression.h"
#include "net/UTcpTransport.h"
#include "protocol/UFraming.h"

class QEventLoop;

class TIPClientBase : public QObject {
 public:
  static constexpr int kConnectWaitMs = 5000;
  static constexpr int kKeepAliveMs = 5000;

  explicit TIPClientBase(QObject* parent = nullptr);
  ~TIPClientBase() override;

  // Events, fired on the owning thread.
  std::function<void(TIPClientBase* sender, const std::string& remoteHost, int remotePort)>
      OnConnected;
  std::function<void(TIPClientBase* sender, const std::string& remoteHost, int remotePort)>
      OnDisconnected;
  // The connection was found stalled; it is closed right after (firing
  // OnDisconnected) and reconnected as after a drop.
  std::function<void(TIPClientBase* sender, const std::string& remoteHost, int remotePort)>
      OnStalled;
  // Every complete message, after decompression.
  std::function<void(TIPClientBase* sender, const std::string& remoteHost, std::string_view data,
                     int remotePort)>
      OnRecvData;

  bool Compress = false;       // bodies are compressed both ways
  bool AutoReconnect = false;  // the keep-alive timer runs after each connect
  TFirewall Firewall;          // the proxy, if any, of the next connect
  int RemotePort = 0;
  std::string RemoteHost;
  static constexpr std::string_view EOL = kFrameDelimiter;

  bool Connected() const { return transport_.IsConnected(); }
  // True connects unless connected, waiting up to 5 s while the event loop
  // keeps running; false disconnects and ends any reconnecting.
  void SetConnected(bool value);
  // Closes a standing connection as a drop would: the keep-alive reconnects.
  void Reconnect();
  // Set by a successful connect, cleared by an explicit disconnect; the
  // keep-alive timer reconnects only while it is set.
  bool WasConnected() const { return wasConnected_; }
  // Frames and sends one message; a failure is logged, not returned.
  void SendBuffer(std::string_view data);

  // The largest body a received message may inflate to (64 MiB unless
  // set); a larger one is dropped with a log line before it is inflated.
  void SetMaxInflatedSize(uint32_t bytes);
  uint32_t MaxInflatedSize() const { return maxInflated_; }

  // The socket's own time-out for a connection attempt (60 s by default).
  void SetSocketTimeout(int milliseconds) { transport_.SetTimeout(milliseconds); }
  // ---- Liveness ----
  // A peer may stay silent when nothing happens, so silence alone proves
  // nothing. With ProbeWhenIdle, a connection silent for one keep-alive
  // period is probed (DoProbe) and stalled when nothing at all arrives
  // within the stall time-out after the probe. Without it, a connection is
  // stalled when silent for the stall time-out while ExpectTraffic (when
  // set) says traffic is due; silence while it is not due does not count.
  // A stalled connection is logged, reported by OnStalled and closed; the
  // keep-alive reconnects it. 0 (the default) turns detection off.
  void SetStallTimeout(int milliseconds);
  int StallTimeout() const { return stallTimeoutMs_; }
  bool ProbeWhenIdle = false;
  std::function<bool()> ExpectTraffic;
  // The connection ended because it stalled (until the next connect).
  bool Stalled() const { return stalled_; }
  // Milliseconds since the last complete message, or since the connect.
  int64_t SilentMs() const;

  // Test seams: the keep-alive period and the connect wait.
  void SetKeepAliveInterval(int milliseconds);
  int KeepAliveInterval() const { return keepAlive_.interval(); }
  void SetConnectWait(int milliseconds) { connectWaitMs_ = milliseconds; }

 protected:
  // Called once per complete message; fires OnRecvData.
  virtual void DoClientRevData(std::string_view data);
  // A connection stands (before OnConnected) or has ended, lost or closed
  // (before OnDisconnected).
  virtual void DoConnected() {}
  virtual void DoDisconnected() {}
  // A request the peer must answer, sent on an idle connection (ProbeWhenIdle).
  virtual void DoProbe() {}
  // Frames (and compresses) the body and hands it to the socket.
  bool SendBody(std::string_view body);

 private:
  void Connect();
  void OnKeepAlive();
  void OnTransportData(std::string_view bytes);
  void DeliverPending();
  void StartWatch();
  void OnWatch();
  void Stall();

  TTcpTransport transport_;
  QTimer keepAlive_;
  uint32_t maxInflated_ = kMaxDecompressedSize;
  TFrameSplitter splitter_;
  std::deque<std::string> pending_;  // complete frames not yet delivered
  QEventLoop* connectWait_ = nullptr;
  int connectWaitMs_ = kConnectWaitMs;
  bool wasConnected_ = false;
  bool errorSeen_ = false;
  // Liveness: one timer armed for the next moment something is due.
  QTimer watch_;
  int stallTimeoutMs_ = 0;
  int64_t lastMessageAt_ = 0;  // monotonic ms
  uint64_t messages_ = 0;      // complete messages on this connection
  uint64_t probedAt_ = 0;      // messages_ when the probe went out
  int64_t probeSentAt_ = 0;    // 0: no probe outstanding
  bool stalled_ = false;
};

// The price and history client: each message starts with a 5-byte header
// whose first two bytes are the message code.
class TIPClientX : public TIPClientBase {
 public:
  // Prices and bars come in small messages; one that claims more is hostile.
  static constexpr uint32_t kMaxInflatedSize = 4u << 20;

  explicit TIPClientX(QObject* parent = nullptr);

  std::function<void(TIPClientX* sender, const std::string& remoteHost, std::string_view data,
                     uint16_t code, int remotePort)>
      OnRecvDataX;

 protected:
  void DoClientRevData(std::string_view data) override;
};
