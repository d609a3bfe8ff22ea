#pragma once
// Every code that crosses the wire: message codes of the three endpoints,
// the status of an order result and the numeric result codes. The terminal,
// the dealer, the session tool and the tests all name them from here.
#include <cstdint>

// Answered with the same code and an empty payload on the trading endpoint.
inline constexpr uint16_t kPingCode = 0xFFFF;
// Price endpoint: a batch of tick records.
inline constexpr uint16_t kTickMessageCode = 401;
// History endpoint: the first four bytes of a bar request.
inline constexpr int32_t kHistoryRequestCode = 100;

// Trading endpoint message codes. A request's reply usually carries the
// request's own code; a record pushed unasked carries the code it is
// loaded with.
namespace trade_code {
// Requests.
inline constexpr uint16_t kChangePassword = 20;
inline constexpr uint16_t kCustomer = 301;  // also its reply and push
inline constexpr uint16_t kRegister = 303;
inline constexpr uint16_t kLogin = 306;
inline constexpr uint16_t kReLogin = 307;
inline constexpr uint16_t kRefresh = 323;
inline constexpr uint16_t kCompany = 2001;
inline constexpr uint16_t kProducts = 2012;
inline constexpr uint16_t kSysParams = 2041;
inline constexpr uint16_t kCompParams = 2501;
inline constexpr uint16_t kCancelOrder = 5203;
inline constexpr uint16_t kModifyOrder = 5205;
inline constexpr uint16_t kNewOrder = 5301;
inline constexpr uint16_t kCloseOrder = 5304;
inline constexpr uint16_t kCloseAll = 5307;
inline constexpr uint16_t kFundSumms = 6001;
inline constexpr uint16_t kFunds = 6003;
inline constexpr uint16_t kBills = 6021;
inline constexpr uint16_t kHistory = 6022;  // also the push of a refreshed history
inline constexpr uint16_t kClientReady = 6501;
// Replies.
inline constexpr uint16_t kOk = 101;
inline constexpr uint16_t kLoginOk = 103;
inline constexpr uint16_t kRefused = 104;  // payload: int32 result code
inline constexpr uint16_t kEmpty = 106;
// Pushes.
inline constexpr uint16_t kForcedExit = 108;
inline constexpr uint16_t kBillsUpdate = 5105;
inline constexpr uint16_t kPendBillsUpdate = 5106;
inline constexpr uint16_t kHistoryAdd = 5108;
inline constexpr uint16_t kMarketResult = 5302;
inline constexpr uint16_t kPendingResult = 5303;
inline constexpr uint16_t kCloseResult = 5305;
inline constexpr uint16_t kCloseAllResult = 5306;
inline constexpr uint16_t kBillsReload = 6030;
inline constexpr uint16_t kPendBillsReload = 6031;
inline constexpr uint16_t kMails = 6514;
}  // namespace trade_code

// Status of an order result.
inline constexpr uint16_t kTradeStatusExecuted = 5001;
inline constexpr uint16_t kTradeStatusRefused = 5002;

// Result codes, turned into texts through the resource strings.
namespace result_code {
// Failures that arise in the terminal.
inline constexpr int32_t kUnexpectedReply = 10001;
inline constexpr int32_t kNetwork = 10002;  // no connection, or no reply in time
inline constexpr int32_t kSerialize = 10003;
inline constexpr int32_t kBadTradeReply = 30000;
// Refusals of the servers.
inline constexpr int32_t kEmptyAccount = 20002;
inline constexpr int32_t kNoAccount = 20003;
inline constexpr int32_t kAccountDisabled = 20004;
inline constexpr int32_t kWrongPassword = 20005;
inline constexpr int32_t kPasswordChangeFailed = 20006;
inline constexpr int32_t kRegisterFailed = 20100;
inline constexpr int32_t kNameMissing = 20101;
inline constexpr int32_t kStopTrading = 30001;
inline constexpr int32_t kUnknownTradeType = 30002;
inline constexpr int32_t kTradeError = 30003;
inline constexpr int32_t kNoBillId = 30004;
inline constexpr int32_t kBadProduct = 30005;
inline constexpr int32_t kBadAccount = 30006;
inline constexpr int32_t kBadQuantity = 30007;
inline constexpr int32_t kNoMargin = 30008;
inline constexpr int32_t kBadOrder = 30009;
inline constexpr int32_t kAlreadyClosed = 30010;
inline constexpr int32_t kNotPending = 30011;
inline constexpr int32_t kRejected = 30013;
inline constexpr int32_t kOverLimit = 30030;
inline constexpr int32_t kSystemError = 40001;  // the server could not complete the operation
inline constexpr int32_t kOperationRefused = 50001;
}  // namespace result_code
