#include "server/UDealerBook.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Public/ToolsUtils.h"
#include "net/protocol/UWireBytes.h"
#include "server/USimProducts.h"

namespace {
constexpr int kStateOpen = 1, kStatePending = 2, kStateClosed = 3, kStateCancelled = 4;
constexpr int32_t kMaxLotsPerOrder = 1000;
constexpr size_t kMaxAccounts = 100000;
constexpr const char* kDealerCompany = "CVT01";
constexpr const char* kRootCompany = "root";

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

double Money(double value) {
  return RoundTo(value, -2);
}

// Price comparisons with the product's precision in mind.
bool AtLeast(double value, double bound, double unit) {
  return value >= bound - unit * 1e-6;
}
bool AtMost(double value, double bound, double unit) {
  return value <= bound + unit * 1e-6;
}

// A date with no time of day as the end of a period stands for that whole day.
double PeriodEnd(double dtEnd) {
  if (dtEnd <= 0) return 1e9;
  return dtEnd == std::floor(dtEnd) ? dtEnd + 1 : dtEnd;
}
}  // namespace

TTradeResult Refusal(int32_t code, std::string billId) {
  TTradeResult r;
  r.BillId = std::move(billId);
  r.Status = kTradeStatusRefused;
  r.Code = static_cast<uint16_t>(code);
  return r;
}

std::string RecordBytes(const TCollectionItemEx& record) {
  TMemoryStream stream;
  record.WriteObjectToStream(stream);
  return std::string(stream.View());
}

bool ReadRecordPayload(std::string_view payload, TCollectionItemEx& record) {
  return !payload.empty() && ReadStoredRecord(payload, record);
}

std::string Int32Payload(int32_t value) {
  std::string out(4, '\0');
  wire::Put<int32_t>(reinterpret_cast<uint8_t*>(out.data()), value);
  return out;
}

TAccount::TAccount() {
  Customer.Positions = &Positions;
  Customer.PendingOrders = &Pending;
}

// ---- One account change: a transaction and the pushes it releases ----------

class TDealerBook::TChange {
 public:
  explicit TChange(TDealerBook& book) : book_(book), tx_(book.store_) {
    if (!tx_.Ok()) failed_ = true;
  }

  void Put(std::string_view kind, std::string_view key, std::string_view owner, int64_t state,
           double at, const TCollectionItemEx& record) {
    if (!failed_ && !book_.store_.Put(kind, key, owner, state, at, record)) failed_ = true;
  }
  void SaveBill(const TCustBillItem& bill) {
    Put(kind::Bill, bill.BillId, bill.CustId, bill.State, bill.dtOpen, bill);
  }
  void SaveCustomer(TAccount& account) {
    Touch(account);
    Put(kind::Customer, account.Customer.CustId, account.Customer.CustId, account.Customer.State,
        account.Customer.dtOpen, account.Customer);
  }
  void Touch(TAccount& account) {
    if (std::find(touched_.begin(), touched_.end(), account.Customer.CustId) == touched_.end())
      touched_.push_back(account.Customer.CustId);
  }
  void Push(const std::string& custId, uint16_t code, std::string payload) {
    pushes_.push_back({custId, code, std::move(payload)});
  }
  void PushCustomer(TAccount& account) {
    Push(account.Customer.CustId, trade_code::kCustomer, book_.CustomerPayload(account));
  }
  TDealerStore& Store() { return book_.store_; }

  // Commits and releases the pushes; on failure the touched accounts are
  // read back from the database so that memory matches what was committed.
  bool Commit() {
    if (!failed_ && tx_.Commit()) {
      if (book_.OnPush)
        for (const TBookPush& p : pushes_) book_.OnPush(p);
      return true;
    }
    Log("TDealerBook change not committed: " + book_.store_.LastError());
    for (const std::string& custId : touched_) book_.ReloadAccount(custId);
    return false;
  }

 private:
  TDealerBook& book_;
  TDealerStore::TTransaction tx_;
  bool failed_ = false;
  std::vector<TBookPush> pushes_;
  std::vector<std::string> touched_;
};

// ---- Loading and seeding -----------------------------------------------------

TDealerBook::TDealerBook(TDealerStore& store) : store_(store) {}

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
  store_.Each(kind::Customer, {}, [&](const TStoredRow& row) {
    auto account = std::make_unique<TAccount>();
    if (ReadStoredRecord(row.Body, account->Customer))
      AddAccount(std::move(account));
    else
      Log("TDealerBook.Load damaged customer " + row.Key);
  });
  for (auto& [id, account] : accounts_) ReloadAccount(account->Customer.CustId);
  if (products_.Count() == 0) {
    error = "the database holds no products";
    return false;
  }
  return true;
}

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

void TDealerBook::InitCustomer(TCustomerItem& c, const std::string& custId, int itype,
                               const std::string& name) {
  c.CustId = custId;
  int64_t numeric = 0;
  TryStrToInt(custId, numeric);
  c.iCustId = static_cast<int32_t>(numeric);
  c.password = HashPassword(custId);
  c.itype = itype;
  c.FirstName = name;
  c.CompId = kDealerCompany;
  c.Currency = "USD";
  c.Balance = 0;
  c.bCanFund = 1;
  c.bCanTrade = 1;
  c.State = 1;
  c.Leverage = 100;
  c.UnitSize = 100000;
  c.DefaultQty = 1;
  c.dtOpen = params_.ServerNow();
}

