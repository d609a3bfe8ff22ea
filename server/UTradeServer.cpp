#include "server/UTradeServer.h"

#include <QPointer>
#include <QTimer>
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

std::string Upper(std::string_view text) { return UpperCase(Trim(text)); }
}  // namespace

struct TTradeServer::TSession {
  TFramedPeer* Peer = nullptr;
  TAccount* Account = nullptr;
  bool Ready = false;
  std::string PeerAddress;
};

TTradeServer::TTradeServer(TDealerBook& book, QObject* parent) : QObject(parent), book_(book) {
  connect(&server_, &QTcpServer::newConnection, this, &TTradeServer::Accept);
}

TTradeServer::~TTradeServer() {
  for (auto& [peer, session] : sessions_) peer->disconnect(this);
}

bool TTradeServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  if (server_.listen(address, port)) return true;
  error = "trade port: " + server_.errorString();
  return false;
}

void TTradeServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto* peer = new TFramedPeer(socket, TPeerLimits{}, "trade", this);
    auto session = std::make_unique<TSession>();
    session->Peer = peer;
    session->PeerAddress = socket->peerAddress().toString().toStdString();
    TSession* s = session.get();
    sessions_[peer] = std::move(session);
    peer->OnBody = [this, s](std::string_view body) { Handle(*s, body); };
    connect(peer, &TFramedPeer::Closed, this, &TTradeServer::Remove);
  }
}

void TTradeServer::Remove(TFramedPeer* peer) {
  auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;
  peer->OnBody = nullptr;
  sessions_.erase(it);
  peer->deleteLater();
}

void TTradeServer::Reply(TSession& session, uint32_t tag, uint16_t code,
                         std::string_view payload) {
  session.Peer->Send(EncodeEnvelope(tag, code, payload));
}

void TTradeServer::Push(TSession& session, uint16_t code, std::string_view payload) {
  session.Peer->Send(EncodeEnvelope(0, code, payload));
}

void TTradeServer::Refuse(TSession& session, uint32_t tag, int32_t resultCode) {
  Reply(session, tag, code::Refused, Int32Payload(resultCode));
}

void TTradeServer::DeliverPush(const TBookPush& push) {
  std::string body = EncodeEnvelope(0, push.Code, push.Payload);
  for (auto& [peer, session] : sessions_)
    if (session->Account && SameText(session->Account->Customer.CustId, push.CustId))
      peer->Send(body);
}

void TTradeServer::DeliverMails() {
  std::map<TAccount*, std::string> mails;
  for (auto& [peer, session] : sessions_)
    if (session->Ready && session->Account && !mails.count(session->Account))
      mails[session->Account] = book_.TakeUnsentMails(*session->Account);
  for (auto& [peer, session] : sessions_)
    if (session->Ready && session->Account && !mails[session->Account].empty())
      Push(*session, code::Mails, mails[session->Account]);
}

int TTradeServer::Kick(const std::string& custId) {
  std::vector<TFramedPeer*> kicked;
  for (auto& [peer, session] : sessions_)
    if (session->Account && SameText(session->Account->Customer.CustId, custId)) {
      Push(*session, code::ForcedExit, {});
      kicked.push_back(peer);
    }
  for (TFramedPeer* peer : kicked) peer->Close();
  return static_cast<int>(kicked.size());
}

void TTradeServer::DropAll() {
  std::vector<TFramedPeer*> peers;
  for (auto& [peer, session] : sessions_) peers.push_back(peer);
  for (TFramedPeer* peer : peers) peer->Abort();
}

int TTradeServer::LoginDelayMs(const std::string& peerKey, const std::string& custId) const {
  int failures = 0;
  for (const std::string& key : {"ip:" + peerKey, "id:" + custId}) {
    auto it = failures_.find(key);
    if (it != failures_.end()) failures = std::max(failures, it->second);
  }
  if (failures < 3) return 0;
  return std::min(250 << std::min(failures - 3, 5), 8000);
}

void TTradeServer::NoteLoginFailure(const std::string& peerKey, const std::string& custId,
                                    bool failed) {
  for (const std::string& key : {"ip:" + peerKey, "id:" + custId}) {
    if (failed)
      ++failures_[key];
    else
      failures_.erase(key);
  }
  if (failures_.size() > 100000) failures_.clear();  // bounded memory under a scan
}

