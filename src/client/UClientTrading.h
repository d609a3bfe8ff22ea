#pragma once
// The trading service: one operation per server command, replies turned into
// data-model objects and result codes into texts, and the server's pushes
// applied to the shared data model.
//
// Operations return a Boolean; those with an error text fill it only on
// failure. Nothing throws to the caller.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Public/UDateTime.h"
#include "net/UIPTrading.h"
#include "protocol/UTradeWire.h"
#include "protocol/UWireCodes.h"

class QTimer;
class TClientConfig;
class TCompParams;
class TProducts;
class TCompanyItem;
class TCustomerItem;
class TSYSParams;
class TSYSResources;
class TTickContainer;
class TCustBills;
class TCustBillItem;
class TCustBillSumms;
class TCustHistorys;
class TMails;
class TCustBill_Query;
class TCustFund_Query;
class TCustFunds;
class TCustFundSumms;
class TCollectionItemEx;
class TCollectionEx;

// A request record must fit this many bytes.
inline constexpr size_t kRequestBufferSize = 8187;

class TClientTrading;

// What became of an order whose result did not come: first Unknown (its
// deadline passed or its connection ended), then, once the account's lists
// were reloaded, Executed (with the ticket found) or NotExecuted.
struct TOrderOutcome {
  enum TKind { Unknown, Executed, NotExecuted };
  TKind Kind = Unknown;
  std::string BillId;  // Executed: the ticket found
  double Price = 0;    // Executed: its price
};

// The receiver of trade results for as long as this object lives (it must
// not outlive the service). Every result also reaches OnTradeResult, told
// whether a receiver took it.
class TTradeResultSinkRegistration {
 public:
  ~TTradeResultSinkRegistration();
  TTradeResultSinkRegistration(const TTradeResultSinkRegistration&) = delete;
  TTradeResultSinkRegistration& operator=(const TTradeResultSinkRegistration&) = delete;

 private:
  friend class TClientTrading;
  TTradeResultSinkRegistration(TClientTrading& trading, uint64_t id) : trading_(trading), id_(id) {}
  TClientTrading& trading_;
  uint64_t id_;
};

class TClientTrading {
 public:
  using TNotify = std::function<void(TClientTrading* sender)>;
  using TTradeResultSink = std::function<void(const TTradeResult& result)>;
  using TTradeResultEvent =
      std::function<void(uint16_t pushCode, const TTradeResult& result, bool claimed)>;
  using TOrderOutcomeSink = std::function<void(const TOrderOutcome& outcome)>;

  TClientTrading();
  ~TClientTrading();
  TClientTrading(const TClientTrading&) = delete;
  TClientTrading& operator=(const TClientTrading&) = delete;

  // The change events have one listener, the application core's session
  // (TTradingSession), which announces them to the views.
  TNotify OnCustomerChange;
  TNotify OnProductsChange;
  TNotify OnBillsChange;
  TNotify OnPendBillsChange;
  TNotify OnHistoryChange;
  TNotify OnMailsChange;
  // A resynchronisation took over the customer, positions, pending orders
  // and today's history at once (instead of the four change events).
  TNotify OnResynchronised;
  // Every trade result, after the registered receiver (if any) had it.
  TTradeResultEvent OnTradeResult;
  // Push 108; posted to the event loop, so it runs after the push handler.
  // The link is closed for good first; ForcedExitReason tells why. Without
  // a handler (during the log-in) nothing more happens.
  TNotify OnForcedExit;
  // The dealer's reason of the last forced exit ("" for none given); set
  // once one happened.
  std::optional<std::string> ForcedExitReason() const { return forcedExitReason_; }
  // What the user is told of it: the resource text and the dealer's reason.
  std::string ForcedExitText() const;

  int TimeOut = 5000;     // copied to the channel on every connect
  // How long a new order or a close may wait for its result before it is
  // declared unknown and looked up.
  int OrderDeadlineMs = 30000;
  uint8_t LoginKind = 0;  // 1 once a customer has logged in

