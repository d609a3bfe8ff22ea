/*
 * Keeps the dealer's accounts, products and parameters in memory and writes every change through a
 * TChange, which wraps one store transaction. A TChange collects the accounts it touched and the
 * pushes to send; Commit releases the pushes only after the transaction succeeded, and otherwise
 * reloads each touched account from the store so memory matches the database again. Load seeds an
 * empty database once, reads parameters, products, companies, terms and customers, rebuilds each
 * account's open positions and pending orders, then reads password verifiers and converts any
 * digests still kept in customer records. Accounts must enter through AddAccount, which points
 * their bill lists at the shared products and parameters.
 */
#include "server/UDealerBook.h"

#include <algorithm>
#include <cmath>

#include "Public/UHashing.h"
#include "Public/ULog.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "server/UDealerBookParts.h"

using namespace book;

namespace {
constexpr size_t kMaxAccounts = 100000;
}  // namespace

namespace book {
// The key of accounts_: trimmed and upper-cased, so " ab12 " and "AB12" find the same account.
std::string Key(std::string_view custId) {
  return UpperCase(Trim(custId));
}

TTradeResult Executed(const std::string& billId, double price) {
  TTradeResult r;
  r.BillId = billId;
  r.Price = price;
  r.Status = kTradeStatusExecuted;
  return r;
}

// Rounds to two decimal places, e.g. 1234.5678 becomes 1234.57.
double Money(double value) {
  return RoundTo(value, -2);
}

int32_t BillNumber(const std::string& billId) {
  int64_t number = 0;
  TryStrToInt(billId, number);
  return static_cast<int32_t>(number);
}
}  // namespace book

// The customer record points at this account's own lists, so the account lives behind a unique_ptr
// in accounts_ and is never copied.
TAccount::TAccount() {
  Customer.Positions = &Positions;
  Customer.PendingOrders = &Pending;
}

// ---- One account change ------------------------------------------------------

TDealerBook::TChange::TChange(TDealerBook& book) : book_(book), tx_(book.store_) {
  // A transaction that did not start marks the change failed, so its Puts are skipped and Commit
  // returns false.
  if (!tx_.Ok()) failed_ = true;
}

void TDealerBook::TChange::Put(std::string_view kind, std::string_view key, std::string_view owner,
                               int64_t state, double at, const TCollectionItemEx& record) {
  // The first failed Put latches failed_; later Puts are skipped and the change can no longer
  // commit.
  if (!failed_ && !book_.store_.Put(kind, key, owner, state, at, record)) failed_ = true;
}

void TDealerBook::TChange::SaveBill(const TCustBillItem& bill) {
  Put(kind::Bill, bill.BillId, bill.CustId, bill.State, bill.dtOpen, bill);
}

// Touching first means a failed commit reloads this account and drops its unsaved in-memory edits.
void TDealerBook::TChange::SaveCustomer(TAccount& account) {
  Touch(account);
  Put(kind::Customer, account.Customer.CustId, account.Customer.CustId, account.Customer.State,
      account.Customer.dtOpen, account.Customer);
}

void TDealerBook::TChange::SaveVerifier(const TAccount& account) {
  const std::string& id = account.Customer.CustId;
  // Verifiers are stored as bytes under the credential kind, keyed and owned by the account id,
  // with state 1 and time 0.
  if (!failed_ && !book_.store_.PutBytes(kind::Credential, id, id, 1, 0, account.Verifier.Text()))
    failed_ = true;
}

void TDealerBook::TChange::Touch(TAccount& account) {
  // Each id is listed once, so a failed commit reloads each account only once.
  if (std::find(touched_.begin(), touched_.end(), account.Customer.CustId) == touched_.end())
    touched_.push_back(account.Customer.CustId);
}

void TDealerBook::TChange::Push(const std::string& custId, uint16_t code, std::string payload) {
  pushes_.push_back({custId, code, std::move(payload)});
}

void TDealerBook::TChange::PushCustomer(TAccount& account) {
  Push(account.Customer.CustId, trade_code::kCustomer, book_.CustomerPayload(account));
}

// Pushes are delivered only if no Put failed and the transaction committed; on failure they are
// dropped. ReloadAccount does not restore Verifier, so callers that change it restore it
// themselves.
bool TDealerBook::TChange::Commit() {
  if (!failed_ && tx_.Commit()) {
    if (book_.OnPush)
      for (const TBookPush& p : pushes_) book_.OnPush(p);
    return true;
  }
  Log("TDealerBook change not committed: " + book_.store_.LastError());
  for (const std::string& custId : touched_) book_.ReloadAccount(custId);
  return false;
}

