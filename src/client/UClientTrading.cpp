/*
 * Runs the client side of the trading connection: it logs in, loads records and lists by request
 * and reply, sends orders, applies what the server pushes, and recovers after a dropped link.
 * Every request goes through Request, which waits on the channel for a reply; every failure goes
 * through Fail, which logs it and fills the caller's error text from the resource strings. Pushes
 * arrive from the channel's command callback in HandlePush and are read into scratch lists before
 * they replace the model's data. One order at a time is tracked in inFlight_ with a single-shot
 * deadline, so a result lost with the link can be looked up in the bills after Resynchronise
 * reloads them.
 */
#include "client/UClientTrading.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Public/UClientConfig.h"
#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "Public/UTextCodec.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "net/UTickContainer.h"

namespace {
// Views the string's bytes as unsigned bytes for the buffer readers; nothing is copied.
const uint8_t* Bytes(std::string_view data) {
  return reinterpret_cast<const uint8_t*>(data.data());
}
// `clearFirst` decides whether the list is emptied before the records are appended.
bool ReadList(TCollectionEx& list, std::string_view data, bool clearFirst) {
  return list.ReadFromBuf(Bytes(data), data.size(), clearFirst, false);
}
// Reads one record into a scratch record, so a malformed one changes nothing.
bool ReadRecord(TCollectionItemEx& incoming, std::string_view data, const char* what,
                std::string& why) {
  size_t used = 0;
  // The count of bytes consumed is not used here.
  if (!incoming.ReadObjectFromBuf(Bytes(data), data.size(), used)) {
    why = std::string("the ") + what + " record does not parse";
    return false;
  }
  // A record that parses can still be refused by its own check, which fills `why`.
  return incoming.Validate(why);
}
}  // namespace

// The server's result code is the first four bytes of the reply. A reply shorter than four bytes
// yields kUnexpectedReply, and any bytes after the fourth are ignored. For example, the bytes 05
// 00 00 00 give 5.
int ReplyErrorCode(std::string_view payload) {
  if (payload.size() < 4) return result_code::kUnexpectedReply;
  int32_t code = 0;
  // memcpy copies into an aligned local, so a payload at any address can be read.
  std::memcpy(&code, payload.data(), 4);  // little-endian on every supported target
  return code;
}

// ---- Trade result sink -----------------------------------------------------

TTradeResultSinkRegistration::~TTradeResultSinkRegistration() {
  // Clears the sink only if this registration is still the current one. Register A (id 1), then B
  // (id 2), then destroy A: sinkId_ is 2, not 1, so B's sinks stay in place.
  if (trading_.sinkId_ == id_) {
    trading_.sink_ = nullptr;
    trading_.outcomeSink_ = nullptr;
    trading_.sinkId_ = 0;
  }
}

// Replaces any earlier sinks. The returned registration removes them when it is destroyed.
std::unique_ptr<TTradeResultSinkRegistration> TClientTrading::RegisterTradeResultSink(
    TTradeResultSink sink, TOrderOutcomeSink outcome) {
  sink_ = std::move(sink);
  outcomeSink_ = std::move(outcome);
  // Ids start at 1, so a sinkId_ of 0 means that no sink is registered.
  sinkId_ = ++nextSinkId_;
  return std::unique_ptr<TTradeResultSinkRegistration>(
      new TTradeResultSinkRegistration(*this, sinkId_));
}

// ---- Channel ---------------------------------------------------------------

TClientTrading::TClientTrading() : orderDeadline_(std::make_unique<QTimer>()) {
  // One deadline runs per order; NoteOrderSent restarts it and a result or a lost link stops it.
  orderDeadline_->setSingleShot(true);
  // When the deadline passes, the order is reported unknown first. inFlight_ stays set, so a
  // resynchronisation can still settle it.
  QObject::connect(orderDeadline_.get(), &QTimer::timeout, [this] {
    DeclareOrderUnknown("no result within its deadline");
    // A live link may tell at once; else the resync after the reconnection does.
    if (Online() && inFlight_) {
      std::string error;
      if (!Resynchronise(error)) LogFmt("TClientTrading: lost-order look-up failed: %s", error.c_str());
    }
  });
  // These settings and callbacks are in place before any SetConnected call opens the link.
  channel_.Compress = true;
  channel_.AutoReconnect = true;
  channel_.OnConnected = [this](TIPClientBase*, const std::string&, int) { OnChannelConnected(); };
  channel_.OnDisconnected = [this](TIPClientBase*, const std::string&, int) {
    OnChannelDisconnected();
  };
  channel_.OnRecvCommand = [this](TIPClientTrading*, uint16_t code, std::string_view data) {
    HandlePush(code, data);
  };
}