void TDealerBook::Seed(TChange& change) {
  auto param = [&](const char* id, const std::string& value) {
    TSYSParamItem* p = params_.Add();
    p->ParamId = id;
    p->ParamValue = value;
    p->State = 1;
    change.Put(kind::Param, p->ParamId, {}, 1, 0, *p);
  };
  param("ServerTimeZone", std::to_string(LocalTimeZoneHours()));
  param("PendBillUseMrg", "0");
  param("BatchCloseAll", "1");
  param("DisablePendBill", "0");
  param("Account_ForceSell", "70");

  auto company = [&](const char* id, const char* parent, const char* name, const char* shortName,
                     const char* qtyList) {
    TCompanyItem* c = companies_.Add();
    c->CompId = id;
    c->PCompID = parent;
    c->CName = name;
    c->ShortName = shortName;
    c->QtyList = qtyList;
    c->state = 1;
    c->CustIdPrefix = "8";
    c->OrderIdPrefix = "1";
    c->HomePage = "http://127.0.0.1/";
    c->dtOpen = params_.ServerNow();
    change.Put(kind::Company, c->CompId, {}, 1, 0, *c);
  };
  company(kRootCompany, "", "Corvanta Dealing Ltd.", "Corvanta", "");
  company(kDealerCompany, kRootCompany, "Corvanta Practice Desk", "CVT Desk", "1;2;3;5;10;20;50");

  int seq = 0;
  for (const TSimProduct& s : SimProducts()) {
    TProductItem* p = products_.Add();
    p->Symbol = s.Symbol;
    p->DSymbol = s.DSymbol;
    p->sName = s.Name;
    p->itype = s.IType;
    p->Currency = s.Currency;
    p->DesCurency = s.DesCurrency;
    p->RefSymbol = s.RefSymbol;
    p->CurrRefSymbol = s.CurrRefSymbol;
    p->Digit = s.Digit;
    p->dUnit = s.DUnit;
    p->DAmount = s.DAmount;
    p->Pips = static_cast<int32_t>(s.SpreadPips);
    p->StopPips = s.StopPips;
    p->LimitPips = s.LimitPips;
    p->HangPips = s.HangPips;
    p->Comm = s.CommPerLot;
    p->COMMCLOSE = s.CommClosePerLot;
    p->FMrgRate = s.MarginRate;
    p->FPipValue = s.DUnit * s.DAmount;
    p->CurrImgIdx = s.CurrImgIdx;
    p->DesImgIdx = s.DesImgIdx;
    p->CanTrade = p->bCanOpen = p->bCanClose = p->State = 1;
    p->Seq = ++seq;
    change.Put(kind::Product, p->Symbol, {}, 1, seq, *p);

    TCompParamItem* t = compParams_.Add();
    t->CompId = kDealerCompany;
    t->Symbol = s.Symbol;
    t->CanTrade = s.DealerCompanyMayTrade ? 1 : 0;
    t->Comm = s.CommPerLot;
    t->COMMCLOSE = s.CommClosePerLot;
    change.Put(kind::CompParam, t->CompId + "." + t->Symbol, t->CompId, 1, seq, *t);
  }
  // Quotes at the catalogue prices, so the seeded bills have rates to work with.
  for (const TSimProduct& s : SimProducts()) {
    TTickRecord tick;
    tick.Symbol = s.Symbol;
    double spread = s.SpreadPips * s.DUnit;
    tick.Bid = RoundTo(s.StartPrice - spread / 2, -s.Digit);
    tick.Ask = RoundTo(tick.Bid + spread, -s.Digit);
    products_.UpdateTick(tick);
  }

  struct TDemo {
    const char* Id;
    int IType;
    const char* Name;
    double Balance;
  };
  for (const TDemo& d :
       {TDemo{"8001", 0, "模拟客户", 100000.0}, TDemo{"9001", 1, "真实客户", 50000.0}}) {
    auto account = std::make_unique<TAccount>();
    InitCustomer(account->Customer, d.Id, d.IType, d.Name);
    TAccount& a = AddAccount(std::move(account));
    change.Touch(a);
    AddFund(change, a, "DP", d.Balance, nullptr, "开户入金");
    SeedBill(change, a, "XAUUSD", 1, 1, -120, nullptr);
    SeedBill(change, a, "EURUSD", 0, 2, 15, nullptr);
    SeedBill(change, a, "USDJPY", 1, 1, -8, nullptr);
    // Pending orders far enough from the market to wait.
    SeedBill(change, a, "GBPUSD", 1, 1, 150, "ES");
    SeedBill(change, a, "XAGUSD", 0, 1, 400, "EL");
    Recalc(a);
    change.SaveCustomer(a);
  }
  TMailItem welcome;
  welcome.FId = static_cast<int32_t>(store_.NextId("mail", 1));
  welcome.subject = "欢迎使用 Corvanta";
  welcome.content = "欢迎使用 Corvanta 模拟交易服务。\r\n行情为模拟行情，仅供练习。";
  welcome.mailfrom = "Corvanta";
  welcome.mailto = "*";
  welcome.dt = params_.ServerNow();
  welcome.state = 1;
  change.Put(kind::Mail, std::to_string(welcome.FId), "*", 1, welcome.dt, welcome);
}

