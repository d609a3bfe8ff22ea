#include "server/UTradeDispatcher.h"

#include <algorithm>

#include "Public/ToolsUtils.h"
#include "net/protocol/UEnvelope.h"
#include "net/protocol/UTradeWire.h"

namespace {
constexpr uint16_t kLogin = 306, kReLogin = 307, kRegister = 303, kRefresh = 323;
constexpr uint16_t kPassword = 20, kLoadCustomer = 301, kLoadCompany = 2001;
constexpr uint16_t kLoadProducts = 2012, kLoadParams = 2041, kLoadCompParams = 2501;
constexpr uint16_t kLoadBills = 6021, kLoadHistory = 6022, kLoadFunds = 6003;
constexpr uint16_t kLoadFundSumms = 6001, kCancel = 5203, kModify = 5205;
constexpr uint16_t kNewOrder = 5301, kClose = 5304, kCloseAll = 5307, kClientReady = 6501;
constexpr int kHistoryLimit = 5000;  // the most recent closed trades a query returns
constexpr int32_t kSerialisationError = 10003;
constexpr uint16_t kStatusRefused = 5002;

std::string TradeRefusal(int32_t code) {
  TTradeResult r;
  r.Status = kStatusRefused;
  r.Code = static_cast<uint16_t>(code);
  return EncodeTradeResult(r);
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
    session.Send(tag, code::Refused, Int32Payload(kSerialisationError));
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
    session.Send(tag, code::Refused, Int32Payload(err), delay);
    return;
  }
  session.Account = account;
  session.Send(tag, code::LoginOk, book_.CustomerPayload(*account));
}