TClientTrading::~TClientTrading() {
  // The callbacks are cleared before the members are destroyed, so closing the channel during
  // destruction calls nothing on this object.
  channel_.OnConnected = nullptr;
  channel_.OnDisconnected = nullptr;
  channel_.OnRecvCommand = nullptr;
}

void TClientTrading::SetConnected(bool value) {
  // Does nothing when the link is already in the requested state. Otherwise it always drops the
  // link first, then reapplies the timeout, host, trade port and firewall from the configuration
  // before it reconnects. Without a Config, the channel's earlier settings are reused.
  if (channel_.Connected() == value) return;
  channel_.SetConnected(false);
  if (!value) return;
  channel_.TimeOut = TimeOut;
  if (Config) {
    channel_.RemoteHost = Config->CVT_Host;
    channel_.RemotePort = Config->Trade_Port;
    channel_.Firewall = ConfiguredFirewall(*Config);
  }
  channel_.SetConnected(true);
}

void TClientTrading::OnChannelConnected() {
  // The link counts as up again only once the re-login, and the resync if it is enabled, have
  // succeeded.
  online_ = false;
  // Only a customer log-in (LoginKind 1) whose customer was online is renewed. The first
  // connection, made before Login, returns here, and Login sets online_ itself.
  if (LoginKind != 1 || !Customer || Customer->bOnline != 1) return;
  // After the server's forced exit, an automatic reconnection must not log in again, so the link
  // is closed instead.
  if (forcedOut_) {
    channel_.SetConnected(false);
    return;
  }
  // After a dropped connection the server has forgotten us: log in again,
  // and once the account was loaded, read what happened meanwhile before
  // the link counts as up.
  std::string error;
  bool ok = ReLoginCustomer(error);
  // The resync runs only after a successful re-login, and only when ResyncOnReconnect is set.
  if (ok && ResyncOnReconnect) ok = Resynchronise(error);
  if (ok) {
    online_ = true;
    if (ResyncOnReconnect) Log("TClientTrading: reconnected and resynchronised");
    return;
  }
  LogFmt("TClientTrading: the reconnection failed: %s", error.c_str());
  // A link we are not logged in on is of no use: drop it and try again.
  if (ResyncOnReconnect) channel_.Reconnect();
}

void TClientTrading::OnChannelDisconnected() {
  online_ = false;
  // Results go only to the connection that sent the order.
  DeclareOrderUnknown("its connection ended");
}

std::string TClientTrading::ForcedExitText() const {
  auto text = [this](const char* key, const char* defaultText) {
    // Without resource strings the built-in texts are used.
    return Resources ? Resources->GetText("", key, defaultText) : std::string(defaultText);
  };
  std::string message = text("ResForcedExit", "交易服务器已结束您的登录。");
  const std::string reason = forcedExitReason_.value_or("");
  if (!reason.empty()) {
    std::string line = text("ResForcedExitReason", "原因: %s");
    // Only the first "%s" is replaced. A translated line without "%s" is appended unchanged,
    // without the reason.
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, reason);
    message += "\n" + line;
  }
  return message;
}

std::string TClientTrading::CodeText(int code, const std::string& defaultText) const {
  return Resources ? Resources->GetCodeText("", code, defaultText) : defaultText;
}

bool TClientTrading::RecordPayload(const TCollectionItemEx& record, std::string& payload) {
  // The record is written into a buffer of kRequestBufferSize bytes; a record that does not fit
  // fails. The string is then cut to the bytes actually written.
  payload.resize(kRequestBufferSize);
  size_t length = 0;
  if (!record.WriteObjectToBuf(reinterpret_cast<uint8_t*>(payload.data()), payload.size(), length))
    return false;
  payload.resize(length);
  return true;
}

bool TClientTrading::Request(const char* operation, uint16_t code, std::string_view payload,
                             int16_t& replyCode, std::string_view& reply, std::string* errorText) {
  // True whenever any reply came back, whatever its code. Each caller checks replyCode itself.
  if (channel_.SendData(code, payload, replyCode, reply)) return true;
  return Fail(operation, "no reply", result_code::kNetwork, default_text::kNetwork, errorText);
}

bool TClientTrading::Fail(const char* operation, const std::string& cause, int code,
                          const char* defaultText, std::string* errorText) const {
  // Always returns false, so a caller can return its result directly. A null errorText only logs.
  LogFmt("TClientTrading.%s failed: %s", operation, cause.c_str());
  if (errorText) *errorText = CodeText(code, defaultText);
  return false;
}