// ---- Loading -------------------------------------------------------------------

TDealerBook::TDealerBook(TDealerStore& store) : store_(store) {}

// An account with the same key is replaced and the old one destroyed; the returned reference lives
// as long as its map entry.
TAccount& TDealerBook::AddAccount(std::unique_ptr<TAccount> account) {
  account->Positions.Products = &products_;
  account->Pending.Products = &products_;
  account->Positions.Params = &params_;
  account->Pending.Params = &params_;
  TAccount& a = *account;
  accounts_[Key(a.Customer.CustId)] = std::move(account);
  return a;
}

namespace {
// The item is added before reading and deleted again if its row is damaged, so damaged rows are
// logged and skipped; Load ignores the returned flag.
template <class List>
bool LoadKind(TDealerStore& store, std::string_view kindName, List& list) {
  list.Clear();
  bool ok = true;
  store.Each(kindName, {}, [&](const TStoredRow& row) {
    auto* item = list.Add();
    if (!ReadStoredRecord(row.Body, *item)) {
      Log("TDealerBook.Load damaged " + std::string(kindName) + " " + row.Key);
      list.Delete(list.Count() - 1);
      ok = false;
    }
  });
  return ok;
}
}  // namespace

bool TDealerBook::Load(std::string& error) {
  // The seed and the "seeded" mark commit together, so a failed seed leaves the mark unset and the
  // next Load seeds again.
  if (store_.GetMeta("seeded") != "1") {
    TChange change(*this);
    Seed(change);
    change.Store().SetMeta("seeded", "1");
    if (!change.Commit()) {
      error = "cannot seed the database: " + store_.LastError();
      return false;
    }
  }
  LoadKind(store_, kind::Param, params_);
  LoadKind(store_, kind::Product, products_);
  LoadKind(store_, kind::Company, companies_);
  LoadKind(store_, kind::CompParam, compParams_);
  accounts_.clear();
  // A customer row that cannot be read is skipped, and its account is absent from memory.
  store_.Each(kind::Customer, {}, [&](const TStoredRow& row) {
    auto account = std::make_unique<TAccount>();
    if (ReadStoredRecord(row.Body, account->Customer))
      AddAccount(std::move(account));
    else
      Log("TDealerBook.Load damaged customer " + row.Key);
  });
  // Rebuilds each account's positions and pending orders from its bill rows and recalculates it.
  for (auto& [id, account] : accounts_) ReloadAccount(account->Customer.CustId);
  if (products_.Count() == 0) {
    error = "the database holds no products";
    return false;
  }
  // Verifiers are read before the conversion, so an account that already has one keeps it.
  LoadVerifiers();
  return ConvertStoredDigests(error);
}

void TDealerBook::LoadVerifiers() {
  // Credential rows whose key matches no loaded account are ignored.
  store_.Each(kind::Credential, {}, [&](const TStoredRow& row) {
    TAccount* account = FindAccount(row.Key);
    if (!account) return;
    if (!TPasswordVerifier::Parse(row.Body, account->Verifier))
      Log("TDealerBook.Load damaged password verifier of " + row.Key);
  });
}

// Collects the accounts whose customer record still holds a digest, gives each without a verifier
// one made from that digest, clears the field and saves the record, all in one change. A failure
// returns false before anything is committed.
bool TDealerBook::ConvertStoredDigests(std::string& error) {
  std::vector<TAccount*> old;
  for (auto& [key, account] : accounts_)
    if (!account->Customer.password.empty()) old.push_back(account.get());
  if (old.empty()) return true;
  TChange change(*this);
  for (TAccount* account : old) {
    if (account->Verifier.Empty() && !SetPassword(change, *account, account->Customer.password)) {
      error = "cannot make a password verifier";
      return false;
    }
    account->Customer.password.clear();
    change.SaveCustomer(*account);
  }
  if (!change.Commit()) {
    error = "cannot convert the stored passwords: " + store_.LastError();
    return false;
  }
  // The replaced records must not survive in the log either.
  store_.TruncateLog();
  LogFmt("TDealerBook.Load replaced the stored passwords of %zu accounts by verifiers", old.size());
  return true;
}

