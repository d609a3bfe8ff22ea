/*
 * Binds the socket-free dispatcher to TCP connections. Accept wraps each new socket in a framed
 * peer and a session keyed by that peer, hands every received body to the dispatcher with that
 * session marked as the one being handled, and arms a one-minute log-in deadline. Remove detaches
 * a closed peer's session and frees both from the event loop, so a handler still on the stack
 * keeps a live session. Pushes, mails and kicks reach sessions by walking the map and matching the
 * logged-in account, either by pointer or by customer id compared without case.
 */
#include "server/UTradeServer.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"
#include "protocol/UEnvelope.h"
#include "protocol/UTradeWire.h"

namespace {
constexpr int kLoginGraceMs = 60000;
}

struct TTradeServer::TSession : TTradeSessionBase {
  TFramedPeer* Peer = nullptr;
  // Set only while Dispatcher().Handle runs for this session. OnMailsTaken skips it, so the
  // session whose ClientReady is being answered does not also get the mails as a separate push.
  bool Sending = false;  // the session whose request is being handled

  void Send(uint32_t tag, uint16_t code, std::string_view payload, int delayMs) override {
    if (delayMs <= 0) {
      Peer->Send(EncodeEnvelope(tag, code, payload));
      return;
    }
    // The timer is parented to the peer and the lambda holds a guarded pointer, so a peer
    // destroyed before the delay ends sends nothing. The envelope is encoded now because payload
    // is only a view.
    QPointer<TFramedPeer> peer = Peer;
    QTimer::singleShot(delayMs, Peer, [peer, body = EncodeEnvelope(tag, code, payload)] {
      if (peer) peer->Send(body);
    });
  }
  void Malformed(const std::string& why) override { Peer->Malformed(why); }
};

TTradeServer::TTradeServer(TDealerBook& book, QObject* parent)
    : QObject(parent), book_(book), dispatcher_(book) {
  connect(&server_, &QTcpServer::newConnection, this, &TTradeServer::Accept);
  // The dispatcher calls this from ClientReady; only the other ready sessions of the same account
  // object get the mails.
  dispatcher_.OnMailsTaken = [this](TAccount& account, const std::string& mails) {
    std::string body = EncodeEnvelope(0, trade_code::kMails, mails);
    for (auto& [peer, session] : sessions_)
      if (session->Ready && session->Account == &account && !session->Sending) peer->Send(body);
  };
}

TTradeServer::~TTradeServer() {
  // Peers are disconnected first so that a peer closing during teardown no longer reaches Remove
  // on this object.
  for (auto& [peer, session] : sessions_) peer->disconnect(this);
}

bool TTradeServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  return ListenOn(server_, address, port, "trade", error);
}

void TTradeServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (RefusedOverLimit(socket, sessions_.size(), "trade")) continue;
    auto* peer = new TFramedPeer(socket, TPeerLimits{}, "trade", this);
    auto session = std::make_unique<TSession>();
    session->Peer = peer;
    session->PeerAddress = socket->peerAddress().toString().toStdString();
    TSession* s = session.get();
    sessions_[peer] = std::move(session);
    // The raw pointer stays valid for as long as the peer can call back, because Remove frees the
    // session only when the peer itself is destroyed.
    peer->OnBody = [this, s](std::string_view body) {
      s->Sending = true;
      dispatcher_.Handle(*s, body);
      s->Sending = false;
    };
    connect(peer, &TFramedPeer::Closed, this, &TTradeServer::Remove);
    // A connection that has not logged in (or registered) within a minute goes.
    QPointer<TFramedPeer> watched = peer;
    QTimer::singleShot(kLoginGraceMs, peer, [this, watched] {
      // The guarded pointer is null once the peer is gone. A removed peer that is still alive is
      // no longer in the map, so find misses it and nothing is closed twice.
      auto it = watched ? sessions_.find(watched.data()) : sessions_.end();
      if (it != sessions_.end() && !it->second->Account && !it->second->Registered) {
        LogFmt("trade: %s did not log in, closed", it->second->PeerAddress.c_str());
        watched->Abort();
      }
    });
  }
}

void TTradeServer::Remove(TFramedPeer* peer) {
  auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;
  // The session may be in the middle of handling a request: it goes with
  // its peer, once control is back in the event loop.
  TSession* session = it->second.release();
  sessions_.erase(it);
  // The released session is owned by this lambda from here on, and deleteLater on the next line is
  // what fires it.
  connect(peer, &QObject::destroyed, [session] { delete session; });
  peer->deleteLater();
}

void TTradeServer::Push(TSession& session, uint16_t code, std::string_view payload) {
  session.Peer->Send(EncodeEnvelope(0, code, payload));
}

void TTradeServer::DeliverPush(const TBookPush& push) {
  std::string body = EncodeEnvelope(0, push.Code, push.Payload);
  for (auto& [peer, session] : sessions_)
    if (session->Account && SameText(session->Account->Customer.CustId, push.CustId))
      peer->Send(body);
}

void TTradeServer::DeliverMails() {
  // Each account's mails are taken once, even if it has several ready sessions, and the same text
  // goes to all of them. An account with nothing unsent gets no push.
  std::map<TAccount*, std::string> mails;
  for (auto& [peer, session] : sessions_)
    if (session->Ready && session->Account && !mails.count(session->Account))
      mails[session->Account] = book_.TakeUnsentMails(*session->Account);
  for (auto& [peer, session] : sessions_)
    if (session->Ready && session->Account && !mails[session->Account].empty())
      Push(*session, trade_code::kMails, mails[session->Account]);
}

int TTradeServer::Kick(const std::string& custId, const std::string& reason) {
  // Peers are collected first and closed after the walk, so any removal that closing triggers does
  // not change the map while it is being iterated.
  std::vector<TFramedPeer*> kicked;
  for (auto& [peer, session] : sessions_)
    if (session->Account && SameText(session->Account->Customer.CustId, custId)) {
      Push(*session, trade_code::kForcedExit, Utf8ToGbk(reason));
      kicked.push_back(peer);
    }
  for (TFramedPeer* peer : kicked) peer->Close();
  return static_cast<int>(kicked.size());
}

void TTradeServer::DropAll() {
  std::vector<TFramedPeer*> peers;
  // Collected before aborting for the same reason as in Kick.
  for (auto& [peer, session] : sessions_) peers.push_back(peer);
  for (TFramedPeer* peer : peers) peer->Abort();
}