bool TClientTrading::FailUnexpected(const char* operation, int16_t replyCode,
                                    std::string* errorText) const {
  return Fail(operation, "unexpected reply code " + std::to_string(replyCode), result_code::kUnexpectedReply,
              default_text::kUnexpected, errorText);
}

bool TClientTrading::FailRecords(const char* operation, const std::string& why,
                                 std::string* errorText) const {
  return Fail(operation, why, result_code::kSerialize, default_text::kSerialize, errorText);
}

void TClientTrading::Fire(const TNotify& event) {
  // An empty handler is skipped. An exception from a handler is logged here and goes no further,
  // so the push or request that fired it carries on.
  if (!event) return;
  try {
    event(this);
  } catch (const std::exception& e) {
    Log(std::string("TClientTrading event handler failed: ") + e.what());
  }
}

// ---- Log-in ----------------------------------------------------------------

bool TClientTrading::Login(int& errorCode) {
  // Without a customer it fails and leaves errorCode unchanged.
  if (!Customer) return false;
  // A new session: an earlier forced exit no longer holds.
  forcedOut_ = false;
  forcedExitReason_.reset();
  std::string payload;
  if (!RecordPayload(*Customer, payload)) {
    LogFmt("TClientTrading.Login failed: the customer record does not fit a request");
    return false;
  }
  // Only a missing reply is retried, up to three attempts in all; any reply ends the loop. For
  // example, two timeouts then a refusal give the refusal's code, while three timeouts give
  // kNetwork.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int16_t replyCode = 0;
    std::string_view reply;
    if (!Request("Login", trade_code::kLogin, payload, replyCode, reply)) {
      errorCode = result_code::kNetwork;
      continue;
    }
    if (replyCode == trade_code::kLoginOk) {
      // LoginKind 1 with bOnline 1 is what makes OnChannelConnected log in again after a dropped
      // link.
      Customer->bOnline = 1;
      LoginKind = 1;
      online_ = true;
      return true;
    }
    errorCode = ReplyErrorCode(reply);
    LogFmt("TClientTrading.Login failed: reply code %d, result %d", replyCode, errorCode);
    return false;
  }
  return false;
}

bool TClientTrading::ReLoginCustomer(std::string& errorText) {
  if (!Customer) return false;
  std::string payload;
  // A record that does not serialise is only logged; errorText is left unchanged.
  if (!RecordPayload(*Customer, payload))
    return Fail("ReLoginCustomer", "the customer record does not fit a request", result_code::kSerialize,
                default_text::kSerialize, nullptr);
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("ReLoginCustomer", trade_code::kReLogin, payload, replyCode, reply, &errorText))
    return false;
  if (replyCode == trade_code::kLoginOk) return true;
  // The server's result code picks the resource text, with default_text::kLogin as the fallback.
  const int code = ReplyErrorCode(reply);
  return Fail("ReLoginCustomer", "result " + std::to_string(code), code, default_text::kLogin, &errorText);
}

// ---- Loads -----------------------------------------------------------------

bool TClientTrading::ApplyCompany(TCompanyItem* company, std::string_view data,
                                  std::string& why) {
  // With no target record the reply is accepted and discarded.
  if (!company) return true;
  TCompanyItem incoming;
  if (!ReadRecord(incoming, data, "company", why)) return false;
  // The online flag is local state: the server's value is replaced by the current one before the
  // record is assigned.
  incoming.Online = company->Online;
  company->Assign(incoming);
  return true;
}

bool TClientTrading::ApplyCustomer(TCustomerItem* customer, std::string_view data,
                                   std::string& why) {
  if (!customer) return true;
  TCustomerItem incoming;
  if (!ReadRecord(incoming, data, "customer", why)) return false;
  // As for the company, the local bOnline survives the server's record.
  incoming.bOnline = customer->bOnline;
  customer->Assign(incoming);
  Fire(OnCustomerChange);  // the session recalculates the figures
  return true;
}

// The list is read into a scratch list, cleared first, and only a complete read replaces the
// items.
bool TClientTrading::ApplyProducts(TProducts& list, std::string_view data, std::string& why) {
  // Read aside: a list that is refused leaves the products as they were.
  TProducts incoming;
  if (!ReadList(incoming, data, true)) {
    why = "the product list is refused";
    return false;
  }
  list.TakeItemsOf(incoming);
  if (Ticks) {
    // The price store is locked before any list it feeds: its symbols are
    // registered from a copy, with the products unlocked.
    struct TSymbol {
      std::string Symbol, DSymbol;
      double Unit;
      int Pips;
    };
    std::vector<TSymbol> symbols;
    {
      std::lock_guard lock(list.Mutex());
      for (int i = 0; i < list.Count(); ++i) {
        const TProductItem& product = *list.Items(i);
        symbols.push_back({product.Symbol, product.DSymbol, product.dUnit, product.Pips});
      }
    }
    // Each symbol is registered with the price store after the products lock is released.
    for (const TSymbol& s : symbols) Ticks->AddSymbol(s.Symbol, s.DSymbol, s.Unit, s.Pips);
  }
  Fire(OnProductsChange);
  return true;
}