// Reads the customer row again and rebuilds both bill lists: open rows go to Positions, pending
// rows to Pending, and every other state is skipped. Positions are recalculated before the account
// as a whole.
void TDealerBook::ReloadAccount(const std::string& custId) {
  TAccount* account = FindAccount(custId);
  if (!account) return;
  store_.Get(kind::Customer, account->Customer.CustId, account->Customer);
  account->Customer.UsePendingMargin = UsePendingMargin();
  account->Positions.Clear();
  account->Pending.Clear();
  store_.Each(kind::Bill, account->Customer.CustId, [&](const TStoredRow& row) {
    if (row.State != kStateOpen && row.State != kStatePending) return;
    TCustBills& list = row.State == kStateOpen ? account->Positions : account->Pending;
    TCustBillItem* bill = list.Add();
    if (!ReadStoredRecord(row.Body, *bill)) {
      Log("TDealerBook.Load damaged bill " + row.Key);
      list.Delete(list.Count() - 1);
    }
  });
  for (int i = 0; i < account->Positions.Count(); ++i)
    account->Positions.RecalcBill(*account->Positions.Items(i));
  Recalc(*account);
}

// ---- Helpers ---------------------------------------------------------------

TAccount* TDealerBook::FindAccount(std::string_view custId) {
  auto it = accounts_.find(Key(custId));
  return it == accounts_.end() ? nullptr : it->second.get();
}

// True only when the parameter is exactly 1; a missing parameter counts as 0.
bool TDealerBook::UsePendingMargin() {
  return params_.GetInt("PendBillUseMrg", 0) == 1;
}

void TDealerBook::Recalc(TAccount& account) {
  account.Customer.UsePendingMargin = UsePendingMargin();
  account.Customer.Recalc(false);
}

bool TDealerBook::IsTradable(const TAccount& account, const TProductItem& product) {
  // A product is tradable only when active, open for trading, and allowed for the account's
  // company.
  return product.State == 1 && product.CanTrade == 1 &&
         compParams_.IsTradable(account.Customer.CompId, product.Symbol);
}

// The per-lot rate comes from the product unless the company has its own terms for the symbol. For
// example, amount 200000 with DAmount 100000 and a rate of 7.5 gives 2 lots and returns -15.00; a
// DAmount of zero or below gives 0 lots. The result is negative so AddFund debits it.
double TDealerBook::Commission(const TAccount& account, const TProductItem& product, int amount,
                               bool closing) {
  double perLot = closing ? product.COMMCLOSE : product.Comm;
  TCompParamItem* terms = nullptr;
  if (compParams_.Find(account.Customer.CompId, product.Symbol, terms))
    perLot = closing ? terms->COMMCLOSE : terms->Comm;
  double lots = product.DAmount > 0 ? static_cast<double>(amount) / product.DAmount : 0;
  return -Money(lots * perLot);
}

double TDealerBook::Margin(const TAccount& account, const TProductItem& product, int amount) {
  return TTradeRules(product).RequiredMargin(amount, account.Customer.Leverage);
}

std::string TDealerBook::NewBillId(TChange& change) {
  return std::to_string(change.Store().NextId("bill", 100001));
}

// Moves the balance by `amount` and records the balance before and after. For example, a balance
// of 1000.00 with amount -15 leaves 985.00. The customer record is changed only in memory, so the
// caller must save it with the change. A fund tied to a bill copies its details and sets AUTODO to
// 1.
void TDealerBook::AddFund(TChange& change, TAccount& account, const std::string& type,
                          double amount, const TCustBillItem* bill,
                          const std::string& description) {
  TCustomerItem& c = account.Customer;
  TCustFundItem f;
  f.FID = static_cast<int32_t>(change.Store().NextId("fund", 1));
  f.FUNDTYPE = type;
  f.AMOUNT = Money(amount);
  f.BEFAMOUNT = c.Balance;
  c.Balance = Money(c.Balance + amount);
  f.LASTAMOUNT = c.Balance;
  StampAccount(f, c);
  f.DES = description;
  f.DTLOG = params_.ServerNow();
  f.ACTIVE = 1;
  f.AUTODO = bill ? 1 : 0;
  if (bill) {
    f.BILLID = bill->BillId;
    f.BILLTYPE = bill->stype;
    f.SYMBOL = bill->Symbol;
    f.ITYPE = bill->itype;
    f.QTY = bill->Qty;
    f.STYPE = bill->stype;
    f.OPENPRICE = bill->OpenPrice;
    f.CLOSEPRICE = bill->ClosePrice;
    f.DTOPEN = bill->dtOpen;
    f.DTCLOSE = f.DTLOG;
  }
  change.Put(kind::Fund, std::to_string(f.FID), c.CustId, 1, f.DTLOG, f);
}