// A bill priced `offsetPips` away from the current market: an open position
// without `pendingType`, else a pending order of that kind.
TCustBillItem* TDealerBook::SeedBill(TChange& change, TAccount& account, const std::string& symbol,
                                     int side, int qty, double offsetPips,
                                     const char* pendingType) {
  TProductItem* product = products_.FindItem(symbol);
  if (!product) return nullptr;
  TCustBillItem bill;
  bill.Symbol = product->Symbol;
  bill.itype = side;
  bill.Qty = qty;
  int unitSize = static_cast<int>(account.Customer.UnitSize / 100000.0 * product->DAmount);
  bill.UnitSize = unitSize;
  bill.Amount = qty * unitSize;
  double market = side == 1 ? product->Ask : product->Bid;
  double price = RoundTo(market + offsetPips * product->dUnit, -product->Digit);
  if (!pendingType) {
    bill.stype = "MO";
    TCustBillItem& position = OpenPosition(change, account, bill, *product);
    position.OpenPrice = price;
    position.Price = price;
    account.Positions.RecalcBill(position);
    change.SaveBill(position);
    return &position;
  }
  TCustBillItem* order = account.Pending.Add();
  order->Assign(bill);
  order->BillId = NewBillId(change);
  int64_t id = 0;
  TryStrToInt(order->BillId, id);
  order->FId = static_cast<int32_t>(id);
  order->CustId = account.Customer.CustId;
  order->CustName = account.Customer.FirstName;
  order->CompId = account.Customer.CompId;
  order->Leverage = account.Customer.Leverage;
  order->dUnit = product->dUnit;
  order->OpenPrice = price;
  order->Price = market;
  order->ClosePrice = market;
  order->State = kStatePending;
  order->dtOpen = params_.ServerNow();
  order->usedMrg = Margin(account, *product, order->Amount);
  order->stype = pendingType;
  change.SaveBill(*order);
  return order;
}

// ---- Helpers ---------------------------------------------------------------

TAccount* TDealerBook::FindAccount(std::string_view custId) {
  auto it = accounts_.find(Key(custId));
  return it == accounts_.end() ? nullptr : it->second.get();
}

bool TDealerBook::UsePendingMargin() {
  return params_.GetInt("PendBillUseMrg", 0) == 1;
}

void TDealerBook::Recalc(TAccount& account) {
  account.Customer.UsePendingMargin = UsePendingMargin();
  account.Customer.Recalc(false);
}

bool TDealerBook::IsTradable(const TAccount& account, const TProductItem& product) {
  return product.State == 1 && product.CanTrade == 1 &&
         compParams_.IsTradable(account.Customer.CompId, product.Symbol);
}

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
  int leverage = std::max(account.Customer.Leverage, 1);
  return Money(static_cast<double>(amount) / leverage * product.MRate);
}

std::string TDealerBook::NewBillId(TChange& change) {
  return std::to_string(change.Store().NextId("bill", 100001));
}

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
  f.CUSTID = c.CustId;
  f.CustName = c.FirstName;
  f.CompId = c.CompId;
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

void TDealerBook::AddTradeLog(TChange& change, TAccount& account, const TCustBillItem& bill,
                              double price, const std::string& message) {
  TCustTradeLogItem t;
  t.FID = static_cast<int32_t>(change.Store().NextId("tradelog", 1));
  t.BILLID = bill.BillId;
  t.CUSTID = account.Customer.CustId;
  t.CustName = account.Customer.FirstName;
  t.CompId = account.Customer.CompId;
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
  account = nullptr;
  if (Trim(request.CustId).empty()) return result_code::kEmptyAccount;
  TAccount* a = FindAccount(request.CustId);
  if (!a || a->Customer.itype != request.itype) return result_code::kNoAccount;
  if (a->Customer.State != 1) return result_code::kAccountDisabled;
  if (request.password.empty() || !SameText(request.password, a->Customer.password))
    return result_code::kWrongPassword;
  TChange change(*this);
  a->Customer.dtLogin = params_.ServerNow();
  a->Customer.IPLogin = peer;
  change.SaveCustomer(*a);
  change.Commit();
  account = a;
  return 0;
}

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
  auto limited = [](const std::string& text, size_t n) { return Trim(text).substr(0, n); };
  c.IDCard = limited(request.IDCard, 18);
  c.Area = limited(request.Area, 20);
  c.Tel = limited(request.Tel, 20);
  c.Mobile = limited(request.Mobile, 20);
  c.Email = limited(request.Email, 30);
  c.Address = limited(request.Address, 100);
  TAccount& a = AddAccount(std::move(account));
  change.Touch(a);
  AddFund(change, a, "DP", 100000, nullptr, "模拟账户入金");
  Recalc(a);
  change.SaveCustomer(a);
  if (!change.Commit()) {
    accounts_.erase(Key(id));
    return result_code::kRegisterFailed;
  }
  created.Assign(a.Customer);
  return 0;
}

int32_t TDealerBook::ChangePassword(TAccount& account, const std::string& newDigest) {
  std::string digest = Trim(newDigest);
  if (digest.size() != 16 ||
      digest.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return result_code::kPasswordChangeFailed;
  TChange change(*this);
  std::string previous = account.Customer.password;
  account.Customer.password = digest;
  change.SaveCustomer(account);
  if (!change.Commit()) {
    account.Customer.password = previous;
    return result_code::kPasswordChangeFailed;
  }
  return 0;
}

// ---- Loads -----------------------------------------------------------------

namespace {
// A request may leave its account out; one that names another is refused.
bool NamesOtherAccount(const TCustBillItem& request, const TCustomerItem& customer) {
  const std::string named = Trim(request.CustId);
  return !named.empty() && !SameText(named, customer.CustId);
}

template <class List>
std::string ListBytes(List& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) out += RecordBytes(*list.Items(i));
  return out;
}
}  // namespace

std::string TDealerBook::ParamsPayload() {
  return ListBytes(params_);
}
std::string TDealerBook::ProductsPayload() {
  return ListBytes(products_);
}

