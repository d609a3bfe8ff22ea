/*
 * Client side of the trading connection: it owns a compressed, auto-reconnecting channel and turns
 * records into requests and replies into the shared model objects. Loads, log-in, account
 * operations, cancel and modify wait for a reply through Request. New and close orders are only
 * posted, and their outcomes come back later as pushes, which are sent to the single registered
 * trade-result sink. HandlePush applies server pushes to Customer, Company, Products, the bill
 * lists and others, then fires the matching notify event. Login records a successful log-in; after
 * a reconnect, OnChannelConnected uses that to log in again.
 */
#include "net/UClientTrading.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <exception>

#include "Public/UClientConfig.h"
#include "Public/USYSResources.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "net/UTickContainer.h"

namespace {
const uint8_t* Bytes(std::string_view data) {
  return reinterpret_cast<const uint8_t*>(data.data());
}
bool ReadList(TCollectionEx& list, std::string_view data, bool clearFirst) {
  return list.ReadFromBuf(Bytes(data), data.size(), clearFirst, false);
}
}  // namespace

int ReplyErrorCode(std::string_view payload) {
  // A reply too short to hold a code is reported as unexpected rather than read past its end.
  if (payload.size() < 4) return result_code::kUnexpectedReply;
  int32_t code = 0;
  // memcpy avoids an unaligned int32 read from the reply buffer.
  std::memcpy(&code, payload.data(), 4);  // little-endian on every supported target
  return code;
}

// ---- Trade result sink -----------------------------------------------------

TTradeResultSinkRegistration::~TTradeResultSinkRegistration() {
  // Clears only if no later registration has replaced this one, so destroying an old registration
  // never drops a newer sink.
  if (trading_.sinkId_ == id_) {
    trading_.sink_ = nullptr;
    trading_.sinkId_ = 0;
  }
}

std::unique_ptr<TTradeResultSinkRegistration> TClientTrading::RegisterTradeResultSink(
    TTradeResultSink sink) {
  // Replaces any earlier sink. Ids only grow, so each registration can tell whether it is still
  // the current one.
  sink_ = std::move(sink);
  sinkId_ = ++nextSinkId_;
  return std::unique_ptr<TTradeResultSinkRegistration>(
      new TTradeResultSinkRegistration(*this, sinkId_));
}

// ---- Channel ---------------------------------------------------------------

TClientTrading::TClientTrading() {
  channel_.Compress = true;
  channel_.AutoReconnect = true;
  // Both callbacks capture `this`.
  channel_.OnConnected = [this](TIPClientBase*, const std::string&, int) { OnChannelConnected(); };
  channel_.OnRecvCommand = [this](TIPClientTrading*, uint16_t code, std::string_view data) {
    HandlePush(code, data);
  };
}

TClientTrading::~TClientTrading() {
  // Cleared so that the channel, a member destroyed after this body, cannot call into a
  // half-destroyed object.
  channel_.OnConnected = nullptr;
  channel_.OnRecvCommand = nullptr;
}

void TClientTrading::SetConnected(bool value) {
  if (channel_.Connected() == value) return;
  // Any state change disconnects first, so connecting always starts from a closed channel with
  // fresh settings.
  channel_.SetConnected(false);
  if (!value) return;
  channel_.TimeOut = TimeOut;
  // Without Config, the host, port and firewall from the previous connection are kept.
  if (Config) {
    channel_.RemoteHost = Config->CVT_Host;
    channel_.RemotePort = Config->Trade_Port;
    channel_.Firewall = ConfiguredFirewall(*Config);
  }
  channel_.SetConnected(true);
}

void TClientTrading::OnChannelConnected() {
  // After a dropped connection the server has forgotten us: log in again.
  if (LoginKind != 1 || !Customer || Customer->bOnline != 1) return;
  std::string ignored;
  // No caller can show the error text here, so it is dropped.
  ReLoginCustomer(ignored);
}

std::string TClientTrading::CodeText(int code, const std::string& defaultText) const {
  return Resources ? Resources->GetCodeText("", code, defaultText) : defaultText;
}