void TTradeDispatcher::Handle(TTradeSessionBase& session, std::string_view body) {
  TEnvelope e;
  if (!DecodeEnvelope(body, e)) return;  // a keep-alive (CR) carries no envelope
  const uint32_t tag = e.Tag;
  const std::string_view payload = e.Payload;
  auto reply = [&](uint16_t code, std::string_view data) { session.Send(tag, code, data); };
  auto refuse = [&](int32_t result) { session.Send(tag, code::Refused, Int32Payload(result)); };
  auto push = [&](uint16_t code, std::string_view data) { session.Send(0, code, data); };

  switch (e.Code) {
    case kPingCode:
      reply(kPingCode, {});
      return;
    case kLogin:
    case kReLogin:
      HandleLogin(session, tag, payload);
      return;
    case kRegister: {
      TCustomerItem request, created;
      if (!ReadRecordPayload(payload, request)) {
        session.Malformed("registration record");
        refuse(kSerialisationError);
        return;
      }
      const int32_t err = book_.Register(request, created);
      if (err) return refuse(err);
      session.Registered = true;
      reply(code::Success, RecordBytes(created));
      return;
    }
    default:
      break;
  }

  TAccount* account = session.Account;
  if (!account) {
    LogFmt("trade: code %u before log-in from %s", e.Code, session.PeerAddress.c_str());
    if (e.Code == kNewOrder)
      push(code::MarketResult, TradeRefusal(result::OperationRefused));
    else if (e.Code == kClose)
      push(code::CloseResult, TradeRefusal(result::OperationRefused));
    else if (e.Code == kCloseAll)
      push(code::CloseAllResult, TradeRefusal(result::OperationRefused));
    else if (tag != 0)
      refuse(result::OperationRefused);
    return;
  }
  const std::string& me = account->Customer.CustId;
  auto own = [&](std::string_view custId) { return SameText(Trim(custId), me); };
  auto notOwn = [&](const char* what) {
    LogFmt("trade: %s of %s refused: names another account", what, me.c_str());
    refuse(result::BadAccount);
  };
  auto malformed = [&](const char* what) {
    session.Malformed(what);
    refuse(kSerialisationError);
  };

  switch (e.Code) {
    case kLoadParams:
      reply(kLoadParams, book_.ParamsPayload());
      return;
    case kLoadProducts:
      reply(kLoadProducts, book_.ProductsPayload());
      return;
    case kLoadCompany: {
      std::string record;
      const std::string compId = Trim(payload);
      const bool allowed = SameText(compId, "root") || SameText(compId, account->Customer.CompId);
      if (!allowed || !book_.CompanyPayload(compId, record))
        return refuse(result::OperationRefused);
      reply(kLoadCompany, record);
      return;
    }
    case kLoadCompParams:
      if (!SameText(Trim(payload), account->Customer.CompId))
        return refuse(result::OperationRefused);
      reply(kLoadCompParams, book_.CompParamsPayload(Trim(payload)));
      return;
    case kLoadCustomer:
      if (!own(payload)) return notOwn("customer load");
      reply(kLoadCustomer, book_.CustomerPayload(*account));
      return;
    case kLoadBills:
    case kLoadHistory: {
      TCustBill_Query q;
      if (!ReadRecordPayload(payload, q)) return malformed("bill query");
      if (!own(q.CustId)) return notOwn("bill query");
      if (e.Code == kLoadBills)
        reply(kLoadBills, book_.BillsPayload(*account, q.BillState));
      else
        reply(kLoadHistory, book_.HistoryPayload(*account, q.dtStart, q.dtEnd, kHistoryLimit));
      return;
    }
    case kLoadFunds:
    case kLoadFundSumms: {
      TCustFund_Query q;
      if (!ReadRecordPayload(payload, q)) return malformed("fund query");
      if (!own(q.CustId)) return notOwn("fund query");
      if (e.Code == kLoadFunds)
        reply(kLoadFunds, book_.FundsPayload(*account, q.dtStart, q.dtEnd, q.stype));
      else
        reply(kLoadFundSumms, book_.FundSummPayload(*account, q.dtStart, q.dtEnd));
      return;
    }
    case kPassword: {
      TPasswordChange change;
      if (!DecodePasswordChange(payload, change)) {
        session.Malformed("password change");
        return refuse(result::PasswordChangeFailed);
      }
      if (!own(change.CustId)) return notOwn("password change");
      const int32_t err = book_.ChangePassword(*account, change.NewPassword);
      if (err)
        refuse(err);
      else
        reply(code::Success, {});
      return;
    }
    case kCancel:
    case kModify: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return reply(code::Success, TradeRefusal(result::BadOrder));
      }
      TTradeResult r =
          e.Code == kCancel ? book_.CancelOrder(*account, bill) : book_.ModifyOrder(*account, bill);
      reply(code::Success, EncodeTradeResult(r));
      return;
    }
    case kNewOrder: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return push(code::MarketResult, TradeRefusal(result::BadOrder));
      }
      const bool market = SameText(Trim(bill.stype), "MO");
      const TTradeResult r = book_.NewOrder(*account, bill);
      push(market ? code::MarketResult : code::PendingResult, EncodeTradeResult(r));
      return;
    }
    case kClose: {
      TCustBillItem bill;
      if (!ReadRecordPayload(payload, bill)) {
        session.Malformed("bill record");
        return push(code::CloseResult, TradeRefusal(result::BadOrder));
      }
      push(code::CloseResult, EncodeTradeResult(book_.CloseOrder(*account, bill)));
      return;
    }
    case kCloseAll:
      if (!own(payload)) return push(code::CloseAllResult, TradeRefusal(result::BadAccount));
      push(code::CloseAllResult, EncodeTradeResult(book_.CloseAll(*account)));
      return;
    case kRefresh:
      if (!own(payload)) {
        LogFmt("trade: refresh for another account refused (%s)", me.c_str());
        return;
      }
      push(code::Customer, book_.CustomerPayload(*account));
      push(code::PositionsReload, book_.BillsPayload(*account, 1));
      push(code::PendingReload, book_.BillsPayload(*account, 2));
      push(code::History,
           book_.HistoryPayload(*account, book_.Params().ServerNow() - 90, 0, kHistoryLimit));
      return;
    case kClientReady: {
      session.Ready = true;
      const std::string mails = book_.TakeUnsentMails(*account);
      if (mails.empty()) return;
      push(code::Mails, mails);
      if (OnMailsTaken) OnMailsTaken(*account, mails);
      return;
    }
    default:
      session.Malformed("unknown code " + std::to_string(e.Code));
      if (tag != 0) refuse(result::OperationRefused);
      return;
  }
}
