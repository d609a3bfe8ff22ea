/*
 * Routes each trade-session request to a handler by its message code. Handle decodes the envelope
 * and looks the code up in a fixed table. It refuses commands that need a log-in when none has
 * happened, then calls the handler with a TRequest holding the session, tag, payload and account.
 * Handlers read the payload, check where required that it names the logged-in account, delegate to
 * book_, and answer as a tagged reply or an untagged push. Log-in failures are counted per peer
 * address and per customer id, and the counts delay later refusals.
 */
#include "server/UTradeDispatcher.h"

#include <algorithm>
#include <cstdlib>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "protocol/UEnvelope.h"
#include "protocol/UTradeWire.h"

namespace {
constexpr int kHistoryLimit = 5000;  // the most recent closed trades a query returns

std::string TradeRefusal(int32_t code) {
  return EncodeTradeResult(Refusal(code));
}
}  // namespace

// What one handler gets: the session, the request's tag and payload, and the
// account logged in with (null for the commands that need none).
struct TTradeDispatcher::TRequest {
  TTradeSessionBase& Session;
  uint16_t Code;
  uint32_t Tag;
  std::string_view Payload;
  TAccount* Account;

  // A reply carries the request's tag, while a push carries tag 0.
  void Reply(uint16_t code, std::string_view data) const { Session.Send(Tag, code, data); }
  void Push(uint16_t code, std::string_view data) const { Session.Send(0, code, data); }
  void Refuse(int32_t result) const {
    Session.Send(Tag, trade_code::kRefused, Int32Payload(result));
  }
  // Reports the request to the session and also answers it with the serialisation refusal.
  void Malformed(const char* what) const {
    Session.Malformed(what);
    Refuse(result_code::kSerialize);
  }
  // A request may name its own account only.
  bool Own(std::string_view custId) const {
    // Account is non-null here, because only handlers of commands that need a log-in call this.
    // Ids match trimmed and without regard to case.
    return SameText(Trim(custId), Account->Customer.CustId);
  }
  void NotOwn(const char* what) const {
    LogFmt("trade: %s of %s refused: names another account", what,
           Account->Customer.CustId.c_str());
    Refuse(result_code::kBadAccount);
  }
};

// One row a command: its handler, whether it needs a log-in, and for the
// one-way orders the push that carries their refusal.
struct TTradeDispatcher::TCommand {
  uint16_t Code;
  void (TTradeDispatcher::*Handler)(const TRequest&);
  bool NeedsAccount;
  uint16_t ResultPush;  // 0: the refusal is a reply (when the request has a tag)
};

const TTradeDispatcher::TCommand* TTradeDispatcher::FindCommand(uint16_t code) {
  using D = TTradeDispatcher;
  // Looked up linearly, so the first row with a code wins. Codes that share a handler are told
  // apart by r.Code inside it.
  static const TCommand kCommands[] = {
      {kPingCode, &D::Ping, false, 0},
      {trade_code::kLogin, &D::HandleLogin, false, 0},
      {trade_code::kReLogin, &D::HandleLogin, false, 0},
      {trade_code::kRegister, &D::HandleRegister, false, 0},
      {trade_code::kSysParams, &D::LoadParams, true, 0},
      {trade_code::kProducts, &D::LoadProducts, true, 0},
      {trade_code::kCompany, &D::LoadCompany, true, 0},
      {trade_code::kCompParams, &D::LoadCompParams, true, 0},
      {trade_code::kCustomer, &D::LoadCustomer, true, 0},
      {trade_code::kBills, &D::LoadBills, true, 0},
      {trade_code::kHistory, &D::LoadBills, true, 0},
      {trade_code::kFunds, &D::LoadFunds, true, 0},
      {trade_code::kFundSumms, &D::LoadFunds, true, 0},
      {trade_code::kChangePassword, &D::ChangePassword, true, 0},
      {trade_code::kCancelOrder, &D::ChangeOrder, true, 0},
      {trade_code::kModifyOrder, &D::ChangeOrder, true, 0},
      {trade_code::kNewOrder, &D::NewOrder, true, trade_code::kMarketResult},
      {trade_code::kCloseOrder, &D::CloseOrder, true, trade_code::kCloseResult},
      {trade_code::kCloseAll, &D::CloseAll, true, trade_code::kCloseAllResult},
      {trade_code::kRefresh, &D::Refresh, true, 0},
      {trade_code::kClientReady, &D::ClientReady, true, 0},
  };
  for (const TCommand& c : kCommands)
    if (c.Code == code) return &c;
  return nullptr;
}