bool TClientTrading::RecordPayload(const TCollectionItemEx& record, std::string& payload) {
  // The record is written into a fixed-size buffer, which is then shrunk to the bytes written. A
  // record that does not fit, or fails to write, gives false.
  payload.resize(kRequestBufferSize);
  size_t length = 0;
  if (!record.WriteObjectToBuf(reinterpret_cast<uint8_t*>(payload.data()), payload.size(), length))
    return false;
  payload.resize(length);
  return true;
}

bool TClientTrading::Request(uint16_t code, std::string_view payload, int16_t& replyCode,
                             std::string_view& reply, std::string* errorText) {
  if (channel_.SendData(code, payload, replyCode, reply)) return true;
  // Only the channel failing sets text here. Checking the reply code is left to each caller.
  if (errorText) *errorText = CodeText(result_code::kNetwork, default_text::kNetwork);
  return false;
}

void TClientTrading::Fire(const TNotify& event) {
  if (!event) return;
  try {
    // Only std::exception is caught and logged, so a failing handler cannot break the push or load
    // that fired it. Other exception types still propagate.
    event(this);
  } catch (const std::exception& e) {
    Log(std::string("TClientTrading event handler failed: ") + e.what());
  }
}

// ---- Log-in ----------------------------------------------------------------

bool TClientTrading::Login(int& errorCode) {
  if (!Customer) return false;
  std::string payload;
  if (!RecordPayload(*Customer, payload)) return false;
  // Only network failures are retried, up to three attempts in all. After three, errorCode stays
  // kNetwork.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int16_t replyCode = 0;
    std::string_view reply;
    if (!Request(trade_code::kLogin, payload, replyCode, reply)) {
      errorCode = result_code::kNetwork;
      continue;
    }
    if (replyCode == trade_code::kLoginOk) {
      Customer->bOnline = 1;
      LoginKind = 1;
      return true;
    }
    // Any reply other than kLoginOk is final and carries its error code in its first four bytes.
    errorCode = ReplyErrorCode(reply);
    return false;
  }
  return false;
}

bool TClientTrading::ReLoginCustomer(std::string& errorText) {
  if (!Customer) return false;
  std::string payload;
  if (!RecordPayload(*Customer, payload)) return false;
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kReLogin, payload, replyCode, reply, &errorText)) return false;
  // Unlike Login, this neither retries nor sets bOnline or LoginKind; it relies on them already
  // being set.
  if (replyCode == trade_code::kLoginOk) return true;
  errorText = CodeText(ReplyErrorCode(reply), default_text::kLogin);
  return false;
}

// ---- Loads -----------------------------------------------------------------

bool TClientTrading::ApplyCompany(TCompanyItem* company, std::string_view data) {
  // A null target counts as applied, so a push for an object the client does not hold is ignored.
  if (!company) return true;
  // Read into a scratch record, so a malformed one changes nothing.
  TCompanyItem incoming;
  size_t used = 0;
  if (!incoming.ReadObjectFromBuf(Bytes(data), data.size(), used)) return false;
  // Online is local state that the server's record would overwrite, so the current value is
  // carried over.
  incoming.Online = company->Online;
  company->Assign(incoming);
  return true;
}

bool TClientTrading::ApplyCustomer(TCustomerItem* customer, std::string_view data) {
  if (!customer) return true;
  TCustomerItem incoming;
  size_t used = 0;
  if (!incoming.ReadObjectFromBuf(Bytes(data), data.size(), used)) return false;
  incoming.bOnline = customer->bOnline;
  customer->Assign(incoming);
  // Recalculated before the event fires, so handlers see up-to-date figures.
  customer->Recalc(false);
  Fire(OnCustomerChange);
  return true;
}

bool TClientTrading::ApplyProducts(TProducts& list, std::string_view data) {
  if (!ReadList(list, data, true)) return false;
  if (Ticks) {
    // Holds the products lock while every product's symbol is registered with the tick container.
    std::lock_guard lock(list.Mutex());
    for (int i = 0; i < list.Count(); ++i) {
      const TProductItem& product = *list.Items(i);
      Ticks->AddSymbol(product.Symbol, product.DSymbol, product.dUnit, product.Pips);
    }
  }
  Fire(OnProductsChange);
  return true;
}

