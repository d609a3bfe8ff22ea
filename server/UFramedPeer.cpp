/*
 * Serves one TCP client of an endpoint through Qt signals: readyRead feeds raw bytes to the frame
 * splitter, and each whole frame passes the token-bucket rate check and the stated-length check,
 * is decoded and handed to OnBody. Output is written straight to the socket, and a peer whose
 * unsent backlog grows past MaxPendingOutput is dropped. The closed_ flag is shared by every exit
 * path (remote disconnect, Drop, Abort, Close), so Closed is emitted at most once and nothing is
 * read or sent afterwards.
 */
#include "server/UFramedPeer.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>

#include "Public/ULog.h"
#include "protocol/UWireBytes.h"

bool ListenOn(QTcpServer& server, const QHostAddress& address, quint16 port,
              const char* endpoint, QString& error) {
  if (server.listen(address, port)) return true;
  error = QString(endpoint) + " port: " + server.errorString();
  return false;
}

bool RefusedOverLimit(QTcpSocket* socket, size_t connections, const char* endpoint) {
  // A count already at the limit refuses: with 2000 held, the 2001st connection is aborted and its
  // socket scheduled for deletion.
  if (connections < static_cast<size_t>(kMaxConnectionsPerEndpoint)) return false;
  LogFmt("%s: connection refused, too many connections", endpoint);
  socket->abort();
  socket->deleteLater();
  return true;
}

TFramedPeer::TFramedPeer(QTcpSocket* socket, const TPeerLimits& limits, std::string endpoint,
                         QObject* parent)
    : QObject(parent),
      socket_(socket),
      limits_(limits),
      endpoint_(std::move(endpoint)),
      splitter_(limits.MaxBody),
      tokens_(limits.Burst) {
  // The peer owns the socket, so deleting the peer deletes it, until Close hands it off.
  socket->setParent(this);
  peer_ = socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
  // The bucket starts full, with Burst tokens, and refills from this moment.
  lastRefill_ = QDateTime::currentMSecsSinceEpoch();
  connect(socket, &QTcpSocket::readyRead, this, &TFramedPeer::ReadAvailable);
  connect(socket, &QTcpSocket::disconnected, this, [this] {
    if (!closed_) {
      closed_ = true;
      emit Closed(this);
    }
  });
}

TFramedPeer::~TFramedPeer() = default;

bool TFramedPeer::IsOpen() const {
  return !closed_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TFramedPeer::Drop(const std::string& why) {
  if (closed_) return;
  LogFmt("%s: dropped %s: %s", endpoint_.c_str(), peer_.toStdString().c_str(), why.c_str());
  Abort();
}

void TFramedPeer::Abort() {
  if (closed_) return;
  closed_ = true;
  if (socket_) {
    // Signals are cut from this peer first so the disconnected handler cannot emit Closed a second
    // time.
    socket_->disconnect(this);
    socket_->abort();
  }
  emit Closed(this);
}

void TFramedPeer::Close() {
  if (closed_) return;
  closed_ = true;
  if (QTcpSocket* socket = socket_.data()) {
    // The socket outlives the peer until its last bytes are written, or
    // for five seconds at most.
    socket->disconnect(this);
    // Unparenting is what lets it survive the peer; the timer is tied to the socket, so it does
    // not fire once the socket is gone.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(5000, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    socket->disconnectFromHost();
  }
  emit Closed(this);
}

void TFramedPeer::Malformed(const std::string& why) {
  LogFmt("%s: malformed message from %s: %s", endpoint_.c_str(), peer_.toStdString().c_str(),
         why.c_str());
  // With the default MaxMalformed of 20, the twentieth malformed message drops the peer.
  if (++malformed_ >= limits_.MaxMalformed) Drop("too many malformed messages");
}

bool TFramedPeer::Admit() {
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Tokens accrue at MessagesPerSecond for the time since the last call, capped at Burst: 2 ms at
  // 5000 per second adds 10. Each admitted body costs one token.
  tokens_ = std::min(limits_.Burst, tokens_ + static_cast<double>(now - lastRefill_) / 1000.0 *
                                                  limits_.MessagesPerSecond);
  lastRefill_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

void TFramedPeer::ReadAvailable() {
  while (!closed_ && socket_ && socket_->bytesAvailable() > 0) {
    // At most 64 KiB is taken per pass; the loop repeats until the socket is empty or the peer is
    // closed.
    QByteArray chunk = socket_->read(64 * 1024);
    std::vector<std::string> bodies;
    size_t dropped = splitter_.Feed(std::string_view(chunk.constData(), chunk.size()),
                                    [&](std::string_view frame) { bodies.emplace_back(frame); });
    if (dropped) {
      Drop("frame longer than the limit");
      return;
    }
    for (const std::string& frame : bodies) {
      // OnBody or Malformed may have closed the peer, so the rest of the chunk is discarded.
      if (closed_) return;
      if (!Admit()) {
        Drop("flooding");
        return;
      }
      // The stated length decides the inflated size: refuse it before inflating.
      if (frame.size() >= 4 && wire::Get<uint32_t>(wire::Bytes(frame)) > limits_.MaxBody) {
        Malformed("stated body length above the limit");
        continue;
      }
      std::string body, error;
      // Frames under four bytes skip the length check and are left to the decoder.
      if (!DecodeFrameBody(frame, true, body, error)) {
        Malformed(error);
        continue;
      }
      if (OnBody) OnBody(body);
    }
  }
}

bool TFramedPeer::Send(std::string_view body) {
  return SendFramed(EncodeFrame(body, true));
}

bool TFramedPeer::SendFramed(const std::string& frame) {
  if (!IsOpen()) return false;
  // The backlog is checked before writing, so it can pass the limit by one frame before the next
  // send drops the peer.
  if (socket_->bytesToWrite() > limits_.MaxPendingOutput) {
    Drop("not reading its data");
    return false;
  }
  socket_->write(frame.data(), static_cast<qint64>(frame.size()));
  return true;
}
