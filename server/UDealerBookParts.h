#pragma once
// What the units of the dealer's book share: one account change (a
// transaction and the pushes it releases) and the states of bills. The
// trading rules (distances, margin, price comparisons) are the rule book's,
// model/UTradeRules.h, the same the terminal's order tickets apply. Only the
// book's own units include this.
#include <string>
#include <string_view>
#include <vector>

#include "model/UTradeRules.h"
#include "server/UDealerBook.h"

namespace book {
inline constexpr int kStateOpen = 1, kStatePending = 2, kStateClosed = 3, kStateCancelled = 4;

// An account number as the book's map keys it.
std::string Key(std::string_view custId);
TTradeResult Executed(const std::string& billId, double price);
// Money to the cent.
double Money(double value);
// The number of a ticket ("100023"), 0 when it is none.
int32_t BillNumber(const std::string& billId);
// Names the account a fund, trade-log or closed-trade record belongs to.
template <class TOwned>
void StampAccount(TOwned& record, const TCustomerItem& customer) {
  record.CUSTID = customer.CustId;
  record.CustName = customer.FirstName;
  record.CompId = customer.CompId;
}
}  // namespace book

// One account change: every write goes into one transaction, and the pushes
// it collects are released only once that transaction has committed.
class TDealerBook::TChange {
 public:
  explicit TChange(TDealerBook& book);

  void Put(std::string_view kind, std::string_view key, std::string_view owner, int64_t state,
           double at, const TCollectionItemEx& record);
  void SaveBill(const TCustBillItem& bill);
  void SaveCustomer(TAccount& account);
  void SaveVerifier(const TAccount& account);
  // Marks the account as changed, so that a failed commit reloads it.
  void Touch(TAccount& account);
  void Push(const std::string& custId, uint16_t code, std::string payload);
  void PushCustomer(TAccount& account);
  TDealerStore& Store() { return book_.store_; }

  // Commits and releases the pushes; on failure nothing is pushed and the
  // touched accounts are read back from the database, so that memory matches
  // what was committed.
  [[nodiscard]] bool Commit();

 private:
  TDealerBook& book_;
  TDealerStore::TTransaction tx_;
  bool failed_ = false;
  std::vector<TBookPush> pushes_;
  std::vector<std::string> touched_;
};
