#pragma once
// The dealer's books: system parameters, products, companies and their
// terms, and every account with its open positions and pending orders. It
// executes orders, marks positions to market on every tick, fills pending
// orders and stop-loss/take-profit levels, and keeps the database in step:
// every account change is one transaction, and its pushes are released only
// after the commit. No Qt here; the network layer delivers the pushes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Public/UTickRecord.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "protocol/UTradeWire.h"
#include "protocol/UWireCodes.h"
#include "server/UDealerStore.h"
#include "server/UPasswordVerifier.h"

struct TBookPush {
  std::string CustId;  // the account whose sessions receive it
  uint16_t Code;
  std::string Payload;
};

struct TAccount {
  TAccount();
  // Its `password` stays empty: the database keeps no digest.
  TCustomerItem Customer;
  TPasswordVerifier Verifier;
  // The digest last verified for the account since the dealer started (at a
  // log-in or a password change): what the customer record carries to its
  // sessions. Never stored.
  std::string SessionDigest;
  TCustBills Positions{false};
  TCustBills Pending{true};
};

class TDealerBook {
 public:
  explicit TDealerBook(TDealerStore& store);

  // Seeds a fresh database (once) and loads everything into memory.
  bool Load(std::string& error);

  // Called with every push, after its transaction committed.
  std::function<void(const TBookPush&)> OnPush;

  // ---- prices --------------------------------------------------------------
  // Stores the quote, marks the positions of its product to market and runs
  // the pending orders, stop-losses and take-profits it reaches. A quote
  // older than the newest one applied to its product is ignored.
  void ApplyTick(const TTickRecord& tick);
  TProducts& Products() { return products_; }
  TSYSParams& Params() { return params_; }

  // ---- accounts ------------------------------------------------------------
  // 0 or a result code; `account` is the account logged in.
  int32_t Login(const TCustomerItem& request, const std::string& peer, TAccount*& account);
  TAccount* FindAccount(std::string_view custId);
  int32_t Register(const TCustomerItem& request, TCustomerItem& created);
  int32_t ChangePassword(TAccount& account, const std::string& newDigest);

  // ---- loads (payloads of records) ---------------------------------------
  std::string ParamsPayload();
  std::string ProductsPayload();
  bool CompanyPayload(std::string_view compId, std::string& payload);
  std::string CompParamsPayload(std::string_view compId);
  std::string CustomerPayload(TAccount& account);
  std::string BillsPayload(TAccount& account, int state);  // -1: both
  std::string HistoryPayload(TAccount& account, double from, double to, int limit);
  std::string FundsPayload(TAccount& account, double from, double to, std::string_view fundType);
  std::string FundSummPayload(TAccount& account, double from, double to);

  // ---- orders --------------------------------------------------------------
  // The result to send back; positions, orders, history and the account
  // are pushed on their own.
  TTradeResult NewOrder(TAccount& account, const TCustBillItem& request);
  TTradeResult CloseOrder(TAccount& account, const TCustBillItem& request);
  TTradeResult CloseAll(TAccount& account);
  TTradeResult ModifyOrder(TAccount& account, const TCustBillItem& request);
  TTradeResult CancelOrder(TAccount& account, const TCustBillItem& request);

  // ---- system messages -----------------------------------------------------
  // Stores a message to everyone; TakeUnsentMails hands it out.
  bool Broadcast(const std::string& subject, const std::string& text);
  // The messages the account has not been sent yet, marked as sent.
  std::string TakeUnsentMails(TAccount& account);

  // Records a deposit ("DP") or withdrawal ("WH") request from the web
  // page for the back office; empty or an error text.
  std::string RequestTransfer(const std::string& custId, const std::string& type, double amount);

  // ---- figures for the status command --------------------------------------
  size_t AccountCount() const { return accounts_.size(); }
  size_t OpenPositionCount() const;
  size_t PendingOrderCount() const;
  std::vector<std::string> AccountIds() const;

 private:
  class TChange;
  friend class TChange;

  // A fresh database: parameters and companies, then the products with the
  // dealer company's terms, then the demo accounts and a welcome message.
  void Seed(TChange& change);
  void SeedProducts(TChange& change);
  void SeedAccounts(TChange& change);
  TAccount& AddAccount(std::unique_ptr<TAccount> account);
  // Gives the account a new verifier of `digest`, saved with the change.
  bool SetPassword(TChange& change, TAccount& account, std::string_view digest);
  bool PasswordMatches(TAccount& account, std::string_view digest);
  void LoadVerifiers();
  // A database of an earlier version keeps each account's digest in its
  // customer record: replaces them all by verifiers in one transaction.
  bool ConvertStoredDigests(std::string& error);
  void InitCustomer(TCustomerItem& c, const std::string& custId, int itype,
                    const std::string& name);
  TCustBillItem* SeedBill(TChange& change, TAccount& account, const std::string& symbol, int side,
                          int qty, double offsetPips, const char* pendingType);

  bool IsTradable(const TAccount& account, const TProductItem& product);
  double Commission(const TAccount& account, const TProductItem& product, int amount, bool closing);
  double Margin(const TAccount& account, const TProductItem& product, int amount);
  bool UsePendingMargin();
  void Recalc(TAccount& account);
  void ReloadAccount(const std::string& custId);

  // The common checks of a new bill; 0 or a result code.
  int32_t CheckNewBill(TAccount& account, const TCustBillItem& request, TProductItem*& product,
                       int& unitSize);
  TCustBillItem& OpenPosition(TChange& change, TAccount& account, TCustBillItem& bill,
                              const TProductItem& product);
  // A pending order of `bill` (side, product, quantity, stop and limit) to
  // open at `open`, added to the account and saved.
  TCustBillItem& AddPendingOrder(TChange& change, TAccount& account, const TCustBillItem& bill,
                                 const TProductItem& product, double open,
                                 const std::string& stype);
  // The product of a position when it may be closed now (closing allowed, a live price).
  TProductItem* ClosableProduct(const std::string& symbol);
  // Closes `qty` lots of a position at the market; returns the closing ticket.
  std::string ClosePart(TChange& change, TAccount& account, TCustBillItem& position, int32_t qty,
                        const TProductItem& product, const std::string& reason);
  void AddFund(TChange& change, TAccount& account, const std::string& type, double amount,
               const TCustBillItem* bill, const std::string& description);
  void AddTradeLog(TChange& change, TAccount& account, const TCustBillItem& bill, double price,
                   const std::string& message);
  std::string NewBillId(TChange& change);
  // The automatic executions a new price of `product` reaches, per account.
  void RunTriggers(const TProductItem& product);
  void RunTriggers(TAccount& account, const TProductItem& product);
  void FillOrder(TChange& change, TAccount& account, const std::string& id,
                 const TProductItem& product);
  // Closes the worst positions while the account is below the stop-out level.
  void StopOut(TChange& change, TAccount& account);
  bool BelowStopOut(const TAccount& account);

  TDealerStore& store_;
  TSYSParams params_;
  TProducts products_;
  TCompanys companies_;
  TCompParams compParams_;
  std::map<std::string, std::unique_ptr<TAccount>> accounts_;  // by upper-case id
  std::map<std::string, int64_t> newestTick_;  // time of the newest price applied, by symbol
};

// An order result that refuses with `code`.
TTradeResult Refusal(int32_t code, std::string billId = {});
// The record's bytes in the object format.
std::string RecordBytes(const TCollectionItemEx& record);
// One record read from a payload that must hold exactly that record.
bool ReadRecordPayload(std::string_view payload, TCollectionItemEx& record);
std::string Int32Payload(int32_t value);
