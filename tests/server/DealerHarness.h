#pragma once
// A corvanta-dealer started for one test (fresh data folder, free ports),
// and small blocking clients for its endpoints built on the wire codecs.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Public/UTickRecord.h"
#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"
#include "protocol/UHistoryWire.h"
#include "protocol/UTradeWire.h"

class TDealerProcess {
 public:
  // A relative `dataDir` is taken from `workDir`, the dealer's and every
  // admin command's working folder (the test's own when empty).
  explicit TDealerProcess(std::string dataDir, std::string workDir = {})
      : dataDir_(std::move(dataDir)), workDir_(std::move(workDir)) {}
  ~TDealerProcess();
  // Starts the dealer and waits for its ready file.
  bool Start(const std::vector<std::string>& extraArgs = {});
  void Kill(int signal);  // and reap it
  void Signal(int signal);  // without reaping: SIGSTOP pauses it, SIGCONT resumes
  // `corvanta-dealer --data DIR admin ...`; the answer text, exit code in `rc`.
  std::string Admin(const std::vector<std::string>& args, int* rc = nullptr);
  int Port(const std::string& name) const { return ports_.at(name); }
  const std::string& DataDir() const { return dataDir_; }

 private:
  void ReadPorts(const std::string& readyFile);

  std::string dataDir_;
  std::string workDir_;
  pid_t pid_ = -1;
  std::map<std::string, int> ports_;
};

// One TCP connection speaking compressed frames.
class TFrameClient {
 public:
  TFrameClient() = default;
  ~TFrameClient();
  TFrameClient(const TFrameClient&) = delete;
  TFrameClient& operator=(const TFrameClient&) = delete;

  bool Connect(int port);
  bool SendBody(std::string_view body);
  bool SendRaw(std::string_view bytes);
  // The next body, or false after the time-out or when the peer closed.
  bool NextBody(std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True when the peer closes the connection within the time-out.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  int fd_ = -1;
  TFrameSplitter splitter_;
  std::deque<std::string> ready_;
  bool closed_ = false;
};

struct TMessage {
  uint32_t Tag = 0;
  uint16_t Code = 0;
  std::string Payload;
};

// A trading client: requests with tags, pushes kept in arrival order.
class TTradeClient {
 public:
  bool Connect(int port) { return client_.Connect(port); }
  // Sends a request and waits for the reply with its tag.
  bool Request(uint16_t code, std::string_view payload, TMessage& reply);
  bool Post(uint16_t code, std::string_view payload);
  // The first push with that code (earlier pushes of other codes stay queued).
  bool WaitPush(uint16_t code, TMessage& push,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Log-in with the account number and password: the reply code.
  uint16_t Login(const std::string& custId, const std::string& password, int itype,
                 int32_t* resultCode = nullptr);
  void DropPushes() { pushes_.clear(); }
  TFrameClient& Frames() { return client_; }

 private:
  bool Receive(std::chrono::milliseconds timeout);
  TFrameClient client_;
  uint32_t nextTag_ = 1;
  std::deque<TMessage> pushes_;
  std::map<uint32_t, TMessage> replies_;
};

int32_t ResultCodeOf(const TMessage& reply);  // the int32 of a refusal