bool TDealerBook::CompanyPayload(std::string_view compId, std::string& payload) {
  for (int i = 0; i < companies_.Count(); ++i)
    if (SameText(companies_.Items(i)->CompId, Trim(compId))) {
      payload = RecordBytes(*companies_.Items(i));
      return true;
    }
  return false;
}

std::string TDealerBook::CompParamsPayload(std::string_view compId) {
  std::string out;
  for (int i = 0; i < compParams_.Count(); ++i)
    if (SameText(compParams_.Items(i)->CompId, Trim(compId)))
      out += RecordBytes(*compParams_.Items(i));
  return out;
}

std::string TDealerBook::CustomerPayload(TAccount& account) {
  Recalc(account);
  return RecordBytes(account.Customer);
}

std::string TDealerBook::BillsPayload(TAccount& account, int state) {
  std::string out;
  if (state == kStateOpen || state == -1) out += ListBytes(account.Positions);
  if (state == kStatePending || state == -1) out += ListBytes(account.Pending);
  return out;
}

std::string TDealerBook::HistoryPayload(TAccount& account, double from, double to, int limit) {
  std::string out;
  store_.EachBetween(kind::History, account.Customer.CustId, from, PeriodEnd(to), limit,
                     [&](const TStoredRow& row) { out.append(row.Body); });
  return out;
}

std::string TDealerBook::FundsPayload(TAccount& account, double from, double to,
                                      std::string_view fundType) {
  std::string out;
  TCustFundItem f;
  store_.EachBetween(kind::Fund, account.Customer.CustId, from, PeriodEnd(to), 0,
                     [&](const TStoredRow& row) {
                       if (!fundType.empty() &&
                           (!ReadStoredRecord(row.Body, f) || !SameText(f.FUNDTYPE, fundType)))
                         return;
                       out.append(row.Body);
                     });
  return out;
}

std::string TDealerBook::FundSummPayload(TAccount& account, double from, double to) {
  const double end = PeriodEnd(to);
  TCustomerItem& c = account.Customer;
  Recalc(account);
  TCustFundSummItem s;
  s.CustId = c.CustId;
  s.iCustId = c.iCustId;
  s.custname = c.FirstName;
  s.compid = c.CompId;
  for (int i = 0; i < companies_.Count(); ++i)
    if (SameText(companies_.Items(i)->CompId, c.CompId)) s.CompName = companies_.Items(i)->CName;
  s.dtStart = from;
  s.dtEnd = to;
  bool started = false;
  TCustFundItem f;
  store_.EachBetween(kind::Fund, c.CustId, 0, end, 0, [&](const TStoredRow& row) {
    if (!ReadStoredRecord(row.Body, f)) return;
    if (f.DTLOG < from) {
      s.Balance_Start = f.LASTAMOUNT;
      return;
    }
    if (!started) s.Balance_Start = f.BEFAMOUNT;
    started = true;
    double* column = f.FUNDTYPE == "DP"   ? &s.Amount_DP
                     : f.FUNDTYPE == "WH" ? &s.Amount_WH
                     : f.FUNDTYPE == "PL" ? &s.Amount_PL
                     : f.FUNDTYPE == "CF" ? &s.Amount_CF
                     : f.FUNDTYPE == "PF" ? &s.Amount_PF
                     : f.FUNDTYPE == "FC" ? &s.Amount_FC
                     : f.FUNDTYPE == "DV" ? &s.Amount_DV
                                          : &s.Amount_AD;
    *column = Money(*column + f.AMOUNT);
    s.Balance_End = f.LASTAMOUNT;
  });
  if (!started) s.Balance_End = s.Balance_Start;
  TCustHistoryItem h;
  int64_t qty = 0, amount = 0, count = 0;
  store_.EachBetween(kind::History, c.CustId, from, end, 0, [&](const TStoredRow& row) {
    if (!ReadStoredRecord(row.Body, h)) return;
    ++count;
    qty += h.QTY;
    amount += h.AMOUNT;
  });
  s.HBillNum = static_cast<double>(count);
  s.HBillQty = SaturatedInt32(qty);
  s.HBillAmount = SaturatedInt32(amount);
  s.Balance = c.Balance;
  s.Equity = c.Equity;
  s.usedMrg = c.usedMrg;
  s.MTMpl = c.MTMpl;
  s.Sale = c.Sale;
  return RecordBytes(s);
}

// ---- Orders ------------------------------------------------------------------

int32_t TDealerBook::CheckNewBill(TAccount& account, const TCustBillItem& request,
                                  TProductItem*& product, int& unitSize) {
  const TCustomerItem& c = account.Customer;
  if (!SameText(Trim(request.CustId), c.CustId)) return result_code::kBadAccount;
  if (c.bCanTrade != 1 || c.State != 1) return result_code::kStopTrading;
  if (request.itype != 0 && request.itype != 1) return result_code::kUnknownTradeType;
  product = products_.FindItem(Trim(request.Symbol));
  if (!product || !IsTradable(account, *product)) return result_code::kBadProduct;
  if (product->Bid <= 0 || product->Ask <= 0) return result_code::kStopTrading;
  unitSize = static_cast<int>(c.UnitSize / 100000.0 * product->DAmount);
  if (request.Qty <= 0 || unitSize <= 0) return result_code::kBadQuantity;
  if (static_cast<double>(request.Qty) * unitSize >
      kMaxLotsPerOrder * static_cast<double>(product->DAmount))
    return result_code::kOverLimit;
  if (request.Amount != 0 && request.Amount != request.Qty * unitSize)
    return result_code::kBadQuantity;
  return 0;
}