bool TClientTrading::LoadSysParams(TSYSParams& list, std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kSysParams, {}, replyCode, reply, &errorText)) return false;
  // A different reply code returns false and leaves errorText as the channel left it.
  if (replyCode != trade_code::kSysParams) return false;
  if (ReadList(list, reply, true)) return true;
  errorText = CodeText(result_code::kUnexpectedReply, default_text::kUnexpected);
  return false;
}

bool TClientTrading::LoadCompany(const std::string& compId, TCompanyItem* company,
                                 std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kCompany, compId, replyCode, reply, &errorText)) return false;
  if (replyCode != trade_code::kCompany) return false;
  if (ApplyCompany(company, reply)) return true;
  errorText = CodeText(result_code::kUnexpectedReply, default_text::kUnexpected);
  return false;
}

bool TClientTrading::LoadCustomer(const std::string& custId, TCustomerItem* customer,
                                  std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kCustomer, custId, replyCode, reply, &errorText)) return false;
  if (replyCode == trade_code::kCustomer && ApplyCustomer(customer, reply)) return true;
  errorText = CodeText(result_code::kUnexpectedReply, default_text::kUnexpected);
  return false;
}

bool TClientTrading::LoadProducts(TProducts& list, std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kProducts, {}, replyCode, reply, &errorText)) return false;
  if (replyCode == trade_code::kProducts && ApplyProducts(list, reply)) return true;
  errorText = CodeText(result_code::kUnexpectedReply, default_text::kUnexpected);
  return false;
}

bool TClientTrading::LoadCompParams(const std::string& compId, TCompParams& list) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kCompParams, compId, replyCode, reply)) return false;
  // Fails quietly, with no error text, whether the channel or the reply is at fault.
  return replyCode == trade_code::kCompParams && ReadList(list, reply, true);
}

bool TClientTrading::LoadList(uint16_t code, const TCollectionItemEx& query,
                              std::initializer_list<uint16_t> listCodes, TCollectionEx& list) {
  std::string payload;
  if (!RecordPayload(query, payload)) return false;
  // Cleared before the request, so any failure leaves the list empty rather than stale.
  list.Clear();
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(code, payload, replyCode, reply)) return false;
  // The reply must carry one of the accepted codes. It is then appended to the already cleared
  // list.
  return std::ranges::find(listCodes, static_cast<uint16_t>(replyCode)) != listCodes.end() &&
         ReadList(list, reply, false);
}

bool TClientTrading::LoadBills(const TCustBill_Query& query, TCustBills& list) {
  // A reply of kEmpty, or of either reload code, is also accepted as a bills reply.
  return LoadList(trade_code::kBills, query,
                  {trade_code::kBills, trade_code::kEmpty, trade_code::kBillsReload,
                   trade_code::kPendBillsReload},
                  list);
}

bool TClientTrading::LoadHistory(const TCustBill_Query& query, TCustHistorys& list) {
  return LoadList(trade_code::kHistory, query, {trade_code::kHistory}, list);
}

bool TClientTrading::LoadFunds(const TCustFund_Query& query, TCustFunds& list) {
  return LoadList(trade_code::kFunds, query, {trade_code::kFunds, trade_code::kEmpty}, list);
}

bool TClientTrading::LoadFundSumms(const TCustFund_Query& query, TCustFundSumms& list) {
  return LoadList(trade_code::kFundSumms, query, {trade_code::kFundSumms, trade_code::kEmpty},
                  list);
}

namespace {
// The query of one account's bills in one state, of any account type.
void FillBillQuery(const std::string& custId, int billState, TCustBill_Query& query) {
  query.BillState = billState;
  query.CustId = custId;
  // -1 asks for every account type.
  query.CustiType = -1;
  query.subCust = 1;
}
}  // namespace

