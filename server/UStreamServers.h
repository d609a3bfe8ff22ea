#pragma once
// The price endpoint (ticks fanned out to every client) and the history
// endpoint (bar history on request).
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <set>
#include <vector>

#include "Public/UTickRecord.h"
#include "protocol/UHistoryWire.h"
#include "server/UFramedPeer.h"

class TPriceServer : public QObject {
  Q_OBJECT
 public:
  explicit TPriceServer(QObject* parent = nullptr);
  bool Listen(const QHostAddress& address, quint16 port, QString& error);
  quint16 Port() const { return server_.serverPort(); }
  int ClientCount() const { return static_cast<int>(peers_.size()); }
  // One price message with every tick, compressed once, sent to every client.
  void Publish(const std::vector<TTickRecord>& ticks);
  // Test switch: Publish puts the time of sending in each record's day low
  // (TickSendStampNow).
  bool StampSendTime = false;
  void DropAll();
  // Bytes handed to the sockets and not yet written.
  qint64 PendingOutput() const;

  // Sent to a client when it connects: the current quote of every product.
  std::function<std::vector<TTickRecord>()> CurrentQuotes;

 private:
  void Accept();
  std::set<TFramedPeer*> peers_;
  QTcpServer server_;
};

class THistoryServer : public QObject {
  Q_OBJECT
 public:
  explicit THistoryServer(QObject* parent = nullptr);
  bool Listen(const QHostAddress& address, quint16 port, QString& error);
  quint16 Port() const { return server_.serverPort(); }
  int ClientCount() const { return static_cast<int>(peers_.size()); }
  void DropAll();

  // The bars of a data symbol and period; empty for an unknown symbol.
  std::function<std::vector<THistoryBar>(const std::string& dsymbol, int period)> BarsFor;

 private:
  void Accept();
  void Answer(TFramedPeer* peer, std::string_view body);
  std::set<TFramedPeer*> peers_;
  QTcpServer server_;
};

// The price message of these ticks as framed bytes.
std::string EncodeTickFrame(const std::vector<TTickRecord>& ticks);