bool TClientTrading::LoadSysParams(TSYSParams& list, std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("LoadSysParams", trade_code::kSysParams, {}, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kSysParams)
    return FailUnexpected("LoadSysParams", replyCode, &errorText);
  // The reply is read straight into the parameter list, which is cleared first.
  if (ReadList(list, reply, true)) return true;
  return FailRecords("LoadSysParams", "the parameter list is refused", &errorText);
}

bool TClientTrading::LoadCompany(const std::string& compId, TCompanyItem* company,
                                 std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("LoadCompany", trade_code::kCompany, compId, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kCompany) return FailUnexpected("LoadCompany", replyCode, &errorText);
  std::string why;
  // FailRecords returns false, so the result is true only when the record was applied.
  return ApplyCompany(company, reply, why) || FailRecords("LoadCompany", why, &errorText);
}

bool TClientTrading::LoadCustomer(const std::string& custId, TCustomerItem* customer,
                                  std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("LoadCustomer", trade_code::kCustomer, custId, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kCustomer)
    return FailUnexpected("LoadCustomer", replyCode, &errorText);
  std::string why;
  return ApplyCustomer(customer, reply, why) || FailRecords("LoadCustomer", why, &errorText);
}

bool TClientTrading::LoadProducts(TProducts& list, std::string& errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("LoadProducts", trade_code::kProducts, {}, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kProducts)
    return FailUnexpected("LoadProducts", replyCode, &errorText);
  std::string why;
  return ApplyProducts(list, reply, why) || FailRecords("LoadProducts", why, &errorText);
}

bool TClientTrading::LoadCompParams(const std::string& compId, TCompParams& list,
                                    std::string* errorText) {
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("LoadCompParams", trade_code::kCompParams, compId, replyCode, reply, errorText))
    return false;
  if (replyCode != trade_code::kCompParams)
    return FailUnexpected("LoadCompParams", replyCode, errorText);
  return ReadList(list, reply, true) ||
         FailRecords("LoadCompParams", "the company terms are refused", errorText);
}

bool TClientTrading::LoadList(const char* operation, uint16_t code, const TCollectionItemEx& query,
                              std::initializer_list<uint16_t> accepted, TCollectionEx& list,
                              std::string* errorText) {
  std::string payload;
  if (!RecordPayload(query, payload))
    return Fail(operation, "the query does not fit a request", result_code::kSerialize, default_text::kSerialize,
                errorText);
  // The list is emptied before the request, so any later failure leaves it empty. The reply is
  // then appended without another clear.
  list.Clear();
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(operation, code, payload, replyCode, reply, errorText)) return false;
  // The reply code is compared as unsigned against the codes the caller accepts.
  if (std::find(accepted.begin(), accepted.end(), static_cast<uint16_t>(replyCode)) ==
      accepted.end())
    return FailUnexpected(operation, replyCode, errorText);
  return ReadList(list, reply, false) || FailRecords(operation, "the list is refused", errorText);
}

bool TClientTrading::LoadBills(const TCustBill_Query& query, TCustBills& list,
                               std::string* errorText) {
  // An empty reply and the two reload codes count as a valid answer too.
  return LoadList("LoadBills", trade_code::kBills, query,
                  {trade_code::kBills, trade_code::kEmpty, trade_code::kBillsReload,
                   trade_code::kPendBillsReload},
                  list, errorText);
}

bool TClientTrading::LoadHistory(const TCustBill_Query& query, TCustHistorys& list,
                                 std::string* errorText) {
  // Only kHistory is accepted here, so an empty answer is reported as an unexpected reply.
  return LoadList("LoadHistory", trade_code::kHistory, query, {trade_code::kHistory}, list,
                  errorText);
}

bool TClientTrading::LoadFunds(const TCustFund_Query& query, TCustFunds& list,
                               std::string* errorText) {
  // Funds and their summaries also accept kEmpty, which yields an empty list.
  return LoadList("LoadFunds", trade_code::kFunds, query, {trade_code::kFunds, trade_code::kEmpty},
                  list, errorText);
}

bool TClientTrading::LoadFundSumms(const TCustFund_Query& query, TCustFundSumms& list,
                                   std::string* errorText) {
  return LoadList("LoadFundSumms", trade_code::kFundSumms, query,
                  {trade_code::kFundSumms, trade_code::kEmpty}, list, errorText);
}

