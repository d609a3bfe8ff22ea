#pragma once
// One client connection of an endpoint: compressed frames in and out, with
// the limits that keep a misbehaving client from hurting the dealer. Bodies
// are handed out whole; a client that sends oversized frames, too many
// malformed messages or floods is logged and disconnected.
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/UFraming.h"

// Connections an endpoint accepts at once; further ones are closed at once.
inline constexpr int kMaxConnectionsPerEndpoint = 2000;

class QTcpServer;
class QHostAddress;
// Listens for an endpoint; on failure `error` names the endpoint and why.
bool ListenOn(QTcpServer& server, const QHostAddress& address, quint16 port,
              const char* endpoint, QString& error);
// Closes a new connection when the endpoint already holds `connections`
// at its limit; true when it did.
bool RefusedOverLimit(QTcpSocket* socket, size_t connections, const char* endpoint);

struct TPeerLimits {
  size_t MaxBody = 64 * 1024;  // longest accepted body, compressed or inflated
  int MaxMalformed = 20;       // malformed bodies before the peer is dropped
  double MessagesPerSecond = 5000;
  double Burst = 20000;
  qint64 MaxPendingOutput = 8 << 20;  // unsent bytes before a slow peer is dropped
};

class TFramedPeer : public QObject {
  Q_OBJECT
 public:
  TFramedPeer(QTcpSocket* socket, const TPeerLimits& limits, std::string endpoint,
              QObject* parent = nullptr);
  ~TFramedPeer() override;

  // Called once per received body (after inflation).
  std::function<void(std::string_view body)> OnBody;

  // Frames and sends a body; false (and the peer is dropped) when the peer
  // does not keep up.
  bool Send(std::string_view body);
  // Sends bytes that are already framed (shared by a fan-out).
  bool SendFramed(const std::string& frame);
  // Counts a malformed message; drops the peer past the limit.
  void Malformed(const std::string& why);
  void Close();  // after the pending output is written
  void Abort();  // at once
  qint64 PendingOutput() const { return socket_ ? socket_->bytesToWrite() : 0; }
  bool IsOpen() const;

 signals:
  void Closed(TFramedPeer* peer);

 private:
  void ReadAvailable();
  void Drop(const std::string& why);
  bool Admit();

  QPointer<QTcpSocket> socket_;
  TPeerLimits limits_;
  std::string endpoint_;
  QString peer_;
  TFrameSplitter splitter_;
  int malformed_ = 0;
  double tokens_;
  qint64 lastRefill_ = 0;
  bool closed_ = false;
};
