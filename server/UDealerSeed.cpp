// Seeding a fresh database: the parameters, the two companies and their
// terms, the simulated products and the demo accounts (two that trade, one
// whose trading is stopped) with positions, pending orders and a welcome
// message.
#include <memory>

#include "Public/UDateTime.h"
#include "Public/UHashing.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "server/UDealerBook.h"
#include "server/UDealerBookParts.h"
#include "server/USimProducts.h"

using namespace book;

namespace {
constexpr const char* kDealerCompany = "CVT01";
constexpr const char* kRootCompany = "root";
}  // namespace

void TDealerBook::InitCustomer(TCustomerItem& c, const std::string& custId, int itype,
                               const std::string& name) {
  c.CustId = custId;
  int64_t numeric = 0;
  TryStrToInt(custId, numeric);
  // A non-numeric CustId still gives the account its text id; iCustId holds only what TryStrToInt
  // produced.
  c.iCustId = static_cast<int32_t>(numeric);
  c.itype = itype;
  c.FirstName = name;
  c.CompId = kDealerCompany;
  c.Currency = "USD";
  // The balance starts at 0; SeedAccounts funds it through a DP movement.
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
  // Each parameter goes into the in-memory list and into the store with state 1 and time 0.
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
  // The root company has no parent, and the desk company hangs under it. Both share the same
  // account and order prefixes.
  company(kRootCompany, "", "Corvanta Dealing Ltd.", "Corvanta", "");
  company(kDealerCompany, kRootCompany, "Corvanta Practice Desk", "CVT Desk", "1;2;3;5;10;20;50");

  // Products are seeded before accounts, because SeedBill needs products that already have quotes.
  SeedProducts(change);
  SeedAccounts(change);
}

void TDealerBook::SeedProducts(TChange& change) {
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
    // The spread in pips is truncated to an integer for Pips.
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
    // Seq is the 1-based position in the catalogue and also serves as the stored row's time.
    change.Put(kind::Product, p->Symbol, {}, 1, seq, *p);

    TCompParamItem* t = compParams_.Add();
    t->CompId = kDealerCompany;
    t->Symbol = s.Symbol;
    t->CanTrade = s.DealerCompanyMayTrade ? 1 : 0;
    t->Comm = s.CommPerLot;
    t->COMMCLOSE = s.CommClosePerLot;
    // Stored under the key "CompId.Symbol", owned by the company.
    change.Put(kind::CompParam, t->CompId + "." + t->Symbol, t->CompId, 1, seq, *t);
  }
  // Quotes at the catalogue prices, so the seeded bills have rates to work with.
  for (const TSimProduct& s : SimProducts()) {
    TTickRecord tick;
    tick.Symbol = s.Symbol;
    double spread = s.SpreadPips * s.DUnit;
    tick.Bid = RoundTo(s.StartPrice - spread / 2, -s.Digit);
    // With StartPrice 1.1000, SpreadPips 2 and DUnit 0.0001, the spread is 0.0002, giving Bid
    // 1.0999 and Ask 1.1001 at 4 digits.
    tick.Ask = RoundTo(tick.Bid + spread, -s.Digit);
    products_.UpdateTick(tick);
  }
}

void TDealerBook::SeedAccounts(TChange& change) {
  struct TDemo {
    const char* Id;
    int IType;
    const char* Name;
    double Balance;
    int32_t CanTrade = 1;
  };
  for (const TDemo& d : {TDemo{"8001", 0, "模拟客户", 100000.0},
                         TDemo{"9001", 1, "真实客户", 50000.0},
                         TDemo{"8002", 0, "停止交易客户", 100000.0, 0}}) {
    auto account = std::make_unique<TAccount>();
    InitCustomer(account->Customer, d.Id, d.IType, d.Name);
    account->Customer.bCanTrade = d.CanTrade;
    TAccount& a = AddAccount(std::move(account));
    // Touched first, so that a failed commit of the seed reads the account back.
    change.Touch(a);
    SetPassword(change, a, HashPassword(d.Id));  // the password is the account number
    // The deposit is posted before the bills are seeded.
    AddFund(change, a, "DP", d.Balance, nullptr, "开户入金");
    // Open positions are placed at offsets from the market so they start with floating profit or
    // loss. A buy at -120 pips opens below the Ask.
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
  // The row's owner "*" matches the mailto value.
  change.Put(kind::Mail, std::to_string(welcome.FId), "*", 1, welcome.dt, welcome);
}

// A bill priced `offsetPips` away from the current market: an open position
// without `pendingType`, else a pending order of that kind.
TCustBillItem* TDealerBook::SeedBill(TChange& change, TAccount& account, const std::string& symbol,
                                     int side, int qty, double offsetPips,
                                     const char* pendingType) {
  TProductItem* product = products_.FindItem(symbol);
  // An unknown symbol seeds nothing and returns nullptr.
  if (!product) return nullptr;
  TCustBillItem bill;
  bill.Symbol = product->Symbol;
  bill.itype = side;
  bill.Qty = qty;
  const TTradeRules rules(*product);
  int unitSize = rules.UnitSize(account.Customer.UnitSize);
  bill.UnitSize = unitSize;
  bill.Amount = qty * unitSize;
  const double market = side == 1 ? product->Ask : product->Bid;
  double price = rules.RoundPrice(market + offsetPips * product->dUnit);
  if (!pendingType) {
    bill.stype = "MO";
    // OpenPosition prices the position at the market, and its trade log, commission and margin use
    // that price. The offset price overwrites it afterwards, so the position is recalculated and
    // saved again.
    TCustBillItem& position = OpenPosition(change, account, bill, *product);
    position.OpenPrice = price;
    position.Price = price;
    account.Positions.RecalcBill(position);
    change.SaveBill(position);
    return &position;
  }
  // A pending order keeps the offset price as its OpenPrice.
  return &AddPendingOrder(change, account, bill, *product, price, pendingType);
}