TCustBillItem& TDealerBook::OpenPosition(TChange& change, TAccount& account, TCustBillItem& bill,
                                         const TProductItem& product) {
  TCustBillItem* position = account.Positions.Add();
  position->Assign(bill);
  if (position->BillId.empty()) {
    position->BillId = NewBillId(change);
    int64_t id = 0;
    TryStrToInt(position->BillId, id);
    position->FId = static_cast<int32_t>(id);
  }
  const bool buy = position->itype == 1;
  position->CustId = account.Customer.CustId;
  position->CustName = account.Customer.FirstName;
  position->CompId = account.Customer.CompId;
  position->Leverage = account.Customer.Leverage;
  position->dUnit = product.dUnit;
  position->OpenPrice = buy ? product.Ask : product.Bid;
  position->Price = position->OpenPrice;
  position->CloseQty = position->CloseAmount = 0;
  position->RefBillId.clear();
  position->State = kStateOpen;
  position->dtOpen = params_.ServerNow();
  position->Comm = Commission(account, product, position->Amount, false);
  position->Prms = 0;
  position->usedMrg = Margin(account, product, position->Amount);
  account.Positions.RecalcBill(*position);
  change.SaveBill(*position);
  AddTradeLog(change, account, *position, position->OpenPrice, "开仓");
  return *position;
}

TTradeResult TDealerBook::NewOrder(TAccount& account, const TCustBillItem& request) {
  TProductItem* product = nullptr;
  int unitSize = 0;
  if (int32_t err = CheckNewBill(account, request, product, unitSize)) return Refusal(err);
  const bool buy = request.itype == 1;
  const bool sell = !buy;
  const double unit = product->dUnit;
  TCustBillItem bill;
  bill.Assign(request);
  bill.BillId.clear();
  bill.Symbol = product->Symbol;
  bill.UnitSize = unitSize;
  bill.Amount = request.Qty * unitSize;
  bill.Stop = bill.Stop > 0 ? RoundTo(bill.Stop, -product->Digit) : 0;
  bill.Limit = bill.Limit > 0 ? RoundTo(bill.Limit, -product->Digit) : 0;
  if (!std::isfinite(bill.Stop) || !std::isfinite(bill.Limit))
    return Refusal(result_code::kBadOrder);
  const std::string stype = UpperCase(Trim(request.stype));
  bool atLeast = false;
  double bound = 0;
  auto outside = [&](double value) {
    return atLeast ? !AtLeast(value, bound, unit) : !AtMost(value, bound, unit);
  };

  if (stype == "MO") {
    if (product->bCanOpen != 1) return Refusal(result_code::kStopTrading);
    if (bill.Stop > 0 &&
        (bound = NewOrderStopLimitBound(*product, sell, true, atLeast), outside(bill.Stop)))
      return Refusal(result_code::kBadOrder);
    if (bill.Limit > 0 &&
        (bound = NewOrderStopLimitBound(*product, sell, false, atLeast), outside(bill.Limit)))
      return Refusal(result_code::kBadOrder);
    Recalc(account);
    double need =
        Margin(account, *product, bill.Amount) - Commission(account, *product, bill.Amount, false);
    if (account.Customer.usblMrg - need < 0) return Refusal(result_code::kNoMargin);
    TChange change(*this);
    bill.stype = "MO";
    TCustBillItem& position = OpenPosition(change, account, bill, *product);
    Recalc(account);
    change.SaveCustomer(account);
    change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
    change.PushCustomer(account);
    TTradeResult done = Executed(position.BillId, position.OpenPrice);
    if (!change.Commit()) return Refusal(result_code::kTradeError);
    return done;
  }

  if (stype != "ES" && stype != "EL") return Refusal(result_code::kUnknownTradeType);
  if (params_.GetBool("DisablePendBill", false)) return Refusal(result_code::kRejected);
  double open = RoundTo(request.OpenPrice, -product->Digit);
  if (!(open > 0) || !std::isfinite(open)) return Refusal(result_code::kBadOrder);
  const double market = buy ? product->Ask : product->Bid;
  // The kind follows from where the price lies against the market.
  const bool stopEntry = buy ? open > market : open < market;
  bound = PendingPriceBound(*product, sell, stopEntry, atLeast);
  if (outside(open)) return Refusal(result_code::kBadOrder);
  const double stopDistance = product->StopPips * unit, limitDistance = product->LimitPips * unit;
  if (bill.Stop > 0 && (buy ? !AtMost(bill.Stop, open - stopDistance, unit)
                            : !AtLeast(bill.Stop, open + stopDistance, unit)))
    return Refusal(result_code::kBadOrder);
  if (bill.Limit > 0 && (buy ? !AtLeast(bill.Limit, open + limitDistance, unit)
                             : !AtMost(bill.Limit, open - limitDistance, unit)))
    return Refusal(result_code::kBadOrder);
  double margin = Margin(account, *product, bill.Amount);
  if (UsePendingMargin()) {
    Recalc(account);
    if (account.Customer.usblMrg - margin < 0) return Refusal(result_code::kNoMargin);
  }
  TChange change(*this);
  TCustBillItem* order = account.Pending.Add();
  order->Assign(bill);
  order->BillId = NewBillId(change);
  int64_t id = 0;
  TryStrToInt(order->BillId, id);
  order->FId = static_cast<int32_t>(id);
  order->stype = stopEntry ? "ES" : "EL";
  order->CustId = account.Customer.CustId;
  order->CustName = account.Customer.FirstName;
  order->CompId = account.Customer.CompId;
  order->Leverage = account.Customer.Leverage;
  order->dUnit = unit;
  order->OpenPrice = open;
  order->Price = market;
  order->ClosePrice = market;
  order->CloseQty = order->CloseAmount = 0;
  order->MTMpl = 0;
  order->pips = 0;
  order->Comm = order->Prms = 0;
  order->RefBillId.clear();
  order->State = kStatePending;
  order->dtOpen = params_.ServerNow();
  order->usedMrg = margin;
  change.SaveBill(*order);
  AddTradeLog(change, account, *order, open, "委托");
  Recalc(account);
  change.SaveCustomer(account);
  change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
  if (UsePendingMargin()) change.PushCustomer(account);
  TTradeResult done = Executed(order->BillId, open);
  if (!change.Commit()) return Refusal(result_code::kTradeError);
  return done;
}

