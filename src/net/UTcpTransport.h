#pragma once
// A TCP connection to a host and port, directly or through an HTTP CONNECT
// tunnel, a SOCKS4 or a SOCKS5 proxy. It reports Connected once the tunnel
// to the target stands, then every received byte, Disconnected and errors;
// everything happens on the thread that owns it, through its event loop.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QTcpSocket;

// Proxy kinds, in the order of the log-in window's list.
enum TFirewallType : uint8_t { fwNone = 0, fwHttp = 1, fwSocks4 = 2, fwSocks5 = 3 };

struct TFirewall {
  uint8_t Type = fwNone;
  std::string Host;
  int Port = 0;
  std::string User;  // HTTP Basic and SOCKS5 user; the SOCKS4 user id
  std::string Password;
};

class TClientConfig;
// The proxy of the terminal's settings.
TFirewall ConfiguredFirewall(const TClientConfig& config);

class TTcpTransport : public QObject {
 public:
  // Error codes of our own for failures that are not the socket's.
  static constexpr int kErrorTimedOut = 10060;
  static constexpr int kErrorProxyRefused = 10061;

  explicit TTcpTransport(QObject* parent = nullptr);
  ~TTcpTransport() override;

  std::function<void()> OnConnected;
  std::function<void()> OnDisconnected;  // only after Connected was reported
  std::function<void(int code, const std::string& description)> OnError;
  std::function<void(std::string_view bytes)> OnDataIn;

  // Starts a connection; an attempt still running is dropped first. A
  // connection that does not stand within the time-out is given up with an
  // error.
  void Connect(const std::string& host, int port, const TFirewall& firewall);
  void Disconnect();
  bool IsConnected() const { return connected_; }
  // False when not connected or when the socket refuses the bytes.
  bool Send(std::string_view bytes);

  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  int Timeout() const { return timeoutMs_; }

 private:
  void OnSocketConnected();
  void OnSocketReadyRead();
  void OnSocketDisconnected();
  void Fail(int code, const std::string& description);
  void SendSocks4Request(uint32_t targetIPv4);
  void ReadSocks4Reply();
  void Established();

  QTcpSocket* socket_;
  QTimer connectTimer_;
  int timeoutMs_ = 60000;
  bool connected_ = false;
  bool socks4Pending_ = false;  // waiting for the proxy's 8-byte answer
  std::string targetHost_;
  int targetPort_ = 0;
  std::string socks4User_;
  uint64_t attempt_ = 0;  // tells a late host lookup from the current attempt
};