namespace {
// The query of one account's bills in one state, of any account type.
void FillBillQuery(const std::string& custId, int billState, TCustBill_Query& query) {
  query.BillState = billState;
  query.CustId = custId;
  // CustiType -1 selects every account type.
  query.CustiType = -1;
  query.subCust = 1;
}
}  // namespace

bool TClientTrading::LoadBillsByState(const std::string& custId, int billState, TCustBills& list,
                                      std::string* errorText) {
  TCustBill_Query query;
  FillBillQuery(custId, billState, query);
  return LoadBills(query, list, errorText);
}

// The failure text is discarded; only the result and the log report it.
bool TClientTrading::QueryHistory(const std::string& custId, int billState, TCustHistorys& list,
                                  TDateTime dtEnd, TDateTime dtStart) {
  TCustBill_Query query;
  FillBillQuery(custId, billState, query);
  // The caller supplies the date range; the other fields are filled as for LoadBillsByState.
  query.dtEnd = dtEnd;
  query.dtStart = dtStart;
  return LoadHistory(query, list);
}

// ---- Account operations ----------------------------------------------------

bool TClientTrading::RegisterCustomer(TCustomerItem& customer, std::string& errorText) {
  std::string payload;
  // A record too large to send is only logged; errorText is left unchanged.
  if (!RecordPayload(customer, payload))
    return Fail("RegisterCustomer", "the customer record does not fit a request", result_code::kSerialize,
                default_text::kSerialize, nullptr);
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request("RegisterCustomer", trade_code::kRegister, payload, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kOk) {
    const int code = ReplyErrorCode(reply);
    return Fail("RegisterCustomer", "result " + std::to_string(code), code, default_text::kRegister,
                &errorText);
  }
  TCustomerItem created;
  size_t used = 0;
  // `why` is preset because the parse reports no reason of its own; Validate may replace it.
  std::string why = "the customer record does not parse";
  if (!created.ReadObjectFromBuf(Bytes(reply), reply.size(), used) || !created.Validate(why))
    return FailRecords("RegisterCustomer", why, &errorText);
  // The caller's record becomes the server's copy only after the whole reply parsed and validated.
  customer.Assign(created);
  return true;
}

bool TClientTrading::ChangePassword(const std::string& custId, uint8_t kind,
                                    const std::string& newPassword, std::string& errorText) {
  TPasswordChange change;
  change.CustId = custId;
  change.Kind = kind;
  change.NewPassword = newPassword;
  int16_t replyCode = 0;
  std::string_view reply;
  // The change is encoded by EncodePasswordChange instead of as a collection record.
  if (!Request("ChangePassword", trade_code::kChangePassword, EncodePasswordChange(change),
               replyCode, reply, &errorText))
    return false;
  if (replyCode == trade_code::kOk) return true;
  const int code = ReplyErrorCode(reply);
  return Fail("ChangePassword", "result " + std::to_string(code), code, default_text::kPassword, &errorText);
}

// ---- Orders ----------------------------------------------------------------

bool TClientTrading::TradeRequest(const char* operation, uint16_t code, const TCustBillItem& bill,
                                  std::string& errorText) {
  std::string payload;
  if (!RecordPayload(bill, payload))
    return FailRecords(operation, "the bill does not fit a request", &errorText);
  int16_t replyCode = 0;
  std::string_view reply;
  if (!Request(operation, code, payload, replyCode, reply, &errorText)) return false;
  TTradeResult result;
  // The result is decoded before the reply code is checked, so a reply without a trade result
  // fails as kBadTradeReply whatever its code.
  if (!DecodeTradeResult(reply, result))
    return Fail(operation, "no trade result in reply code " + std::to_string(replyCode),
                result_code::kBadTradeReply, default_text::kTrade, &errorText);
  // Success needs both kOk and an executed status; in any other case the result's own code selects
  // the text.
  if (replyCode == trade_code::kOk && result.Status == kTradeStatusExecuted) return true;
  return Fail(operation, "refused with result " + std::to_string(result.Code), result.Code,
              default_text::kTrade, &errorText);
}

bool TClientTrading::CancelOrder(const TCustBillItem& bill, std::string& errorText) {
  return TradeRequest("CancelOrder", trade_code::kCancelOrder, bill, errorText);
}

bool TClientTrading::ModifyOrder(const TCustBillItem& bill, std::string& errorText) {
  return TradeRequest("ModifyOrder", trade_code::kModifyOrder, bill, errorText);
}