  // Not owned; wired by the application core.
  TClientConfig* Config = nullptr;
  TCompParams* CompParams = nullptr;
  TProducts* Products = nullptr;
  TCompanyItem* Company = nullptr;
  TCustomerItem* Customer = nullptr;
  TSYSParams* SysParams = nullptr;
  TSYSResources* Resources = nullptr;
  TTickContainer* Ticks = nullptr;
  TCustBills* Bills = nullptr;
  TCustBills* PendBills = nullptr;
  TCustBillSumms* BillSumms = nullptr;
  TCustHistorys* Historys = nullptr;
  TMails* Mails = nullptr;

  // Registers the receiver of trade results (an order dialog), replacing the
  // previous one; the registration ends when the returned object is destroyed.
  // Close-all results never reach it: no dialog sends close-all.
  // `outcome` hears what became of an order whose result was lost.
  [[nodiscard]] std::unique_ptr<TTradeResultSinkRegistration> RegisterTradeResultSink(
      TTradeResultSink sink, TOrderOutcomeSink outcome = {});
  bool HasTradeResultSink() const { return static_cast<bool>(sink_); }

  bool Connected() const { return channel_.Connected(); }
  // Connecting copies TimeOut, the trading host and port and the proxy of
  // the configuration into the channel first.
  void SetConnected(bool value);
  TIPClientTrading& Channel() { return channel_; }
  // Connected, logged in and resynchronised: what the server says now is
  // what the terminal shows.
  bool Online() const { return online_ && channel_.Connected(); }
  // Set once the account is loaded: from then on a reconnection runs
  // Resynchronise before the link counts as up.
  bool ResyncOnReconnect = false;

  // After a reconnection: reloads the customer, the open positions, the
  // pending orders and today's closed trades, takes them over only when all
  // came, recomputes the figures once, looks up an order whose result was
  // lost, and fires OnCustomerChange, OnBillsChange, OnPendBillsChange and
  // OnHistoryChange. Nothing changes on failure.
  bool Resynchronise(std::string& errorText);
  // An order sent whose result has not come yet.
  bool OrderInFlight() const { return inFlight_.has_value(); }
  // ---- Operations with a reply ----
  bool Login(int& errorCode);
  bool ReLoginCustomer(std::string& errorText);
  bool LoadSysParams(TSYSParams& list, std::string& errorText);
  bool LoadCompany(const std::string& compId, TCompanyItem* company, std::string& errorText);
  bool LoadCustomer(const std::string& custId, TCustomerItem* customer, std::string& errorText);
  bool LoadProducts(TProducts& list, std::string& errorText);
  // The list loads fill `errorText`, when given, on failure as the others do.
  bool LoadCompParams(const std::string& compId, TCompParams& list,
                      std::string* errorText = nullptr);
  bool LoadBills(const TCustBill_Query& query, TCustBills& list, std::string* errorText = nullptr);
  bool LoadHistory(const TCustBill_Query& query, TCustHistorys& list,
                   std::string* errorText = nullptr);
  bool LoadFunds(const TCustFund_Query& query, TCustFunds& list, std::string* errorText = nullptr);
  bool LoadFundSumms(const TCustFund_Query& query, TCustFundSumms& list,
                     std::string* errorText = nullptr);
  bool RegisterCustomer(TCustomerItem& customer, std::string& errorText);
  // `newPassword` is the digest (HashPassword) of the new password.
  bool ChangePassword(const std::string& custId, uint8_t kind, const std::string& newPassword,
                      std::string& errorText);
  bool CancelOrder(const TCustBillItem& bill, std::string& errorText);
  bool ModifyOrder(const TCustBillItem& bill, std::string& errorText);

  // ---- One-way ----
  bool NewOrder(const TCustBillItem& bill, std::string& errorText);
  bool CloseOrder(const TCustBillItem& bill, std::string& errorText);
  bool CloseAll(const std::string& custId);
  bool RequestRefresh(const std::string& custId);
  bool ClientReady();

