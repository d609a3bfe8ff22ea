/*
 * Test helpers for network code. FreePort picks a loopback port, and TLogCapture points the
 * program log at a file of its own and reads it back. TNetPeer is a loopback server that splits
 * incoming bytes into frames and decodes them with the same compression flag it encodes with. It
 * records each body and then hands it to OnBody. Replies go only to the most recently accepted
 * socket, which is forgotten once Qt destroys it after a disconnect.
 */
#include "NetPeer.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Public/ULog.h"

int FreePort() {
  QTcpServer probe;
  // Port 0 lets the system choose a port. The probe closes when it goes out of scope, so the port
  // is left unused.
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

TLogCapture::TLogCapture() {
  static int serial = 0;
  const char* dir = std::getenv("CORVANTA_TEST_TMP");
  std::string base = dir ? dir : "/tmp";
  std::filesystem::create_directories(base);
  // The pid keeps parallel test processes apart, and the static serial keeps captures within one
  // process apart; the second capture in process 1234 writes net-1234-2.log.
  file_ = base + "/net-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".log";
  std::remove(file_.c_str());
  SetLogFileName(file_);
}

TLogCapture::~TLogCapture() {
  SetLogFileName("");
  std::remove(file_.c_str());
}

std::string TLogCapture::Text() const {
  std::ifstream in(file_, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int TLogCapture::Count(std::string_view line) const {
  std::string text = Text();
  int n = 0;
  // Each search resumes one byte after the last hit, so overlapping matches are counted: "aa" in
  // "aaa" gives 2.
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TNetPeer::TNetPeer(bool compress) : compress_(compress) {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      ++connections_;
      client_ = socket;
      // A new connection starts with an empty buffer, so half a frame left by the previous client
      // is not joined to the new client's bytes.
      splitter_.Clear();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QObject::destroyed, this, [this, socket] {
        // Only the latest socket is cleared here; when an older socket dies, the newer client
        // stays in place.
        if (client_ == socket) client_ = nullptr;
      });
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        QByteArray bytes = socket->readAll();
        std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
        Raw.append(view);
        std::vector<std::string> frames;
        // All frames are collected before any is decoded, so OnBody runs only after Feed has
        // returned. Frames that fail to decode are skipped without a record.
        splitter_.Feed(view, [&](std::string_view frame) { frames.emplace_back(frame); });
        for (const auto& frame : frames) {
          std::string body, error;
          if (!DecodeFrameBody(frame, compress_, body, error)) continue;
          Bodies.push_back(body);
          if (OnBody) OnBody(body);
        }
      });
    }
  });
}

TNetPeer::~TNetPeer() {
  if (client_) client_->abort();
}

void TNetPeer::SendBody(std::string_view body) {
  SendRaw(EncodeFrame(body, compress_));
}

void TNetPeer::SendRaw(std::string_view bytes) {
  if (!client_) return;
  client_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  client_->flush();
}

void TNetPeer::DropClient() {
  if (client_) client_->disconnectFromHost();
}
