#pragma once
// What the trading endpoint does with one received body: decode the
// envelope, find the command's handler in one table, check that the session
// may run it, and let the handler decode the payload, run it against the
// books and produce the reply and pushes. No sockets here, so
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
  // Test switch: the process ends right after an order was executed and
  // committed, before its result is sent.
  bool ExitBeforeOrderResult = false;

 private:
  struct TRequest;
  struct TCommand;
  // The row of a command code; null for an unknown one.
  static const TCommand* FindCommand(uint16_t code);

  void Ping(const TRequest& r);
  void HandleLogin(const TRequest& r);
  void HandleRegister(const TRequest& r);
  void LoadParams(const TRequest& r);
  void LoadProducts(const TRequest& r);
  void LoadCompany(const TRequest& r);
  void LoadCompParams(const TRequest& r);
  void LoadCustomer(const TRequest& r);
  void LoadBills(const TRequest& r);  // bills and closed trades
  void LoadFunds(const TRequest& r);  // fund movements and their summary
  void ChangePassword(const TRequest& r);
  void ChangeOrder(const TRequest& r);  // cancel and modify
  void NewOrder(const TRequest& r);
  void CloseOrder(const TRequest& r);
  void CloseAll(const TRequest& r);
  void Refresh(const TRequest& r);
  void ClientReady(const TRequest& r);

  int LoginDelayMs(const std::string& peer, const std::string& custId) const;
  void NoteLogin(const std::string& peer, const std::string& custId, bool failed);

  TDealerBook& book_;
  std::map<std::string, int> failures_;  // by peer address and by account
};