  // ---- Built on the above ----
  // State 1 loads the open positions, 2 the pending orders.
  bool LoadBillsByState(const std::string& custId, int billState, TCustBills& list,
                        std::string* errorText = nullptr);
  bool QueryHistory(const std::string& custId, int billState, TCustHistorys& list, TDateTime dtEnd,
                    TDateTime dtStart);

  // The resource text of a result code, with a built-in default.
  std::string CodeText(int code, const std::string& defaultText) const;

  // Applies one unsolicited server message (a push) to the data model.
  void HandlePush(uint16_t code, std::string_view data);

 private:
  friend class TTradeResultSinkRegistration;
  // Serialises a record into a request payload; false when it does not fit.
  static bool RecordPayload(const TCollectionItemEx& record, std::string& payload);
  // SendData; false, logged with the network error text when asked, when no
  // reply came.
  bool Request(const char* operation, uint16_t code, std::string_view payload, int16_t& replyCode,
               std::string_view& reply, std::string* errorText = nullptr);
  // Every failure ends here: one log line naming the operation and the
  // cause, and the resource text of `code` when a text is asked for.
  bool Fail(const char* operation, const std::string& cause, int code, const char* defaultText,
            std::string* errorText) const;
  // The failure of a reply with an unexpected code (10001), or of records
  // that cannot be loaded (10003).
  bool FailUnexpected(const char* operation, int16_t replyCode, std::string* errorText) const;
  bool FailRecords(const char* operation, const std::string& why, std::string* errorText) const;
  // A list of any class read from a reply; false (logged) when refused.
  bool LoadList(const char* operation, uint16_t code, const TCollectionItemEx& query,
                std::initializer_list<uint16_t> accepted, TCollectionEx& list,
                std::string* errorText);
  bool TradeRequest(const char* operation, uint16_t code, const TCustBillItem& bill,
                    std::string& errorText);
  bool PostRecord(const char* operation, uint16_t code, const TCustBillItem& bill,
                  std::string& errorText);
  // False, with `why`, for a record or list that does not parse or breaks
  // the record rules; nothing is changed then.
  bool ApplyCompany(TCompanyItem* company, std::string_view data, std::string& why);
  bool ApplyCustomer(TCustomerItem* customer, std::string_view data, std::string& why);
  bool ApplyProducts(TProducts& list, std::string_view data, std::string& why);
  void RecomputeSummaries();
  void OnChannelConnected();
  void OnChannelDisconnected();
  void DeliverTradeResult(uint16_t code, std::string_view data);
  // Order in flight: noted when sent, ended by its result, declared unknown
  // at its deadline or when its connection ends, looked up by a resync.
  void NoteOrderSent(const TCustBillItem& bill);
  void DeclareOrderUnknown(const char* why);
  void LookUpLostOrder();
  void TellOutcome(const TOrderOutcome& outcome);
  void Fire(const TNotify& event);

  struct TOrderInFlight {
    std::string Symbol, stype, RefBillId;
    int32_t itype = 0, Qty = 0;
    int32_t OpenQty = 0;                 // a close: what was left of the position
    std::set<std::string> KnownTickets;  // positions and pending orders when sent
    TDateTime SentAt = 0;                // server time
    bool Unknown = false;
  };

  TIPClientTrading channel_;
  std::unique_ptr<QTimer> orderDeadline_;
  std::optional<TOrderInFlight> inFlight_;
  std::optional<std::string> forcedExitReason_;
  bool online_ = false;
  bool forcedOut_ = false;
  TOrderOutcomeSink outcomeSink_;
  TTradeResultSink sink_;
  uint64_t sinkId_ = 0;
  uint64_t nextSinkId_ = 0;
};

// The signed 32-bit result code in the first four bytes of a reply payload;
// 10001 when the payload is shorter.
int ReplyErrorCode(std::string_view payload);