bool TClientTrading::LoadBillsByState(const std::string& custId, int billState, TCustBills& list) {
  TCustBill_Query query;
  FillBillQuery(custId, billState, query);
  return LoadBills(query, list);
}

bool TClientTrading::QueryHistory(const std::string& custId, int billState, TCustHistorys& list,
                                  TDateTime dtEnd, TDateTime dtStart) {
  TCustBill_Query query;
  FillBillQuery(custId, billState, query);
  query.dtEnd = dtEnd;
  query.dtStart = dtStart;
  return LoadHistory(query, list);
}

// ---- Account operations ----------------------------------------------------

bool TClientTrading::RegisterCustomer(TCustomerItem& customer, std::string& errorText) {
  std::string payload;
  if (!RecordPayload(customer, payload)) return false;
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(trade_code::kRegister, payload, replyCode, reply, &errorText)) return false;
  if (replyCode != trade_code::kOk) {
    errorText = CodeText(ReplyErrorCode(reply), default_text::kRegister);
    return false;
  }
  size_t used = 0;
  // On success the reply is read back into `customer`, overwriting the fields the caller sent.
  if (customer.ReadObjectFromBuf(Bytes(reply), reply.size(), used)) return true;
  errorText = CodeText(result_code::kSerialize, default_text::kSerialize);
  return false;
}

bool TClientTrading::ChangePassword(const std::string& custId, uint8_t kind,
                                    const std::string& newPassword, std::string& errorText) {
  TPasswordChange change;
  change.CustId = custId;
  change.Kind = kind;
  change.NewPassword = newPassword;
  int16_t replyCode = 0;
  std::string_view reply;
  // The payload comes from EncodePasswordChange, not from RecordPayload.
  if (!Request(trade_code::kChangePassword, EncodePasswordChange(change), replyCode, reply,
               &errorText))
    return false;
  if (replyCode == trade_code::kOk) return true;
  errorText = CodeText(ReplyErrorCode(reply), default_text::kPassword);
  return false;
}

// ---- Orders ----------------------------------------------------------------

bool TClientTrading::TradeRequest(uint16_t code, const TCustBillItem& bill,
                                  std::string& errorText) {
  std::string payload;
  if (!RecordPayload(bill, payload)) {
    errorText = CodeText(result_code::kSerialize, default_text::kSerialize);
    return false;
  }
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(code, payload, replyCode, reply, &errorText)) return false;
  TTradeResult result;
  // Even a refusal must decode as a trade result, since its Code supplies the error text.
  if (!DecodeTradeResult(reply, result)) {
    errorText = CodeText(result_code::kBadTradeReply, default_text::kTrade);
    return false;
  }
  // Success needs both the kOk reply and an executed status.
  if (replyCode == trade_code::kOk && result.Status == kTradeStatusExecuted) return true;
  errorText = CodeText(result.Code, default_text::kTrade);
  return false;
}

bool TClientTrading::CancelOrder(const TCustBillItem& bill, std::string& errorText) {
  return TradeRequest(trade_code::kCancelOrder, bill, errorText);
}

bool TClientTrading::ModifyOrder(const TCustBillItem& bill, std::string& errorText) {
  return TradeRequest(trade_code::kModifyOrder, bill, errorText);
}

bool TClientTrading::PostRecord(uint16_t code, const TCustBillItem& bill, std::string& errorText) {
  std::string payload;
  if (!RecordPayload(bill, payload)) {
    errorText = CodeText(result_code::kSerialize, default_text::kSerialize);
    return false;
  }
  // Nothing is awaited. The outcome arrives later as a result push and goes to the registered
  // sink.
  if (channel_.PostData(code, payload)) return true;
  errorText = CodeText(result_code::kNetwork, default_text::kNetwork);
  return false;
}

bool TClientTrading::NewOrder(const TCustBillItem& bill, std::string& errorText) {
  return PostRecord(trade_code::kNewOrder, bill, errorText);
}

bool TClientTrading::CloseOrder(const TCustBillItem& bill, std::string& errorText) {
  return PostRecord(trade_code::kCloseOrder, bill, errorText);
}

