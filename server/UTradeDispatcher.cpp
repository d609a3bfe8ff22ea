#include "server/UTradeDispatcher.h"

#include <algorithm>

#include "Public/ToolsUtils.h"
#include "net/protocol/UEnvelope.h"
#include "net/protocol/UTradeWire.h"

namespace {
constexpr int kHistoryLimit = 5000;  // the most recent closed trades a query returns

std::string TradeRefusal(int32_t code) {
  return EncodeTradeResult(Refusal(code));
}
}  // namespace

int TTradeDispatcher::LoginDelayMs(const std::string& peer, const std::string& custId) const {
  int failures = 0;
  for (const std::string& key : {"ip:" + peer, "id:" + custId}) {
    auto it = failures_.find(key);
    if (it != failures_.end()) failures = std::max(failures, it->second);
  }
  // Three free attempts, then 250 ms doubling up to 8 s.
  if (failures < 3) return 0;
  return std::min(250 << std::min(failures - 3, 5), 8000);
}

void TTradeDispatcher::NoteLogin(const std::string& peer, const std::string& custId, bool failed) {
  if (failures_.size() > 100000) failures_.clear();  // bounded memory under a scan
  for (const std::string& key : {"ip:" + peer, "id:" + custId}) {
    if (failed)
      ++failures_[key];
    else
      failures_.erase(key);
  }
}

void TTradeDispatcher::HandleLogin(TTradeSessionBase& session, uint32_t tag,
                                   std::string_view payload) {
  TCustomerItem request;
  if (!ReadRecordPayload(payload, request)) {
    session.Malformed("log-in record");
    session.Send(tag, trade_code::kRefused, Int32Payload(result_code::kSerialize));
    return;
  }
  TAccount* account = nullptr;
  const std::string custId = UpperCase(Trim(request.CustId));
  const int32_t err = book_.Login(request, session.PeerAddress, account);
  const int delay = err ? LoginDelayMs(session.PeerAddress, custId) : 0;
  NoteLogin(session.PeerAddress, custId, err != 0);
  if (err) {
    LogFmt("trade: log-in of %s from %s refused with %d", custId.c_str(),
           session.PeerAddress.c_str(), err);
    session.Send(tag, trade_code::kRefused, Int32Payload(err), delay);
    return;
  }
  session.Account = account;
  session.Send(tag, trade_code::kLoginOk, book_.CustomerPayload(*account));
}