std::string TDealerBook::ClosePart(TChange& change, TAccount& account, TCustBillItem& position,
                                   int32_t qty, const TProductItem& product,
                                   const std::string& reason) {
  const int32_t remainingQty = position.Qty - position.CloseQty;
  const int32_t remaining = position.Amount - position.CloseAmount;
  qty = std::clamp(qty, 0, remainingQty);
  const int32_t amount = qty == remainingQty ? remaining : qty * position.UnitSize;
  const bool buy = position.itype == 1;
  const double price = buy ? product.Bid : product.Ask;
  const double move = buy ? price - position.OpenPrice : position.OpenPrice - price;
  const double pl = Money(amount * product.Rate * move);
  const double share = remaining > 0 ? static_cast<double>(amount) / remaining : 1;
  const double openComm = Money(position.Comm * share);
  const double closeComm = Commission(account, product, amount, true);

  const std::string ticket = NewBillId(change);
  TCustHistoryItem h;
  int64_t fid = 0;
  TryStrToInt(ticket, fid);
  h.FID = static_cast<int32_t>(fid);
  h.OPENBILLID = position.BillId;
  h.CLOSEBILLID = ticket;
  h.CUSTID = account.Customer.CustId;
  h.CustName = account.Customer.FirstName;
  h.CompId = account.Customer.CompId;
  h.SYMBOL = position.Symbol;
  h.ITYPE = position.itype;
  h.QTY = qty;
  h.AMOUNT = amount;
  h.UNITSIZE = position.UnitSize;
  h.DUNIT = position.dUnit;
  h.LEVERAGE = position.Leverage;
  h.OPENPRICE = position.OpenPrice;
  h.OPENDT = position.dtOpen;
  h.CLOSEPRICE = price;
  h.CLOSEDT = params_.ServerNow();
  h.Stop = position.Stop;
  h.Limit = position.Limit;
  h.PIPS = position.dUnit > 0 ? static_cast<int32_t>(RoundTo(move / position.dUnit, 0)) : 0;
  h.MTMPL = pl;
  h.Comm = Money(openComm + closeComm);
  h.Prms = 0;
  h.Netpl = Money(pl + h.Comm);
  h.STATE = kStateClosed;
  h.reserved_3 = reason;
  change.Put(kind::History, ticket, h.CUSTID, kStateClosed, h.CLOSEDT, h);

  position.ClosePrice = price;
  AddFund(change, account, "PL", pl, &position, reason);
  if (h.Comm != 0) AddFund(change, account, "CF", h.Comm, &position, "手续费");
  position.CloseQty += qty;
  position.CloseAmount += amount;
  position.Comm = Money(position.Comm - openComm);
  position.usedMrg = Money(position.usedMrg * (1 - share));
  if (position.CloseAmount >= position.Amount) position.State = kStateClosed;
  account.Positions.RecalcBill(position);
  change.SaveBill(position);
  TCustBillItem log;
  log.Assign(position);
  log.BillId = ticket;
  log.stype = "CT";
  log.Amount = amount;
  AddTradeLog(change, account, log, price, reason);
  change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
  change.Push(account.Customer.CustId, trade_code::kHistoryAdd, RecordBytes(h));
  if (position.State == kStateClosed) account.Positions.DeleteBill(position.BillId);
  return ticket;
}

TProductItem* TDealerBook::ClosableProduct(const std::string& symbol) {
  TProductItem* product = products_.FindItem(symbol);
  return product && product->bCanClose == 1 && product->Bid > 0 ? product : nullptr;
}

TTradeResult TDealerBook::CloseOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  std::string ref = Trim(request.RefBillId);
  if (ref.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* position = nullptr;
  if (!account.Positions.FindBill(ref, position)) return Refusal(result_code::kAlreadyClosed, ref);
  TProductItem* product = ClosableProduct(position->Symbol);
  if (!product) return Refusal(result_code::kStopTrading, ref);
  if (request.Qty <= 0 || request.Qty > position->Qty - position->CloseQty)
    return Refusal(result_code::kBadQuantity, ref);
  TChange change(*this);
  double price = position->itype == 1 ? product->Bid : product->Ask;
  std::string ticket = ClosePart(change, account, *position, request.Qty, *product, "平仓");
  Recalc(account);
  change.SaveCustomer(account);
  change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError, ref);
  return Executed(ticket, price);
}

TTradeResult TDealerBook::CloseAll(TAccount& account) {
  if (!params_.GetBool("BatchCloseAll", false)) return Refusal(result_code::kRejected);
  TChange change(*this);
  std::vector<std::string> ids;
  for (int i = 0; i < account.Positions.Count(); ++i)
    ids.push_back(account.Positions.Items(i)->BillId);
  int closed = 0;
  for (const std::string& id : ids) {
    TCustBillItem* position = nullptr;
    if (!account.Positions.FindBill(id, position)) continue;
    TProductItem* product = ClosableProduct(position->Symbol);
    if (!product) continue;
    ClosePart(change, account, *position, position->Qty - position->CloseQty, *product, "全部平仓");
    ++closed;
  }
  Recalc(account);
  change.SaveCustomer(account);
  change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError);
  if (closed < static_cast<int>(ids.size())) return Refusal(result_code::kStopTrading);
  return Executed({}, 0);
}

