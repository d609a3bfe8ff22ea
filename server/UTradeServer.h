#pragma once
// The trading endpoint: one session per connection, each acting only for
// the account it logged in with. Requests are answered with their tag;
// the book's pushes reach every session of their account.
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/UDealerBook.h"
#include "server/UFramedPeer.h"
#include "server/UTradeDispatcher.h"

class TTradeServer : public QObject {
  Q_OBJECT
 public:
  explicit TTradeServer(TDealerBook& book, QObject* parent = nullptr);
  ~TTradeServer() override;

  bool Listen(const QHostAddress& address, quint16 port, QString& error);
  quint16 Port() const { return server_.serverPort(); }
  int SessionCount() const { return static_cast<int>(sessions_.size()); }

  void DeliverPush(const TBookPush& push);
  // Hands the unsent system messages to every session that is ready.
  void DeliverMails();
  // Forced exit for every session of the account; the count of sessions.
  // `reason` travels as the push's text.
  int Kick(const std::string& custId, const std::string& reason);
  TTradeDispatcher& Dispatcher() { return dispatcher_; }
  void DropAll();

 private:
  struct TSession;
  void Accept();
  void Push(TSession& session, uint16_t code, std::string_view payload);
  void Remove(TFramedPeer* peer);

  TDealerBook& book_;
  TTradeDispatcher dispatcher_;
  QTcpServer server_;
  std::map<TFramedPeer*, std::unique_ptr<TSession>> sessions_;
};
