/*
 * Opens a TCP connection through an owned QTcpSocket. Qt handles direct, HTTP and SOCKS5
 * connections itself; for SOCKS4 the socket connects to the proxy, sends the request by hand and
 * reads the 8-byte answer before the link is reported up. The socket's signals drive
 * OnSocketConnected, OnSocketReadyRead and OnSocketDisconnected, while Established, Fail and
 * Disconnect are where connected_, the connect timer and attempt_ change. attempt_ grows on every
 * Connect, Disconnect and Fail, so a host lookup that finishes late is ignored. Callbacks run
 * synchronously on the owning thread, so the code re-checks state after each one.
 */
#include "net/UTcpTransport.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>

#include "Public/UClientConfig.h"

namespace {
// A SOCKS4 answer is always 8 bytes; its second byte is 90 when the proxy grants the connection.
constexpr size_t kSocks4ReplySize = 8;
constexpr uint8_t kSocks4Granted = 90;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

// ProxyIs is narrowed to a byte and read as a TFirewallType; in Connect's switch, any value other
// than 1 or 3 leaves the socket without a Qt proxy.
TFirewall ConfiguredFirewall(const TClientConfig& config) {
  return {static_cast<uint8_t>(config.ProxyIs), config.ProxyHost, config.ProxyPort,
          config.ProxyUser, config.ProxyPassword};
}

// The socket is a child of the transport, so Qt deletes it together with the transport.
TTcpTransport::TTcpTransport(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this)) {
  connectTimer_.setSingleShot(true);
  // An attempt that does not reach Established within timeoutMs_ is ended by Fail with
  // kErrorTimedOut.
  connect(&connectTimer_, &QTimer::timeout, this,
          [this] { Fail(kErrorTimedOut, "Connection timed out"); });
  connect(socket_, &QTcpSocket::connected, this, &TTcpTransport::OnSocketConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &TTcpTransport::OnSocketReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &TTcpTransport::OnSocketDisconnected);
  // Socket errors pass Qt's own error code through; Fail reports the class's own codes instead.
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    if (OnError) OnError(static_cast<int>(error), socket_->errorString().toStdString());
  });
}

// The callbacks are cleared before the abort, so the signals it may raise reach no handler.
TTcpTransport::~TTcpTransport() {
  // No events from a transport that is going away.
  OnConnected = nullptr;
  OnDisconnected = nullptr;
  OnError = nullptr;
  OnDataIn = nullptr;
  socket_->abort();
}

void TTcpTransport::Connect(const std::string& host, int port, const TFirewall& firewall) {
  socket_->abort();
  connected_ = false;
  socks4Pending_ = false;
  // Invalidates any host lookup still running for an earlier attempt.
  ++attempt_;
  targetHost_ = host;
  targetPort_ = port;
  const auto proxyPort = static_cast<quint16>(firewall.Port);
  switch (firewall.Type) {
    case fwHttp:
      socket_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Q(firewall.Host), proxyPort,
                                      Q(firewall.User), Q(firewall.Password)));
      break;
    case fwSocks5:
      socket_->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, Q(firewall.Host), proxyPort,
                                      Q(firewall.User), Q(firewall.Password)));
      break;
    default:
      socket_->setProxy(QNetworkProxy::NoProxy);
      break;
  }
  connectTimer_.start(timeoutMs_);
  // For SOCKS4 the switch took its default branch, so the socket reaches the proxy with no Qt
  // proxy; the target is kept for the request sent once that link stands.
  if (firewall.Type == fwSocks4) {
    // Qt has no SOCKS4: reach the proxy directly and speak it ourselves.
    socks4Pending_ = true;
    socks4User_ = firewall.User;
    socket_->connectToHost(Q(firewall.Host), proxyPort);
  } else {
    socket_->connectToHost(Q(host), static_cast<quint16>(port));
  }
}

// connected_ is cleared before the socket is closed, so OnSocketDisconnected returns early and
// OnDisconnected fires at most once, here, and only if a connection had been reported.
void TTcpTransport::Disconnect() {
  connectTimer_.stop();
  ++attempt_;
  socks4Pending_ = false;
  bool wasConnected = connected_;
  connected_ = false;
  if (socket_->state() != QAbstractSocket::UnconnectedState) {
    // A standing connection flushes what was written; an attempt just ends.
    socket_->disconnectFromHost();
    // An attempt that never connected is aborted at once instead of waiting for a graceful close.
    if (!wasConnected) socket_->abort();
  }
  if (wasConnected && OnDisconnected) OnDisconnected();
}