void TTradeServer::HandleLogin(TSession& session, uint32_t tag, std::string_view payload) {
  TCustomerItem request;
  if (!ReadRecordPayload(payload, request)) {
    session.Peer->Malformed("log-in record");
    Refuse(session, tag, 10003);
    return;
  }
  TAccount* account = nullptr;
  const std::string custId = Upper(request.CustId);
  int32_t err = book_.Login(request, session.PeerAddress, account);
  int delay = err ? LoginDelayMs(session.PeerAddress, custId) : 0;
  NoteLoginFailure(session.PeerAddress, custId, err != 0);
  if (err) {
    LogFmt("trade: log-in of %s from %s refused with %d", custId.c_str(),
           session.PeerAddress.c_str(), err);
    QPointer<TFramedPeer> peer = session.Peer;
    TSession* s = &session;
    QTimer::singleShot(delay, this, [this, peer, s, tag, err] {
      if (peer && sessions_.count(peer.data())) Refuse(*s, tag, err);
    });
    return;
  }
  session.Account = account;
  Reply(session, tag, code::LoginOk, book_.CustomerPayload(*account));
}

// A text payload naming the session's own account.
bool TTradeServer::OwnText(TSession& session, std::string_view payload) {
  return SameText(Trim(payload), session.Account->Customer.CustId);
}