bool TClientTrading::CloseAll(const std::string& custId) {
  return channel_.PostData(trade_code::kCloseAll, custId);
}

bool TClientTrading::RequestRefresh(const std::string& custId) {
  return channel_.PostData(trade_code::kRefresh, custId);
}

bool TClientTrading::ClientReady() {
  return channel_.PostData(trade_code::kClientReady, {});
}

// ---- Pushes ----------------------------------------------------------------

void TClientTrading::RecomputeSummaries() {
  // Called only after position pushes, not after pending-order pushes.
  if (BillSumms) BillSumms->Rebuild();
}

void TClientTrading::DeliverTradeResult(std::string_view data) {
  TTradeResult result;
  if (!DecodeTradeResult(data, result)) return;  // only 24-byte results count
  if (!sink_) {
    // A result that arrives with no sink registered is logged and lost.
    LogFmt("TClientTrading trade result %s dropped: no receiver", result.BillId.c_str());
    return;
  }
  // The sink may end its own registration while it runs.
  TTradeResultSink sink = sink_;
  sink(result);
}

namespace {
// A positions or pending-orders push merged (or, for a reload, put in place
// of the list) under the list's lock; false, changing nothing, when it does
// not read.
bool ApplyBills(TCustBills& list, std::string_view data, bool reload) {
  // Read aside first, so that a malformed push changes nothing.
  TCustBills update(list.IsPending);
  if (!ReadList(update, data, false)) return false;
  std::lock_guard lock(list.Mutex());
  // A reload empties the list under the same lock as the merge, so readers never see it half
  // replaced.
  if (reload) list.Clear();
  list.MergeFrom(update);
  return true;
}
}  // namespace

void TClientTrading::HandlePush(uint16_t code, std::string_view data) {
  try {
    switch (code) {
      case trade_code::kForcedExit:
        // Posted, as the window message was: it runs once this push is done.
        QTimer::singleShot(0, &channel_, [this] {
          Log("TClientTrading forced exit by the server");
          if (OnForcedExit)
            Fire(OnForcedExit);
          else
            QCoreApplication::exit(1);
        });
        break;
      case trade_code::kCustomer:
        // ApplyCustomer and ApplyCompany handle a null target, so these cases need no check.
        ApplyCustomer(Customer, data);
        break;
      case trade_code::kCompany:
        ApplyCompany(Company, data);
        break;
      case trade_code::kProducts:
        if (Products) ApplyProducts(*Products, data);
        break;
      case trade_code::kSysParams:
        // Replaces the system parameters without firing any event.
        if (SysParams) ReadList(*SysParams, data, true);
        break;
      case trade_code::kBillsUpdate:
      case trade_code::kBillsReload:
        if (Bills && ApplyBills(*Bills, data, code == trade_code::kBillsReload)) {
          RecomputeSummaries();
          Fire(OnBillsChange);
        }
        break;
      case trade_code::kPendBillsReload:
      case trade_code::kPendBillsUpdate:
        if (PendBills && ApplyBills(*PendBills, data, code == trade_code::kPendBillsReload))
          Fire(OnPendBillsChange);
        break;
      case trade_code::kHistoryAdd:
      case trade_code::kHistory:
        if (Historys) {
          // kHistory replaces the list and kHistoryAdd appends to it. The event fires even when
          // the read fails.
          ReadList(*Historys, data, code == trade_code::kHistory);
          Fire(OnHistoryChange);
        }
        break;
      case trade_code::kMails:
        if (Mails) {
          // Mail pushes are always appended.
          ReadList(*Mails, data, false);
          Fire(OnMailsChange);
        }
        break;
      case trade_code::kMarketResult:
      case trade_code::kPendingResult:
      case trade_code::kCloseResult:
      case trade_code::kCloseAllResult:
        // All four result codes go to the same sink, which tells them apart from the decoded
        // result.
        DeliverTradeResult(data);
        break;
      default:
        // Codes not listed here are ignored.
        break;
    }
  } catch (const std::exception& e) {
    Log(std::string("TClientTrading push failed: ") + e.what());
  }
}