TTradeResult TDealerBook::ModifyOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  std::string id = Trim(request.BillId);
  if (id.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* bill = nullptr;
  const bool isPosition = account.Positions.FindBill(id, bill);
  if (!isPosition && !account.Pending.FindBill(id, bill))
    return Refusal(result_code::kBadOrder, id);
  TProductItem* product = products_.FindItem(bill->Symbol);
  if (!product) return Refusal(result_code::kBadProduct, id);
  const double unit = product->dUnit;
  const bool sell = bill->itype == 0;
  const double stop = request.Stop > 0 ? RoundTo(request.Stop, -product->Digit) : 0;
  const double limit = request.Limit > 0 ? RoundTo(request.Limit, -product->Digit) : 0;
  if (!std::isfinite(stop) || !std::isfinite(limit)) return Refusal(result_code::kBadOrder, id);
  bool atLeast = false;
  if (isPosition) {
    double bound = PositionStopLimitBound(*product, sell, true, atLeast);
    if (stop > 0 && stop != bill->Stop &&
        (atLeast ? !AtLeast(stop, bound, unit) : !AtMost(stop, bound, unit)))
      return Refusal(result_code::kBadOrder, id);
    bound = PositionStopLimitBound(*product, sell, false, atLeast);
    if (limit > 0 && limit != bill->Limit &&
        (atLeast ? !AtLeast(limit, bound, unit) : !AtMost(limit, bound, unit)))
      return Refusal(result_code::kBadOrder, id);
  } else {
    const double open = bill->OpenPrice;
    if (stop > 0 && (sell ? !AtLeast(stop, open + product->StopPips * unit, unit)
                          : !AtMost(stop, open - product->StopPips * unit, unit)))
      return Refusal(result_code::kBadOrder, id);
    if (limit > 0 && (sell ? !AtMost(limit, open - product->LimitPips * unit, unit)
                           : !AtLeast(limit, open + product->LimitPips * unit, unit)))
      return Refusal(result_code::kBadOrder, id);
  }
  TChange change(*this);
  bill->Stop = stop;
  bill->Limit = limit;
  change.Touch(account);
  change.SaveBill(*bill);
  AddTradeLog(change, account, *bill, bill->OpenPrice, "修改止损止盈");
  change.Push(account.Customer.CustId,
              isPosition ? trade_code::kBillsUpdate : trade_code::kPendBillsUpdate,
              RecordBytes(*bill));
  TTradeResult done = Executed(bill->BillId, bill->OpenPrice);
  if (!change.Commit()) return Refusal(result_code::kTradeError, id);
  return done;
}

TTradeResult TDealerBook::CancelOrder(TAccount& account, const TCustBillItem& request) {
  if (NamesOtherAccount(request, account.Customer)) return Refusal(result_code::kBadAccount);
  std::string id = Trim(request.BillId);
  if (id.empty()) return Refusal(result_code::kNoBillId);
  TCustBillItem* order = nullptr;
  if (!account.Pending.FindBill(id, order)) return Refusal(result_code::kNotPending, id);
  TChange change(*this);
  order->State = kStateCancelled;
  change.Touch(account);
  change.SaveBill(*order);
  AddTradeLog(change, account, *order, order->OpenPrice, "取消委托");
  change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
  TTradeResult done = Executed(order->BillId, order->OpenPrice);
  account.Pending.DeleteBill(id);
  Recalc(account);
  change.SaveCustomer(account);
  if (UsePendingMargin()) change.PushCustomer(account);
  if (!change.Commit()) return Refusal(result_code::kTradeError, id);
  return done;
}

// ---- Prices ----------------------------------------------------------------

void TDealerBook::ApplyTick(const TTickRecord& tick) {
  products_.UpdateTick(tick);
  TProductItem* product = products_.FindItem(TickSymbol(tick));
  if (!product) return;
  RunTriggers(*product);
  // Cross products are valued through this one: refresh their rates too.
  for (int i = 0; i < products_.Count(); ++i) {
    TProductItem& p = *products_.Items(i);
    if (p.itype == 3 &&
        (SameText(p.RefSymbol, product->Symbol) || SameText(p.CurrRefSymbol, product->Symbol)) &&
        p.Bid > 0) {
      TTickRecord again;
      again.Symbol = p.Symbol;
      again.Bid = p.Bid;
      again.Ask = p.Ask;
      again.Direction = p.TickFlag;
      products_.UpdateTick(again);
    }
  }
}