// A short write returns false, even though part of the bytes may already be buffered.
bool TTcpTransport::Send(std::string_view bytes) {
  if (!connected_) return false;
  qint64 n = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (n != static_cast<qint64>(bytes.size())) return false;
  socket_->flush();
  return true;
}

void TTcpTransport::OnSocketConnected() {
  if (!socks4Pending_) {
    Established();
    return;
  }
  QHostAddress address;
  if (address.setAddress(Q(targetHost_)) && address.protocol() == QAbstractSocket::IPv4Protocol) {
    SendSocks4Request(address.toIPv4Address());
    return;
  }
  // SOCKS4 carries an IPv4 address only: resolve the name here first.
  uint64_t attempt = attempt_;
  // The lambda captures the attempt number; a Connect, Disconnect or Fail in the meantime makes
  // the result stale.
  QHostInfo::lookupHost(Q(targetHost_), this, [this, attempt](const QHostInfo& info) {
    if (attempt != attempt_) return;
    for (const auto& a : info.addresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        SendSocks4Request(a.toIPv4Address());
        return;
      }
    Fail(static_cast<int>(QAbstractSocket::HostNotFoundError),
         "Host " + targetHost_ + " has no IPv4 address for SOCKS4");
  });
}

// Layout: version 4, command 1, port high byte first, IPv4 address high byte first, user id, then
// a NUL. Port 443 becomes the bytes 0x01 0xBB.
void TTcpTransport::SendSocks4Request(uint32_t targetIPv4) {
  std::string request;
  request += '\x04';  // version
  request += '\x01';  // CONNECT
  request += static_cast<char>((targetPort_ >> 8) & 0xFF);
  request += static_cast<char>(targetPort_ & 0xFF);
  for (int shift = 24; shift >= 0; shift -= 8)
    request += static_cast<char>((targetIPv4 >> shift) & 0xFF);
  request += socks4User_;
  request += '\0';
  socket_->write(request.data(), static_cast<qint64>(request.size()));
  socket_->flush();
}

void TTcpTransport::ReadSocks4Reply() {
  // With fewer than 8 bytes buffered, nothing is read; the next readyRead tries again.
  if (socket_->bytesAvailable() < static_cast<qint64>(kSocks4ReplySize)) return;
  char reply[kSocks4ReplySize];
  socket_->read(reply, sizeof reply);
  socks4Pending_ = false;
  auto status = static_cast<uint8_t>(reply[1]);
  if (reply[0] != 0 || status != kSocks4Granted) {
    Fail(kErrorProxyRefused,
         "SOCKS4 proxy refused the connection (status " + std::to_string(status) + ")");
    return;
  }
  Established();
}

void TTcpTransport::Established() {
  connectTimer_.stop();
  connected_ = true;
  if (OnConnected) OnConnected();
  // Bytes that came right behind the proxy's answer.
  if (connected_ && socket_->bytesAvailable() > 0) OnSocketReadyRead();
}

void TTcpTransport::OnSocketReadyRead() {
  if (socks4Pending_) {
    ReadSocks4Reply();
    return;
  }
  if (!connected_) return;
  // connected_ is checked on each pass because an OnDataIn handler may disconnect.
  while (connected_ && socket_->bytesAvailable() > 0) {
    QByteArray bytes = socket_->readAll();
    if (OnDataIn) OnDataIn(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
}

void TTcpTransport::OnSocketDisconnected() {
  connectTimer_.stop();
  // A drop before Established is reported only through the error signal or the timer.
  if (!connected_) return;
  connected_ = false;
  if (OnDisconnected) OnDisconnected();
}

// Ends an attempt: stops the timer, invalidates any pending lookup, aborts the socket, and reports
// through OnError alone.
void TTcpTransport::Fail(int code, const std::string& description) {
  connectTimer_.stop();
  socks4Pending_ = false;
  ++attempt_;
  socket_->abort();
  if (OnError) OnError(code, description);
}