void TTradeServer::Handle(TSession& session, std::string_view body) {
  TEnvelope e;
  if (!DecodeEnvelope(body, e)) return;  // a keep-alive (CR) carries no envelope
  const uint32_t tag = e.Tag;
  std::string_view payload = e.Payload;

  switch (e.Code) {
    case kPingCode:
      Reply(session, tag, kPingCode, {});
      return;
    case kLogin:
    case kReLogin:
      HandleLogin(session, tag, payload);
      return;
    case kRegister: {
      TCustomerItem request, created;
      if (!ReadRecordPayload(payload, request)) {
        session.Peer->Malformed("registration record");
        Refuse(session, tag, 10003);
        return;
      }
      int32_t err = book_.Register(request, created);
      if (err) Refuse(session, tag, err);
      else Reply(session, tag, code::Success, RecordBytes(created));
      return;
    }
    default:
      break;
  }

  TAccount* account = session.Account;
  auto tradeRefusal = [&](uint16_t resultCode, int32_t err) {
    TTradeResult r;
    r.Status = 5002;
    r.Code = static_cast<uint16_t>(err);
    Push(session, resultCode, EncodeTradeResult(r));
  };
  if (!account) {
    LogFmt("trade: code %u before log-in from %s", e.Code, session.PeerAddress.c_str());
    if (e.Code == kNewOrder) tradeRefusal(code::MarketResult, result::OperationRefused);
    else if (e.Code == kClose) tradeRefusal(code::CloseResult, result::OperationRefused);
    else if (e.Code == kCloseAll) tradeRefusal(code::CloseAllResult, result::OperationRefused);
    else if (tag != 0) Refuse(session, tag, result::OperationRefused);
    return;
  }
  auto readBill = [&](TCustBillItem& bill) {
    if (ReadRecordPayload(payload, bill)) return true;
    session.Peer->Malformed("bill record");
    return false;
  };
  auto refuseNotOwn = [&](const char* what) {
    LogFmt("trade: %s of %s refused: names another account", what,
           account->Customer.CustId.c_str());
    Refuse(session, tag, result::BadAccount);
  };

  switch (e.Code) {
    case kLoadParams:
      Reply(session, tag, kLoadParams, book_.ParamsPayload());
      return;
    case kLoadProducts:
      Reply(session, tag, kLoadProducts, book_.ProductsPayload());
      return;
    case kLoadCompany: {
      std::string record;
      std::string compId = Trim(payload);
      bool allowed = SameText(compId, "root") || SameText(compId, account->Customer.CompId);
      if (!allowed || !book_.CompanyPayload(compId, record)) {
        Refuse(session, tag, result::OperationRefused);
        return;
      }
      Reply(session, tag, kLoadCompany, record);
      return;
    }
    case kLoadCompParams:
      if (!SameText(Trim(payload), account->Customer.CompId)) {
        Refuse(session, tag, result::OperationRefused);
        return;
      }
      Reply(session, tag, kLoadCompParams, book_.CompParamsPayload(Trim(payload)));
      return;
    case kLoadCustomer:
      if (!OwnText(session, payload)) return refuseNotOwn("customer load");
      Reply(session, tag, kLoadCustomer, book_.CustomerPayload(*account));
      return;
    case kLoadBills:
    case kLoadHistory: {
      TCustBill_Query q;
      if (!ReadRecordPayload(payload, q)) {
        session.Peer->Malformed("bill query");
        Refuse(session, tag, 10003);
        return;
      }
      if (!SameText(Trim(q.CustId), account->Customer.CustId)) return refuseNotOwn("bill query");
      if (e.Code == kLoadBills)
        Reply(session, tag, kLoadBills, book_.BillsPayload(*account, q.BillState));
      else
        Reply(session, tag, kLoadHistory,
              book_.HistoryPayload(*account, q.dtStart, q.dtEnd, kHistoryLimit));
      return;
    }
    case kLoadFunds:
    case kLoadFundSumms: {
      TCustFund_Query q;
      if (!ReadRecordPayload(payload, q)) {
        session.Peer->Malformed("fund query");
        Refuse(session, tag, 10003);
        return;
      }
      if (!SameText(Trim(q.CustId), account->Customer.CustId)) return refuseNotOwn("fund query");
      if (e.Code == kLoadFunds)
        Reply(session, tag, kLoadFunds, book_.FundsPayload(*account, q.dtStart, q.dtEnd, q.stype));
      else
        Reply(session, tag, kLoadFundSumms, book_.FundSummPayload(*account, q.dtStart, q.dtEnd));
      return;
    }
    case kPassword: {
      TPasswordChange change;
      if (!DecodePasswordChange(payload, change)) {
        session.Peer->Malformed("password change");
        Refuse(session, tag, result::PasswordChangeFailed);
        return;
      }
      if (!SameText(Trim(change.CustId), account->Customer.CustId))
        return refuseNotOwn("password change");
      int32_t err = book_.ChangePassword(*account, change.NewPassword);
      if (err) Refuse(session, tag, err);
      else Reply(session, tag, code::Success, {});
      return;
    }
    case kCancel:
    case kModify: {
      TCustBillItem bill;
      TTradeResult r;
      if (!readBill(bill)) {
        r.Status = 5002;
        r.Code = static_cast<uint16_t>(result::BadOrder);
      } else {
        r = e.Code == kCancel ? book_.CancelOrder(*account, bill) : book_.ModifyOrder(*account, bill);
      }
      Reply(session, tag, code::Success, EncodeTradeResult(r));
      return;
    }
    case kNewOrder: {
      TCustBillItem bill;
      if (!readBill(bill)) return tradeRefusal(code::MarketResult, result::BadOrder);
      const bool market = SameText(Trim(bill.stype), "MO");
      TTradeResult r = book_.NewOrder(*account, bill);
      Push(session, market ? code::MarketResult : code::PendingResult, EncodeTradeResult(r));
      return;
    }
    case kClose: {
      TCustBillItem bill;
      if (!readBill(bill)) return tradeRefusal(code::CloseResult, result::BadOrder);
      Push(session, code::CloseResult, EncodeTradeResult(book_.CloseOrder(*account, bill)));
      return;
    }
    case kCloseAll:
      if (!OwnText(session, payload))
        return tradeRefusal(code::CloseAllResult, result::BadAccount);
      Push(session, code::CloseAllResult, EncodeTradeResult(book_.CloseAll(*account)));
      return;
    case kRefresh: {
      if (!OwnText(session, payload)) {
        LogFmt("trade: refresh for another account refused (%s)", account->Customer.CustId.c_str());
        return;
      }
      Push(session, code::Customer, book_.CustomerPayload(*account));
      Push(session, code::PositionsReload, book_.BillsPayload(*account, 1));
      Push(session, code::PendingReload, book_.BillsPayload(*account, 2));
      Push(session, code::History,
           book_.HistoryPayload(*account, book_.Params().ServerNow() - 90, 0, kHistoryLimit));
      return;
    }
    case kClientReady: {
      session.Ready = true;
      std::string mails = book_.TakeUnsentMails(*account);
      // Other ready sessions of the account get them too.
      if (!mails.empty())
        for (auto& [peer, other] : sessions_)
          if (other->Ready && other->Account == account) Push(*other, code::Mails, mails);
      return;
    }
    default:
      session.Peer->Malformed("unknown code " + std::to_string(e.Code));
      if (tag != 0) Refuse(session, tag, result::OperationRefused);
      return;
  }
}