bool TClientTrading::PostRecord(const char* operation, uint16_t code, const TCustBillItem& bill,
                                std::string& errorText) {
  std::string payload;
  if (!RecordPayload(bill, payload))
    return FailRecords(operation, "the bill does not fit a request", &errorText);
  // The order is posted without waiting for a reply; its result comes back as a push handled by
  // DeliverTradeResult.
  if (channel_.PostData(code, payload)) return true;
  return Fail(operation, "not sent", result_code::kNetwork, default_text::kNetwork, &errorText);
}

bool TClientTrading::NewOrder(const TCustBillItem& bill, std::string& errorText) {
  if (!PostRecord("NewOrder", trade_code::kNewOrder, bill, errorText)) return false;
  // The order is tracked only after it was actually posted.
  NoteOrderSent(bill);
  return true;
}

bool TClientTrading::CloseOrder(const TCustBillItem& bill, std::string& errorText) {
  if (!PostRecord("CloseOrder", trade_code::kCloseOrder, bill, errorText)) return false;
  NoteOrderSent(bill);
  return true;
}

// ---- Orders whose result was lost --------------------------------------------

void TClientTrading::NoteOrderSent(const TCustBillItem& bill) {
  // Takes a snapshot at sending time. It records the order's identity, every ticket already known,
  // and, for a close, the referenced position's open quantity, so that LookUpLostOrder can later
  // tell what changed.
  TOrderInFlight order;
  order.Symbol = bill.Symbol;
  order.stype = Trim(bill.stype);
  order.RefBillId = bill.RefBillId;
  order.itype = bill.itype;
  order.Qty = bill.Qty;
  // Either list may be null and is then skipped. OpenQty keeps its default if no known bill
  // matches RefBillId.
  for (TCustBills* list : {Bills, PendBills}) {
    if (!list) continue;
    std::lock_guard lock(list->Mutex());
    for (int i = 0; i < list->Count(); ++i) {
      const TCustBillItem& known = *list->Items(i);
      order.KnownTickets.insert(known.BillId);
      // For example, Qty 10 with CloseQty 4 records OpenQty 6.
      if (known.BillId == bill.RefBillId) order.OpenQty = known.Qty - known.CloseQty;
    }
  }
  // The server's clock is used when the system parameters are loaded, so SentAt is comparable with
  // the bills' open times.
  order.SentAt = SysParams ? SysParams->ServerNow() : Now();
  // Only one order is tracked, so a second send replaces the first.
  inFlight_ = std::move(order);
  // The deadline is at least 1 ms, even when OrderDeadlineMs is zero or negative.
  orderDeadline_->start(std::max(1, OrderDeadlineMs));
}

void TClientTrading::DeclareOrderUnknown(const char* why) {
  orderDeadline_->stop();
  // Each order is reported unknown at most once. It stays in inFlight_ so that a later lookup can
  // settle it.
  if (!inFlight_ || inFlight_->Unknown) return;
  inFlight_->Unknown = true;
  LogFmt("TClientTrading: the result of the %s order for %s is unknown: %s", inFlight_->stype.c_str(),
         inFlight_->Symbol.c_str(), why);
  // A default outcome tells the sink only that the result is not known.
  TellOutcome({});
}

void TClientTrading::TellOutcome(const TOrderOutcome& outcome) {
  if (!outcomeSink_) return;
  // The sink is copied first, since it may end its registration, and so clear outcomeSink_, while
  // it runs.
  TOrderOutcomeSink sink = outcomeSink_;  // it may end its registration
  sink(outcome);
}

void TClientTrading::LookUpLostOrder() {
  if (!inFlight_ || !Bills || !PendBills) return;
  // The order is copied and cleared first, so each lost order is looked up and reported once.
  const TOrderInFlight order = *inFlight_;
  inFlight_.reset();
  orderDeadline_->stop();
  // The dealer's clock may differ from ours: "after the request" is judged
  // by the tickets that existed then, the time only keeps out old ones.
  constexpr double kClockSlack = 120.0 / 86400;
  TOrderOutcome outcome;
  outcome.Kind = TOrderOutcome::NotExecuted;
  // A close counts as executed when the position is gone or its open quantity fell below the one
  // recorded at sending, for example OpenQty 6 with 2 left now.
  if (order.stype == "CT") {
    TCustBillItem* position = Bills->FindBill(order.RefBillId);
    if (!position || position->Qty - position->CloseQty < order.OpenQty) {
      outcome.Kind = TOrderOutcome::Executed;
      outcome.BillId = order.RefBillId;
    }
  } else {
    for (TCustBills* list : {Bills, PendBills}) {
      std::lock_guard lock(list->Mutex());
      // Looks for the first ticket not known at sending with the same symbol (ignoring case), type
      // and quantity, opened no earlier than the slack allows. The search stops at the first match
      // across both lists.
      for (int i = 0; i < list->Count() && outcome.Kind != TOrderOutcome::Executed; ++i) {
        const TCustBillItem& bill = *list->Items(i);
        if (!order.KnownTickets.count(bill.BillId) && SameText(bill.Symbol, order.Symbol) &&
            bill.itype == order.itype && bill.Qty == order.Qty &&
            bill.dtOpen >= order.SentAt - kClockSlack) {
          outcome.Kind = TOrderOutcome::Executed;
          outcome.BillId = bill.BillId;
          outcome.Price = bill.OpenPrice;
        }
      }
    }
  }
  if (outcome.Kind == TOrderOutcome::Executed)
    LogFmt("TClientTrading: the %s order for %s executed as ticket %s (found after reconnection)",
           order.stype.c_str(), order.Symbol.c_str(), outcome.BillId.c_str());
  else
    LogFmt("TClientTrading: the %s order for %s was not executed (looked up after reconnection)",
           order.stype.c_str(), order.Symbol.c_str());
  TellOutcome(outcome);
}