void TTradeDispatcher::Handle(TTradeSessionBase& session, std::string_view body) {
  TEnvelope e;
  if (!DecodeEnvelope(body, e)) return;  // a keep-alive (CR) carries no envelope
  const uint32_t tag = e.Tag;
  const std::string_view payload = e.Payload;
  auto reply = [&](uint16_t code, std::string_view data) { session.Send(tag, code, data); };
  auto refuse = [&](int32_t result) {
    session.Send(tag, trade_code::kRefused, Int32Payload(result));
  };
  auto push = [&](uint16_t code, std::string_view data) { session.Send(0, code, data); };

  switch (e.Code) {
    case kPingCode:
      reply(kPingCode, {});
      return;
    case trade_code::kLogin:
    case trade_code::kReLogin:
      HandleLogin(session, tag, payload);
      return;
    case trade_code::kRegister: {
      TCustomerItem request, created;
      if (!ReadRecordPayload(payload, request)) {
        session.Malformed("registration record");
        refuse(result_code::kSerialize);
        return;
      }
      const int32_t err = book_.Register(request, created);
      if (err) return refuse(err);
      session.Registered = true;
      reply(trade_code::kOk, RecordBytes(created));
      return;
    }
    default:
      break;
  }

  TAccount* account = session.Account;
  if (!account) {
    LogFmt("trade: code %u before log-in from %s", e.Code, session.PeerAddress.c_str());
    if (e.Code == trade_code::kNewOrder)
      push(trade_code::kMarketResult, TradeRefusal(result_code::kOperationRefused));
    else if (e.Code == trade_code::kCloseOrder)
      push(trade_code::kCloseResult, TradeRefusal(result_code::kOperationRefused));
    else if (e.Code == trade_code::kCloseAll)
      push(trade_code::kCloseAllResult, TradeRefusal(result_code::kOperationRefused));
    else if (tag != 0)
      refuse(result_code::kOperationRefused);
    return;
  }
  const std::string& me = account->Customer.CustId;
  auto own = [&](std::string_view custId) { return SameText(Trim(custId), me); };
  auto notOwn = [&](const char* what) {
    LogFmt("trade: %s of %s refused: names another account", what, me.c_str());
    refuse(result_code::kBadAccount);
  };
  auto malformed = [&](const char* what) {
    session.Malformed(what);
    refuse(result_code::kSerialize);
  };

  switch (e.Code) {
    case trade_code::kSysParams:
      reply(trade_code::kSysParams, book_.ParamsPayload());
      return;
    case trade_code::kProducts:
      reply(trade_code::kProducts, book_.ProductsPayload());
      return;
    case trade_code::kCompany: {
      std::string record;
      const std::string compId = Trim(payload);
      const bool allowed = SameText(compId, "root") || SameText(compId, account->Customer.CompId);
      if (!allowed || !book_.CompanyPayload(compId, record))
        return refuse(result_code::kOperationRefused);
      reply(trade_code::kCompany, record);
      return;
    }
    case trade_code::kCompParams:
      if (!SameText(Trim(payload), account->Customer.CompId))
        return refuse(result_code::kOperationRefused);
      reply(trade_code::kCompParams, book_.CompParamsPayload(Trim(payload)));
      return;
    case trade_code::kCustomer:
      if (!own(payload)) return notOwn("customer load");
      reply(trade_code::kCustomer, book_.CustomerPayload(*account));
      return;
    case trade_code::kBills:
    case trade_code::kHistory: {
      TCustBill_Query q;
      if (!ReadRecordPayload(payload, q)) return malformed("bill query");
      if (!own(q.CustId)) return notOwn("bill query");
      if (e.Code == trade_code::kBills)
        reply(trade_code::kBills, book_.BillsPayload(*account, q.BillState));
      else
        reply(trade_code::kHistory,
              book_.HistoryPayload(*account, q.dtStart, q.dtEnd, kHistoryLimit));
      return;
    }
    case trade_code::kFunds:
    case trade_code::kFundSumms: {
      TCustFund_Query q;
      if (!ReadRecordPayload(payload, q)) return malformed("fund query");
      if (!own(q.CustId)) return notOwn("fund query");
      if (e.Code == trade_code::kFunds)
        reply(trade_code::kFunds, book_.FundsPayload(*account, q.dtStart, q.dtEnd, q.stype));
      else
        reply(trade_code::kFundSumms, book_.FundSummPayload(*account, q.dtStart, q.dtEnd));
      return;
    }
    case trade_code::kChangePassword: {
      TPasswordChange change;
      if (!DecodePasswordChange(payload, change)) {
        session.Malformed("password change");
        return refuse(result_code::kPasswordChangeFailed);
      }
      if (!own(change.CustId)) return notOwn("password change");
      const int32_t err = book_.ChangePassword(*account, change.NewPassword);
      if (err)
        refuse(err);
      else
        reply(trade_code::kOk, {});
      return;
    }
    case trade_code::kCancelOrder:
    case trade_code::kModifyOrder: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return reply(trade_code::kOk, TradeRefusal(result_code::kBadOrder));
      }
      TTradeResult r = e.Code == trade_code::kCancelOrder ? book_.CancelOrder(*account, bill)
                                                          : book_.ModifyOrder(*account, bill);
      reply(trade_code::kOk, EncodeTradeResult(r));
      return;
    }
    case trade_code::kNewOrder: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return push(trade_code::kMarketResult, TradeRefusal(result_code::kBadOrder));
      }
      const bool market = SameText(Trim(bill.stype), "MO");
      const TTradeResult r = book_.NewOrder(*account, bill);
      push(market ? trade_code::kMarketResult : trade_code::kPendingResult, EncodeTradeResult(r));
      return;
    }
    case trade_code::kCloseOrder: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return push(trade_code::kCloseResult, TradeRefusal(result_code::kBadOrder));
      }
      push(trade_code::kCloseResult, EncodeTradeResult(book_.CloseOrder(*account, bill)));
      return;
    }
    case trade_code::kCloseAll:
      if (!own(payload))
        return push(trade_code::kCloseAllResult, TradeRefusal(result_code::kBadAccount));
      push(trade_code::kCloseAllResult, EncodeTradeResult(book_.CloseAll(*account)));
      return;
    case trade_code::kRefresh:
      if (!own(payload)) {
        LogFmt("trade: refresh for another account refused (%s)", me.c_str());
        return;
      }
      push(trade_code::kCustomer, book_.CustomerPayload(*account));
      push(trade_code::kBillsReload, book_.BillsPayload(*account, 1));
      push(trade_code::kPendBillsReload, book_.BillsPayload(*account, 2));
      push(trade_code::kHistory,
           book_.HistoryPayload(*account, book_.Params().ServerNow() - 90, 0, kHistoryLimit));
      return;
    case trade_code::kClientReady: {
      session.Ready = true;
      const std::string mails = book_.TakeUnsentMails(*account);
      if (mails.empty()) return;
      push(trade_code::kMails, mails);
      if (OnMailsTaken) OnMailsTaken(*account, mails);
      return;
    }
    default:
      session.Malformed("unknown code " + std::to_string(e.Code));
      if (tag != 0) refuse(result_code::kOperationRefused);
      return;
  }
}
