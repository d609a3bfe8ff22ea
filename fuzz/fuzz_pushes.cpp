// A server push applied by the trading service: a 2-byte code (taken modulo
// the list of push codes) followed by the payload, against wired lists.
// Every list must hold only records that keep their class's rules.
#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <string_view>

#include "Public/ULog.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UClientTrading.h"
#include "net/UTickContainer.h"

namespace {

// The table holds fifteen codes. The input's first two bytes, read little-endian, index it modulo
// its size, so every 16-bit value selects some code. For example, bytes 0x10 0x00 give 16 % 15 =
// 1, which is kCompany.
const uint16_t kPushCodes[] = {trade_code::kCustomer,
                               trade_code::kCompany,
                               trade_code::kProducts,
                               trade_code::kSysParams,
                               trade_code::kBillsUpdate,
                               trade_code::kBillsReload,
                               trade_code::kPendBillsUpdate,
                               trade_code::kPendBillsReload,
                               5108,
                               6022,
                               6514,
                               5302,
                               5303,
                               5305,
                               5306};

// Bills and pending bills share the products and the system parameters. The summary sees the
// products and the open bills, the customer sees both bill lists, and Trading is handed every
// list.
struct TWiredService {
  TWiredService() {
    SetLogFileName("/dev/null");
    Bills.Products = PendBills.Products = &Products;
    Bills.Params = PendBills.Params = &SysParams;
    Summs.Products = &Products;
    Summs.Positions = &Bills;
    Customer.Positions = &Bills;
    Customer.PendingOrders = &PendBills;
    Trading.Customer = &Customer;
    Trading.Company = &Company;
    Trading.Products = &Products;
    Trading.SysParams = &SysParams;
    Trading.Ticks = &Ticks;
    Trading.Bills = &Bills;
    Trading.PendBills = &PendBills;
    Trading.BillSumms = &Summs;
    Trading.Historys = &Historys;
    Trading.Mails = &Mails;
    // The registration is kept in sink. Any trade result whose BillId is longer than 12 bytes
    // traps.
    sink = Trading.RegisterTradeResultSink([](const TTradeResult& r) {
      if (r.BillId.size() > 12) __builtin_trap();  // the 12-byte field, unterminated at most
    });
  }
  // The lists are declared before Trading and sink, so they are built first and destroyed last.
  // Members are destroyed in reverse order, so sink and then Trading go before the lists they
  // point to.
  TCustomerItem Customer;
  TCompanyItem Company;
  TProducts Products;
  TSYSParams SysParams;
  TTickContainer Ticks;
  TCustBills Bills{false}, PendBills{true};
  TCustBillSumms Summs;
  TCustHistorys Historys;
  TMails Mails;
  TClientTrading Trading;
  std::unique_ptr<TTradeResultSinkRegistration> sink;
};

}  // namespace

// The application and the service are statics, created on the first input and kept across all
// later ones. Lists therefore carry state from earlier pushes into later ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Qt needs argc and argv to outlive the QCoreApplication, so they are static too.
  static int argc = 1;
  static char name[] = "fuzz_pushes";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static TWiredService service;
  // An input shorter than two bytes cannot choose a code, so it is skipped.
  if (size < 2) return 0;
  const uint16_t code = kPushCodes[(data[0] | data[1] << 8) % std::size(kPushCodes)];
  service.Trading.HandlePush(code,
                             std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  std::string reason;
  // Only these six lists are validated; the customer, the company, the summary and the ticks are
  // not checked.
  const TCollectionEx* lists[] = {&service.Products,  &service.SysParams, &service.Bills,
                                  &service.PendBills, &service.Historys,  &service.Mails};
  for (const TCollectionEx* list : lists) {
    for (int i = 0; i < list->Count(); ++i)
      if (!list->GetItem(i)->Validate(reason)) __builtin_trap();
  }
  // Lists grow by appending pushes; keep them small between inputs.
  if (service.Historys.Count() > 1000) service.Historys.Clear();
  if (service.Mails.Count() > 1000) service.Mails.Clear();
  return 0;
}