// ---- Resynchronisation ---------------------------------------------------------

bool TClientTrading::Resynchronise(std::string& errorText) {
  // Needs the customer and both bill lists; it fails without setting errorText.
  if (!Customer || !Bills || !PendBills) return false;
  const std::string custId = Customer->CustId;
  int16_t replyCode = 0;
  std::string_view reply;
  // The customer record is asked for with the same code the server uses to push it.
  if (!Request("Resynchronise", trade_code::kCustomer, custId, replyCode, reply, &errorText))
    return false;
  if (replyCode != trade_code::kCustomer)
    return FailUnexpected("Resynchronise", replyCode, &errorText);
  TCustomerItem customer;
  std::string why;
  if (!ReadRecord(customer, reply, "customer", why))
    return FailRecords("Resynchronise", why, &errorText);
  TCustBills positions(false), pending(true);
  TCustHistorys history;
  // State 1 loads the open positions and state 2 the pending orders, into scratch lists.
  if (!LoadBillsByState(custId, 1, positions, &errorText) ||
      !LoadBillsByState(custId, 2, pending, &errorText))
    return false;
  if (Historys) {
    TCustBill_Query query;
    FillBillQuery(custId, 0, query);
    // floor of the current TDateTime is midnight today, so start and end name the same day.
    query.dtStart = query.dtEnd = std::floor(Now());  // today, the whole day
    if (!LoadHistory(query, history, &errorText)) return false;
  }

  // Everything came: take it over, then let the application core recompute
  // the figures once and tell every view.
  customer.bOnline = Customer->bOnline;
  Customer->Assign(customer);
  {
    // Each list is cleared and refilled under its own lock, so readers see either the old or the
    // new bills.
    std::lock_guard lock(Bills->Mutex());
    Bills->Clear();
    if (!Bills->MergeFrom(positions)) Log("TClientTrading.Resynchronise: positions refused");
  }
  {
    std::lock_guard lock(PendBills->Mutex());
    PendBills->Clear();
    if (!PendBills->MergeFrom(pending)) Log("TClientTrading.Resynchronise: pending orders refused");
  }
  if (Historys) Historys->TakeItemsOf(history);
  // The lists are current before LookUpLostOrder runs, so it can find tickets the lost order
  // produced.
  RecomputeSummaries();
  LookUpLostOrder();
  Fire(OnResynchronised);
  return true;
}

bool TClientTrading::CloseAll(const std::string& custId) {
  // True means only that the request was posted; the results arrive as kCloseAllResult pushes.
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
  // Rebuilt from the current bills after every change to the positions.
  if (BillSumms) BillSumms->Rebuild();
}

void TClientTrading::DeliverTradeResult(uint16_t code, std::string_view data) {
  TTradeResult result;
  if (!DecodeTradeResult(data, result)) return;  // only 24-byte results count
  // Any other result settles the tracked order, so its deadline stops and nothing is reported
  // unknown.
  if (code != trade_code::kCloseAllResult) {  // close-all is not an order in flight
    inFlight_.reset();
    orderDeadline_->stop();
  }
  // Close-all results never go to the sink; they reach only OnTradeResult, with `claimed` false.
  const bool claimed = sink_ && code != trade_code::kCloseAllResult;
  if (claimed) {
    // The sink may end its own registration while it runs.
    TTradeResultSink sink = sink_;
    sink(result);
  }
  // With no handler, a result that no sink took is logged and dropped.
  if (!OnTradeResult) {
    if (!claimed)
      LogFmt("TClientTrading trade result %s dropped: no receiver", result.BillId.c_str());
    return;
  }
  try {
    // `claimed` tells the handler whether a sink has already taken this result.
    OnTradeResult(code, result, claimed);
  } catch (const std::exception& e) {
    Log(std::string("TClientTrading event handler failed: ") + e.what());
  }
}