void TTradeDispatcher::Handle(TTradeSessionBase& session, std::string_view body) {
  TEnvelope e;
  // Bodies that decode to no envelope are dropped without any answer.
  if (!DecodeEnvelope(body, e)) return;  // a keep-alive (CR) carries no envelope
  const TRequest request{session, e.Code, e.Tag, e.Payload, session.Account};
  const TCommand* command = FindCommand(e.Code);
  if (!command) {
    session.Malformed("unknown code " + std::to_string(e.Code));
    // A request without a tag gets no refusal.
    if (e.Tag != 0) request.Refuse(result_code::kOperationRefused);
    return;
  }
  if (command->NeedsAccount && !session.Account) {
    LogFmt("trade: code %u before log-in from %s", e.Code, session.PeerAddress.c_str());
    // One-way orders carry their refusal on their result push. Other commands get a tagged
    // refusal, or none when they have no tag.
    if (command->ResultPush)
      request.Push(command->ResultPush, TradeRefusal(result_code::kOperationRefused));
    else if (e.Tag != 0)
      request.Refuse(result_code::kOperationRefused);
    return;
  }
  (this->*command->Handler)(request);
}

// ---- Log-in and registration ---------------------------------------------------

int TTradeDispatcher::LoginDelayMs(const std::string& peer, const std::string& custId) const {
  int failures = 0;
  for (const std::string& key : {"ip:" + peer, "id:" + custId}) {
    auto it = failures_.find(key);
    // The larger of the address count and the id count decides the delay.
    if (it != failures_.end()) failures = std::max(failures, it->second);
  }
  // Three free attempts, then 250 ms doubling up to 8 s.
  if (failures < 3) return 0;
  // For example, 3 failures give 250 ms, 5 give 1000 ms, and 8 or more give 250 << 5 = 8000 ms.
  return std::min(250 << std::min(failures - 3, 5), 8000);
}

void TTradeDispatcher::NoteLogin(const std::string& peer, const std::string& custId, bool failed) {
  // Clearing every count also resets every delay.
  if (failures_.size() > 100000) failures_.clear();  // bounded memory under a scan
  for (const std::string& key : {"ip:" + peer, "id:" + custId}) {
    // A failure counts against both keys, and a success clears both.
    if (failed)
      ++failures_[key];
    else
      failures_.erase(key);
  }
}

void TTradeDispatcher::Ping(const TRequest& r) {
  r.Reply(kPingCode, {});
}

void TTradeDispatcher::HandleLogin(const TRequest& r) {
  TTradeSessionBase& session = r.Session;
  TCustomerItem request;
  if (!ReadRecordPayload(r.Payload, request)) return r.Malformed("log-in record");
  TAccount* account = nullptr;
  const std::string custId = UpperCase(Trim(request.CustId));
  const int32_t err = book_.Login(request, session.PeerAddress, account);
  // The delay is worked out before this failure is counted. A third straight failure is therefore
  // still answered at once, and a fourth waits 250 ms.
  const int delay = err ? LoginDelayMs(session.PeerAddress, custId) : 0;
  NoteLogin(session.PeerAddress, custId, err != 0);
  if (err) {
    LogFmt("trade: log-in of %s from %s refused with %d", custId.c_str(),
           session.PeerAddress.c_str(), err);
    // The refusal is sent after the delay; a success is never delayed.
    session.Send(r.Tag, trade_code::kRefused, Int32Payload(err), delay);
    return;
  }
  // Once Account is set, this session may run the commands that need a log-in.
  session.Account = account;
  r.Reply(trade_code::kLoginOk, book_.CustomerPayload(*account));
}

