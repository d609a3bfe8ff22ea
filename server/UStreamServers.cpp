/*
 * Runs the two stream endpoints over framed TCP peers. Each Accept wraps new sockets in a
 * TFramedPeer with small limits, refusing them when the connection count is over the limit. Watch
 * keeps the set of live peers and schedules each peer's deletion when it closes. The price server
 * fans one encoded frame out to every peer and sends the current quotes when a client connects.
 * The history server decodes each request and answers with bars from its BarsFor callback.
 */
#include "server/UStreamServers.h"

#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"
#include "protocol/UTickWire.h"

namespace {
// Clients of these endpoints only send keep-alives and small requests.
TPeerLimits StreamLimits() {
  TPeerLimits limits;
  // Bodies of up to 4096 bytes, 200 messages a second and bursts up to 1000 are allowed.
  limits.MaxBody = 4096;
  limits.MessagesPerSecond = 200;
  limits.Burst = 1000;
  return limits;
}

template <class Server>
void Watch(Server* server, std::set<TFramedPeer*>& peers, TFramedPeer* peer) {
  peers.insert(peer);
  // The set is captured by reference, so it must outlive every peer's connection. deleteLater
  // defers the peer's deletion to the event loop.
  QObject::connect(peer, &TFramedPeer::Closed, server, [&peers](TFramedPeer* p) {
    peers.erase(p);
    p->deleteLater();
  });
}

void AbortAll(std::set<TFramedPeer*>& peers) {
  // Loops over a copy, so erasures from the set by the Closed handler do not disturb the loop.
  std::vector<TFramedPeer*> copy(peers.begin(), peers.end());
  for (TFramedPeer* p : copy) p->Abort();
}
}  // namespace

std::string EncodeTickFrame(const std::vector<TTickRecord>& ticks) {
  return EncodeFrame(EncodePriceMessage(kTickMessageCode, EncodeTickPayload(ticks)), true);
}

TPriceServer::TPriceServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &TPriceServer::Accept);
}

bool TPriceServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  return ListenOn(server_, address, port, "tick", error);
}

void TPriceServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Sockets over the connection limit are refused, and no peer is made for them.
    if (RefusedOverLimit(socket, peers_.size(), "tick")) continue;
    auto* peer = new TFramedPeer(socket, StreamLimits(), "tick", this);
    // Anything but a keep-alive is out of place here.
    peer->OnBody = [peer](std::string_view body) {
      // A body of one byte or less is a keep-alive. Anything longer is reported as malformed.
      if (body.size() > 1) peer->Malformed("data on the price stream");
    };
    Watch(this, peers_, peer);
    if (CurrentQuotes) {
      std::vector<TTickRecord> quotes = CurrentQuotes();
      // A new client gets a snapshot at once and does not wait for the next Publish. Nothing is
      // sent when no snapshot is available.
      if (!quotes.empty()) peer->SendFramed(EncodeTickFrame(quotes));
    }
  }
}

void TPriceServer::Publish(const std::vector<TTickRecord>& ticks) {
  if (ticks.empty() || peers_.empty()) return;
  std::string frame;
  if (StampSendTime) {
    // Stamps a copy, so the caller's ticks keep their real day low.
    std::vector<TTickRecord> stamped = ticks;
    const double now = TickSendStampNow();
    for (TTickRecord& t : stamped) t.Low = now;
    frame = EncodeTickFrame(stamped);
  } else {
    frame = EncodeTickFrame(ticks);
  }
  // The frame is encoded once, and every peer gets the same bytes.
  std::vector<TFramedPeer*> copy(peers_.begin(), peers_.end());
  for (TFramedPeer* p : copy) p->SendFramed(frame);
}

void TPriceServer::DropAll() {
  AbortAll(peers_);
}

qint64 TPriceServer::PendingOutput() const {
  qint64 n = 0;
  for (TFramedPeer* p : peers_) n += p->PendingOutput();
  return n;
}

THistoryServer::THistoryServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &THistoryServer::Accept);
}

bool THistoryServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  return ListenOn(server_, address, port, "history", error);
}

void THistoryServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (RefusedOverLimit(socket, peers_.size(), "history")) continue;
    auto* peer = new TFramedPeer(socket, StreamLimits(), "history", this);
    peer->OnBody = [this, peer](std::string_view body) { Answer(peer, body); };
    Watch(this, peers_, peer);
  }
}

void THistoryServer::Answer(TFramedPeer* peer, std::string_view body) {
  // A body of one byte or less is a keep-alive and gets no answer.
  if (body.size() <= 1) return;  // keep-alive
  THistoryRequest request;
  if (!DecodeHistoryRequest(body, request)) {
    peer->Malformed("history request of " + std::to_string(body.size()) + " bytes");
    return;
  }
  std::vector<THistoryBar> bars;
  // Without a BarsFor callback, the reply still goes out with no bars.
  if (BarsFor) bars = BarsFor(request.DSymbol, request.Period);
  // The header echoes the request, so the client can match the reply.
  peer->Send(EncodeHistoryReply(request, bars));
}

void THistoryServer::DropAll() {
  AbortAll(peers_);
}