void TClientTrading::HandlePush(uint16_t code, std::string_view data) {
  // A push that cannot be applied leaves the data as they were, with one log
  // line a minute for each push code.
  auto refused = [code](const std::string& why) {
    LogOncePerMinute("push " + std::to_string(code),
                     "TClientTrading push " + std::to_string(code) + " refused: " + why);
  };
  // A list read aside and taken over only when whole.
  auto reload = [&](TCollectionEx& list, TCollectionEx& incoming) {
    // The comma expression logs the refusal and then returns false.
    if (!ReadList(incoming, data, true)) return refused("the list is refused"), false;
    list.TakeItemsOf(incoming);
    return true;
  };
  std::string why;
  try {
    switch (code) {
      case trade_code::kForcedExit:
        // The session is over: no reconnection may log in again behind it.
        forcedOut_ = true;
        // The reason arrives in GBK and is stored trimmed, as UTF-8, for ForcedExitText.
        forcedExitReason_ = Trim(GbkToUtf8(data));
        LogFmt("TClientTrading forced exit by the server: %s", forcedExitReason_->c_str());
        // Posted, as the window message was: it runs once this push is done.
        QTimer::singleShot(0, &channel_, [this] {
          channel_.SetConnected(false);
          online_ = false;
          Fire(OnForcedExit);
        });
        break;
      case trade_code::kCustomer:
        if (!ApplyCustomer(Customer, data, why)) refused(why);
        break;
      case trade_code::kCompany:
        if (!ApplyCompany(Company, data, why)) refused(why);
        break;
      case trade_code::kProducts:
        if (Products && !ApplyProducts(*Products, data, why)) refused(why);
        break;
      case trade_code::kSysParams:
        if (SysParams) {
          TSYSParams incoming;
          // A refused parameter list is logged by reload; no event is fired either way.
          reload(*SysParams, incoming);
        }
        break;
      case trade_code::kBillsUpdate:
        if (Bills) {
          TCustBills update(false);
          // An update is merged into the current positions. A refused read or merge skips the
          // summary rebuild and the event.
          if (!ReadList(update, data, false) || !Bills->MergeFrom(update)) {
            refused("the positions are refused");
            break;
          }
          RecomputeSummaries();
          Fire(OnBillsChange);
        }
        break;
      case trade_code::kBillsReload:
        if (Bills) {
          TCustBills incoming(false);
          // The summaries are rebuilt and the views told whether or not the reload was taken.
          reload(*Bills, incoming);
          RecomputeSummaries();
          Fire(OnBillsChange);
        }
        break;
      case trade_code::kPendBillsReload:
      // Both codes share one path; only a reload clears the list, and it does so under the same
      // lock as the merge that follows.
      case trade_code::kPendBillsUpdate:
        if (PendBills) {
          TCustBills update(true);
          if (!ReadList(update, data, false)) {
            refused("the pending orders are refused");
            break;
          }
          {
            std::lock_guard lock(PendBills->Mutex());
            if (code == trade_code::kPendBillsReload) PendBills->Clear();
            if (!PendBills->MergeFrom(update)) {
              refused("the pending orders are refused");
              // Leaving the block through break releases the lock, and no event is fired.
              break;
            }
          }
          Fire(OnPendBillsChange);
        }
        break;
      case trade_code::kHistory:
        if (Historys) {
          TCustHistorys incoming;
          if (reload(*Historys, incoming)) Fire(OnHistoryChange);
        }
        break;
      case trade_code::kHistoryAdd:
        if (Historys) {
          // Closed trades are appended directly to the history, and the views are told even when
          // the read was refused.
          if (!ReadList(*Historys, data, false)) refused("the closed trades are refused");
          Fire(OnHistoryChange);
        }
        break;
      case trade_code::kMails:
        if (Mails) {
          // New messages are appended to the existing list.
          if (!ReadList(*Mails, data, false)) refused("the messages are refused");
          Fire(OnMailsChange);
        }
        break;
      case trade_code::kMarketResult:
      case trade_code::kPendingResult:
      case trade_code::kCloseResult:
      case trade_code::kCloseAllResult:
        // All four result codes take the same path; DeliverTradeResult treats close-all apart.
        DeliverTradeResult(code, data);
        break;
      default:
        // Codes this client does not handle are ignored.
        break;
    }
  } catch (const std::exception& e) {
    // An exception from applying a push is logged here, so the channel's receive path carries on.
    Log(std::string("TClientTrading push failed: ") + e.what());
  }
}