void TTradeDispatcher::HandleRegister(const TRequest& r) {
  TCustomerItem request, created;
  if (!ReadRecordPayload(r.Payload, request)) return r.Malformed("registration record");
  const int32_t err = book_.Register(request, created);
  if (err) return r.Refuse(err);
  // The session is marked registered only when the book accepted the record.
  r.Session.Registered = true;
  r.Reply(trade_code::kOk, RecordBytes(created));
}

// ---- Loads -----------------------------------------------------------------------

void TTradeDispatcher::LoadParams(const TRequest& r) {
  r.Reply(trade_code::kSysParams, book_.ParamsPayload());
}

void TTradeDispatcher::LoadProducts(const TRequest& r) {
  r.Reply(trade_code::kProducts, book_.ProductsPayload());
}

void TTradeDispatcher::LoadCompany(const TRequest& r) {
  std::string record;
  const std::string compId = Trim(r.Payload);
  // Only the "root" company or the account's own company may be loaded.
  const bool allowed = SameText(compId, "root") || SameText(compId, r.Account->Customer.CompId);
  if (!allowed || !book_.CompanyPayload(compId, record))
    return r.Refuse(result_code::kOperationRefused);
  r.Reply(trade_code::kCompany, record);
}

void TTradeDispatcher::LoadCompParams(const TRequest& r) {
  const std::string compId = Trim(r.Payload);
  // Only the account's own company parameters are served.
  if (!SameText(compId, r.Account->Customer.CompId))
    return r.Refuse(result_code::kOperationRefused);
  r.Reply(trade_code::kCompParams, book_.CompParamsPayload(compId));
}

void TTradeDispatcher::LoadCustomer(const TRequest& r) {
  // The payload is the customer id itself.
  if (!r.Own(r.Payload)) return r.NotOwn("customer load");
  r.Reply(trade_code::kCustomer, book_.CustomerPayload(*r.Account));
}

void TTradeDispatcher::LoadBills(const TRequest& r) {
  TCustBill_Query q;
  if (!ReadRecordPayload(r.Payload, q)) return r.Malformed("bill query");
  if (!r.Own(q.CustId)) return r.NotOwn("bill query");
  // A history query returns at most kHistoryLimit closed trades in its range.
  if (r.Code == trade_code::kBills)
    r.Reply(trade_code::kBills, book_.BillsPayload(*r.Account, q.BillState));
  else
    r.Reply(trade_code::kHistory,
            book_.HistoryPayload(*r.Account, q.dtStart, q.dtEnd, kHistoryLimit));
}

void TTradeDispatcher::LoadFunds(const TRequest& r) {
  TCustFund_Query q;
  if (!ReadRecordPayload(r.Payload, q)) return r.Malformed("fund query");
  if (!r.Own(q.CustId)) return r.NotOwn("fund query");
  if (r.Code == trade_code::kFunds)
    r.Reply(trade_code::kFunds, book_.FundsPayload(*r.Account, q.dtStart, q.dtEnd, q.stype));
  else
    r.Reply(trade_code::kFundSumms, book_.FundSummPayload(*r.Account, q.dtStart, q.dtEnd));
}

// ---- Account and orders ------------------------------------------------------------

void TTradeDispatcher::ChangePassword(const TRequest& r) {
  TPasswordChange change;
  if (!DecodePasswordChange(r.Payload, change)) {
    r.Session.Malformed("password change");
    // An unreadable change is reported and also refused with the password-change code.
    return r.Refuse(result_code::kPasswordChangeFailed);
  }
  if (!r.Own(change.CustId)) return r.NotOwn("password change");
  if (const int32_t err = book_.ChangePassword(*r.Account, change.NewPassword))
    return r.Refuse(err);
  r.Reply(trade_code::kOk, {});
}

