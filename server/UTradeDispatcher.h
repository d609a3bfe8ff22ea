#pragma once
// What the trading endpoint does with one received body: decode the
// envelope and the command's payload, check that the session may do it, run
// it against the books and produce the reply and pushes. No sockets here, so
// the whole request path runs in tests, the fuzzer and the benchmarks.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "server/UDealerBook.h"

// One client connection as the dispatcher sees it.
class TTradeSessionBase {
 public:
  virtual ~TTradeSessionBase() = default;
  // Sends an envelope to this client; with a delay when asked (slowed
  // log-in refusals).
  virtual void Send(uint32_t tag, uint16_t code, std::string_view payload, int delayMs = 0) = 0;
  // A malformed message: logged and counted against the client.
  virtual void Malformed(const std::string& why) = 0;

  TAccount* Account = nullptr;  // the account logged in with, if any
  bool Ready = false;           // ClientReady received
  bool Registered = false;      // registered an account on this connection
  std::string PeerAddress;
};

class TTradeDispatcher {
 public:
  explicit TTradeDispatcher(TDealerBook& book) : book_(book) {}

  void Handle(TTradeSessionBase& session, std::string_view body);
  // Called when ClientReady hands out messages, for the account's other
  // ready sessions.
  std::function<void(TAccount& account, const std::string& mails)> OnMailsTaken;

 private:
  void HandleLogin(TTradeSessionBase& session, uint32_t tag, std::string_view payload);
  int LoginDelayMs(const std::string& peer, const std::string& custId) const;
  void NoteLogin(const std::string& peer, const std::string& custId, bool failed);

  TDealerBook& book_;
  std::map<std::string, int> failures_;  // by peer address and by account
};