void TDealerBook::RunTriggers(const TProductItem& product) {
  const double unit = product.dUnit;
  const int forceSell = params_.GetInt("Account_ForceSell", 70);
  for (auto& [key, ptr] : accounts_) {
    TAccount& account = *ptr;
    std::vector<std::string> fills, stops;
    for (int i = 0; i < account.Pending.Count(); ++i) {
      TCustBillItem& o = *account.Pending.Items(i);
      if (!SameText(o.Symbol, product.Symbol)) continue;
      const bool buy = o.itype == 1;
      const double market = buy ? product.Ask : product.Bid;
      o.ClosePrice = market;
      const bool stopEntry = o.stype == "ES";
      const bool reached =
          buy == stopEntry ? AtLeast(market, o.OpenPrice, unit) : AtMost(market, o.OpenPrice, unit);
      if (reached) fills.push_back(o.BillId);
    }
    bool marked = false;
    for (int i = 0; i < account.Positions.Count(); ++i) {
      TCustBillItem& p = *account.Positions.Items(i);
      if (!SameText(p.Symbol, product.Symbol)) continue;
      marked = true;
      account.Positions.RecalcBill(p);
      const bool buy = p.itype == 1;
      const double close = buy ? product.Bid : product.Ask;
      const bool stopHit =
          p.Stop > 0 && (buy ? AtMost(close, p.Stop, unit) : AtLeast(close, p.Stop, unit));
      const bool limitHit =
          p.Limit > 0 && (buy ? AtLeast(close, p.Limit, unit) : AtMost(close, p.Limit, unit));
      if (stopHit || limitHit) stops.push_back((stopHit ? "S" : "L") + p.BillId);
    }
    if (fills.empty() && stops.empty() && !marked) continue;
    Recalc(account);
    const bool stopOut = account.Customer.usedMrg > 0 &&
                         account.Customer.Equity / account.Customer.usedMrg * 100 < forceSell;
    if (fills.empty() && stops.empty() && !stopOut) continue;

    TChange change(*this);
    change.Touch(account);
    for (const std::string& id : fills) {
      TCustBillItem* order = nullptr;
      if (!account.Pending.FindBill(id, order)) continue;
      TCustBillItem filled;
      filled.Assign(*order);
      Recalc(account);
      double need = UsePendingMargin() ? 0
                                       : Margin(account, product, filled.Amount) -
                                             Commission(account, product, filled.Amount, false);
      if (product.bCanOpen != 1 || !IsTradable(account, product) ||
          account.Customer.usblMrg - need < 0) {
        order->State = kStateCancelled;
        change.SaveBill(*order);
        AddTradeLog(change, account, *order, order->ClosePrice, "保证金不足,委托取消");
        change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(*order));
        account.Pending.DeleteBill(id);
        continue;
      }
      account.Pending.DeleteBill(id);
      TCustBillItem& position = OpenPosition(change, account, filled, product);
      change.Push(account.Customer.CustId, trade_code::kPendBillsUpdate, RecordBytes(position));
      change.Push(account.Customer.CustId, trade_code::kBillsUpdate, RecordBytes(position));
    }
    for (const std::string& tagged : stops) {
      TCustBillItem* position = nullptr;
      if (!account.Positions.FindBill(tagged.substr(1), position)) continue;
      ClosePart(change, account, *position, position->Qty - position->CloseQty, product,
                tagged[0] == 'S' ? "止损平仓" : "止盈平仓");
    }
    // Below the stop-out level the worst position is closed until the
    // account is back above it.
    for (Recalc(account); account.Customer.usedMrg > 0 &&
                          account.Customer.Equity / account.Customer.usedMrg * 100 < forceSell;
         Recalc(account)) {
      TCustBillItem* worst = nullptr;
      for (int i = 0; i < account.Positions.Count(); ++i) {
        TCustBillItem* p = account.Positions.Items(i);
        if (!worst || p->MTMpl < worst->MTMpl) worst = p;
      }
      if (!worst) break;
      TProductItem* wp = products_.FindItem(worst->Symbol);
      if (!wp || wp->Bid <= 0) break;
      ClosePart(change, account, *worst, worst->Qty - worst->CloseQty, *wp, "强制平仓");
    }
    change.SaveCustomer(account);
    change.PushCustomer(account);
    change.Commit();
  }
}

// ---- System messages -----------------------------------------------------------

bool TDealerBook::Broadcast(const std::string& subject, const std::string& text) {
  TChange change(*this);
  TMailItem mail;
  mail.FId = static_cast<int32_t>(store_.NextId("mail", 1));
  mail.subject = subject;
  mail.content = text;
  mail.mailfrom = "Corvanta";
  mail.mailto = "*";
  mail.dt = params_.ServerNow();
  mail.state = 1;
  mail.sendok = 1;
  change.Put(kind::Mail, std::to_string(mail.FId), "*", 1, mail.dt, mail);
  return change.Commit();
}

std::string TDealerBook::TakeUnsentMails(TAccount& account) {
  const std::string seenKey = "mailseen." + Key(account.Customer.CustId);
  int64_t seen = 0;
  TryStrToInt(store_.GetMeta(seenKey, "0"), seen);
  std::string out;
  int64_t last = seen;
  TMailItem mail;
  auto take = [&](const TStoredRow& row) {
    if (!ReadStoredRecord(row.Body, mail) || mail.FId <= seen) return;
    out.append(row.Body);
    last = std::max<int64_t>(last, mail.FId);
  };
  store_.Each(kind::Mail, "*", take);
  store_.Each(kind::Mail, account.Customer.CustId, take);
  if (last != seen) {
    TDealerStore::TTransaction tx(store_);
    store_.SetMeta(seenKey, std::to_string(last));
    tx.Commit();
  }
  return out;
}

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
  f.CUSTID = account->Customer.CustId;
  f.CustName = account->Customer.FirstName;
  f.CompId = account->Customer.CompId;
  f.DES = "网上申请";
  f.DTLOG = params_.ServerNow();
  change.Put(kind::FundRequest, std::to_string(f.FID), f.CUSTID, 0, f.DTLOG, f);
  return change.Commit() ? std::string() : "系统错误";
}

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
  for (const auto& [key, a] : accounts_) ids.push_back(a->Customer.CustId);
  return ids;
}
