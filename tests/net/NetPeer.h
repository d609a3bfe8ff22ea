#pragma once
// An in-process peer on a free loopback port: it accepts connections,
// splits what it receives into frames and can send frames back. Tests
// script it through OnBody.
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/UFraming.h"
#include "support/WaitUntil.h"

// A loopback port that nothing listens on right now.
int FreePort();
// The log written by the code under test, redirected per test.
class TLogCapture {
 public:
  TLogCapture();
  ~TLogCapture();
  std::string Text() const;
  int Count(std::string_view line) const;

 private:
  std::string file_;
};

class TNetPeer : public QObject {
 public:
  explicit TNetPeer(bool compress);
  ~TNetPeer() override;

  int Port() const { return server_.serverPort(); }
  int Connections() const { return connections_; }
  bool HasClient() const { return client_ != nullptr; }

  // Every decoded body received, in order, and the raw bytes.
  std::vector<std::string> Bodies;
  std::string Raw;
  // Called for every body received (after it is recorded).
  std::function<void(const std::string& body)> OnBody;

  // Frames (and compresses) the body and writes it to the latest client.
  void SendBody(std::string_view body);
  void SendRaw(std::string_view bytes);
  void DropClient();  // closes the latest connection from this side
  void StopListening() { server_.close(); }

 private:
  QTcpServer server_;
  QTcpSocket* client_ = nullptr;
  TFrameSplitter splitter_;
  bool compress_;
  int connections_ = 0;
};