// Logs one trade event under a new id, owned by the account that StampAccount writes into it.
void TDealerBook::AddTradeLog(TChange& change, TAccount& account, const TCustBillItem& bill,
                              double price, const std::string& message) {
  TCustTradeLogItem t;
  t.FID = static_cast<int32_t>(change.Store().NextId("tradelog", 1));
  t.BILLID = bill.BillId;
  StampAccount(t, account.Customer);
  t.SYMBOL = bill.Symbol;
  t.ITYPE = bill.itype;
  t.STYPE = bill.stype;
  t.AMOUNT = bill.Amount;
  t.PRICE = price;
  t.MESSAGE = message;
  t.DTOPEN = params_.ServerNow();
  change.Put(kind::TradeLog, std::to_string(t.FID), t.CUSTID, 1, t.DTOPEN, t);
}

// ---- Log-in, registration, password ------------------------------------------

int32_t TDealerBook::Login(const TCustomerItem& request, const std::string& peer,
                           TAccount*& account) {
  // `account` stays null unless log-in succeeds. An unknown id and a wrong account type give the
  // same code.
  account = nullptr;
  if (Trim(request.CustId).empty()) return result_code::kEmptyAccount;
  TAccount* a = FindAccount(request.CustId);
  if (!a || a->Customer.itype != request.itype) return result_code::kNoAccount;
  if (a->Customer.State != 1) return result_code::kAccountDisabled;
  if (!PasswordMatches(*a, request.password)) return result_code::kWrongPassword;
  TChange change(*this);
  // The log-in time, the peer and any renewed verifier commit together, or none of them does.
  a->Customer.dtLogin = params_.ServerNow();
  a->Customer.IPLogin = peer;
  change.SaveCustomer(*a);
  // A verifier made with fewer iterations than new ones get is renewed.
  if (a->Verifier.Iterations() < kVerifierIterations) SetPassword(change, *a, request.password);
  if (!change.Commit()) return result_code::kSystemError;
  // The session digest is set only after the commit, so a failed log-in leaves it unchanged.
  a->SessionDigest = request.password;
  account = a;
  return 0;
}

// An empty session digest always goes to the verifier, so the shortcut works only after a
// successful log-in or password change.
bool TDealerBook::PasswordMatches(TAccount& account, std::string_view digest) {
  // The digest verified before spares a reconnecting session the slow hash.
  if (!account.SessionDigest.empty() && SameDigest(digest, account.SessionDigest)) return true;
  return account.Verifier.Matches(digest);
}

// If Make fails, nothing is saved and the caller sees false.
bool TDealerBook::SetPassword(TChange& change, TAccount& account, std::string_view digest) {
  if (!TPasswordVerifier::Make(digest, account.Verifier)) {
    Log("TDealerBook.SetPassword no random bytes for a salt");
    return false;
  }
  change.SaveVerifier(account);
  return true;
}

// The trimmed name must be 1 to 64 characters, and registration stops at kMaxAccounts. Ids are
// drawn until one is not already in memory. The new account gets a deposit of 100000, and its
// password digest is HashPassword of its own id. A failure erases the account from memory.
int32_t TDealerBook::Register(const TCustomerItem& request, TCustomerItem& created) {
  std::string name = Trim(request.FirstName);
  if (name.empty()) return result_code::kNameMissing;
  // A bound on what anonymous registrations can make the dealer store.
  if (name.size() > 64 || accounts_.size() >= kMaxAccounts) return result_code::kRegisterFailed;
  TChange change(*this);
  std::string id;
  do id = std::to_string(change.Store().NextId("customer", 800001));
  while (FindAccount(id));
  auto account = std::make_unique<TAccount>();
  InitCustomer(account->Customer, id, 0, name);
  TCustomerItem& c = account->Customer;
  // Trims and keeps the first n bytes; a 25-character IDCard keeps its first 18.
  auto limited = [](const std::string& text, size_t n) { return Trim(text).substr(0, n); };
  c.IDCard = limited(request.IDCard, 18);
  c.Area = limited(request.Area, 20);
  c.Tel = limited(request.Tel, 20);
  c.Mobile = limited(request.Mobile, 20);
  c.Email = limited(request.Email, 30);
  c.Address = limited(request.Address, 100);
  TAccount& a = AddAccount(std::move(account));
  // Touched before any saving, so a failed commit reloads it.
  change.Touch(a);
  const std::string digest = HashPassword(id);  // the password is the account number
  AddFund(change, a, "DP", 100000, nullptr, "模拟账户入金");
  // Recalculated after the deposit so the saved record carries the new balance.
  Recalc(a);
  change.SaveCustomer(a);
  if (!SetPassword(change, a, digest) || !change.Commit()) {
    accounts_.erase(Key(id));
    return result_code::kRegisterFailed;
  }
  created.Assign(a.Customer);
  created.password = digest;
  return 0;
}