void TTradeDispatcher::ChangeOrder(const TRequest& r) {
  TCustBillItem bill;
  if (!ReadRecordPayload(r.Payload, bill)) {
    r.Session.Malformed("bill record");
    // An unreadable record still gets a kOk reply, carrying a refusal result in the same form as a
    // book outcome.
    return r.Reply(trade_code::kOk, TradeRefusal(result_code::kBadOrder));
  }
  const TTradeResult result = r.Code == trade_code::kCancelOrder
                                  ? book_.CancelOrder(*r.Account, bill)
                                  : book_.ModifyOrder(*r.Account, bill);
  r.Reply(trade_code::kOk, EncodeTradeResult(result));
}

void TTradeDispatcher::NewOrder(const TRequest& r) {
  TCustBillItem bill;
  if (!ReadRecordPayload(r.Payload, bill)) {
    r.Session.Malformed("bill record");
    return r.Push(trade_code::kMarketResult, TradeRefusal(result_code::kBadOrder));
  }
  // Only a market order ("MO") is answered on the market result push. Every other kind goes on the
  // pending result push.
  const bool market = SameText(Trim(bill.stype), "MO");
  const TTradeResult result = book_.NewOrder(*r.Account, bill);
  // A test switch that ends the process after the book executed the order but before the client
  // hears of it.
  if (ExitBeforeOrderResult && result.Status == kTradeStatusExecuted) {
    LogFmt("trade: exiting before the result of ticket %s (test switch)", result.BillId.c_str());
    std::_Exit(3);
  }
  r.Push(market ? trade_code::kMarketResult : trade_code::kPendingResult,
         EncodeTradeResult(result));
}

void TTradeDispatcher::CloseOrder(const TRequest& r) {
  TCustBillItem bill;
  if (!ReadRecordPayload(r.Payload, bill)) {
    r.Session.Malformed("bill record");
    return r.Push(trade_code::kCloseResult, TradeRefusal(result_code::kBadOrder));
  }
  r.Push(trade_code::kCloseResult, EncodeTradeResult(book_.CloseOrder(*r.Account, bill)));
}

void TTradeDispatcher::CloseAll(const TRequest& r) {
  // A close-all for another account is refused on its result push.
  if (!r.Own(r.Payload))
    return r.Push(trade_code::kCloseAllResult, TradeRefusal(result_code::kBadAccount));
  r.Push(trade_code::kCloseAllResult, EncodeTradeResult(book_.CloseAll(*r.Account)));
}

void TTradeDispatcher::Refresh(const TRequest& r) {
  TAccount& account = *r.Account;
  // Another account's refresh is only logged; the client gets no answer.
  if (!r.Own(r.Payload)) {
    LogFmt("trade: refresh for another account refused (%s)", account.Customer.CustId.c_str());
    return;
  }
  // Pushes the customer, the bills of state 1, the bills of state 2 and the history, in that
  // order.
  r.Push(trade_code::kCustomer, book_.CustomerPayload(account));
  r.Push(trade_code::kBillsReload, book_.BillsPayload(account, 1));
  r.Push(trade_code::kPendBillsReload, book_.BillsPayload(account, 2));
  r.Push(trade_code::kHistory,
         book_.HistoryPayload(account, book_.Params().ServerNow() - 90, 0, kHistoryLimit));
}

void TTradeDispatcher::ClientReady(const TRequest& r) {
  // The session is marked ready even when there is no mail to send.
  r.Session.Ready = true;
  const std::string mails = book_.TakeUnsentMails(*r.Account);
  if (mails.empty()) return;
  r.Push(trade_code::kMails, mails);
  // The callback runs only after non-empty mails were pushed.
  if (OnMailsTaken) OnMailsTaken(*r.Account, mails);
}
