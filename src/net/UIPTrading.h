#pragma once
// The request/reply channel to the trading server. Each request takes one of
// 100 slots; its tag travels in the envelope and comes back in the reply,
// which wakes the caller waiting in a nested event loop. Messages with tag 0
// are server pushes, and so is a late reply to a request of this connection
// that timed out; a reply with any other tag is dropped with a log line.
// A lost connection ends every waiting request at once.
//
// Liveness: an idle connection is probed with the ping request (0xFFFF),
// the one request every dealer answers, even before a log-in; its tag has
// no slot, and its reply is taken in silently.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "net/UIPServer.h"

class TIPClientTrading : public TIPClientBase {
 public:
  static constexpr int kPoolSize = 100;
  static constexpr int kPingPayloadSize = 1024;

  explicit TIPClientTrading(QObject* parent = nullptr);

  int TimeOut = 5000;  // longest wait for a reply, milliseconds
  // An unsolicited message: a push, or a reply that came after its time-out.
  std::function<void(TIPClientTrading* sender, uint16_t code, std::string_view data)> OnRecvCommand;

  // Sends a request and waits for its reply while the event loop runs. True
  // when the reply came: `replyCode` and `replyData` describe it; the data
  // stays valid until the same slot receives its next reply.
  bool SendData(uint16_t code, std::string_view data, int16_t& replyCode,
                std::string_view& replyData);
  // A one-way message (tag 0); true when the bytes were handed to the socket.
  // False at once while a lost connection waits to be re-established: the
  // message would reach a server that has not logged us in again.
  bool PostData(uint16_t code, std::string_view data);
  // Connects to host:port with a one-second socket time-out and times one
  // request with code 0xFFFF. The channel's host and port are restored after
  // a probe that connected.
  bool PingServer(const std::string& host, int port, int& elapsedMs);

 protected:
  void DoClientRevData(std::string_view data) override;
  void DoConnected() override;
  void DoDisconnected() override;
  void DoProbe() override;

 private:
  // The tags of timed-out requests whose late replies are still welcome.
  static constexpr size_t kMaxAbandoned = 1000;

  struct TSlot {
    uint32_t Tag = 0;
    bool InUse = false;
    bool Replied = false;
    bool Dropped = false;  // the connection ended while it waited
    std::string Reply;  // the whole reply message, envelope included
    QEventLoop* Waiter = nullptr;
  };

  int TakeSlot();  // -1 when the pool is exhausted
  uint32_t NextTag(int slot);
  bool EnsureConnected();

  std::array<TSlot, kPoolSize> slots_;
  std::deque<uint32_t> abandoned_;  // on the current connection, oldest first
  int cursor_ = 0;
  uint32_t sequence_ = 0;
};