int32_t TDealerBook::ChangePassword(TAccount& account, const std::string& newDigest) {
  // Accepts exactly 16 hex digits after trimming, such as "0123456789abcdef"; anything else is
  // refused before a transaction starts.
  std::string digest = Trim(newDigest);
  if (digest.size() != 16 ||
      digest.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return result_code::kPasswordChangeFailed;
  TChange change(*this);
  const TPasswordVerifier previous = account.Verifier;
  if (!SetPassword(change, account, digest) || !change.Commit()) {
    // Commit's reload does not restore Verifier, so the previous one is put back by hand.
    account.Verifier = previous;
    return result_code::kPasswordChangeFailed;
  }
  // A reconnect with the new digest matches through the session digest and skips the slow hash.
  account.SessionDigest = digest;
  return 0;
}

// ---- System messages -----------------------------------------------------------

bool TDealerBook::Broadcast(const std::string& subject, const std::string& text) {
  TChange change(*this);
  TMailItem mail;
  mail.FId = static_cast<int32_t>(store_.NextId("mail", 1));
  mail.subject = subject;
  mail.content = text;
  mail.mailfrom = "Corvanta";
  // Addressed and owned by "*", so TakeUnsentMails returns it to every account.
  mail.mailto = "*";
  mail.dt = params_.ServerNow();
  mail.state = 1;
  mail.sendok = 1;
  change.Put(kind::Mail, std::to_string(mail.FId), "*", 1, mail.dt, mail);
  return change.Commit();
}

// The meta value "mailseen.KEY" holds the highest mail id already handed to the account. The
// method appends the raw bodies of newer mails, first those owned by "*" and then the account's
// own. For example, with seen 4 and mails 3, 5 and 7, it returns 5 and 7 and stores 7.
std::string TDealerBook::TakeUnsentMails(TAccount& account) {
  const std::string seenKey = "mailseen." + Key(account.Customer.CustId);
  int64_t seen = 0;
  TryStrToInt(store_.GetMeta(seenKey, "0"), seen);
  std::string out;
  int64_t last = seen;
  TMailItem mail;
  auto take = [&](const TStoredRow& row) {
    // The same TMailItem is reused for every row; unreadable rows and ids at or below `seen` are
    // skipped.
    if (!ReadStoredRecord(row.Body, mail) || mail.FId <= seen) return;
    out.append(row.Body);
    last = std::max<int64_t>(last, mail.FId);
  };
  store_.Each(kind::Mail, "*", take);
  store_.Each(kind::Mail, account.Customer.CustId, take);
  if (last == seen) return out;
  // Handed out only once marked as seen, so that none is handed out twice.
  TDealerStore::TTransaction tx(store_);
  // If storing the mark fails, nothing is returned and the same mails are offered again next time.
  if (!store_.SetMeta(seenKey, std::to_string(last)) || !tx.Commit()) {
    Log("TDealerBook messages of " + account.Customer.CustId +
        " kept back: " + store_.LastError());
    return {};
  }
  return out;
}

// Stores a request with state 0 and leaves the balance untouched. An empty result means success;
// otherwise the caller gets a fixed error text.
std::string TDealerBook::RequestTransfer(const std::string& custId, const std::string& type,
                                         double amount) {
  TAccount* account = FindAccount(custId);
  if (!account) return "帐号不存在,操作失败";
  if (account->Customer.bCanFund != 1) return "该账户不能转帐";
  TChange change(*this);
  TCustFundItem f;
  f.FID = static_cast<int32_t>(store_.NextId("fundrequest", 1));
  f.FUNDTYPE = type;
  f.AMOUNT = Money(amount);
  StampAccount(f, account->Customer);
  f.DES = "网上申请";
  f.DTLOG = params_.ServerNow();
  change.Put(kind::FundRequest, std::to_string(f.FID), f.CUSTID, 0, f.DTLOG, f);
  return change.Commit() ? std::string() : "系统错误";
}

// Sums over every account on each call.
size_t TDealerBook::OpenPositionCount() const {
  size_t n = 0;
  for (const auto& [key, a] : accounts_) n += static_cast<size_t>(a->Positions.Count());
  return n;
}

size_t TDealerBook::PendingOrderCount() const {
  size_t n = 0;
  for (const auto& [key, a] : accounts_) n += static_cast<size_t>(a->Pending.Count());
  return n;
}

std::vector<std::string> TDealerBook::AccountIds() const {
  std::vector<std::string> ids;
  // Ids come in upper-case key order but keep the spelling stored in the customer record.
  for (const auto& [key, a] : accounts_) ids.push_back(a->Customer.CustId);
  return ids;
}
