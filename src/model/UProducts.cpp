/*
 * Defines the property tables of system parameters, products and company terms, and the lookups
 * over their lists. TSYSParams reads parameters by name under the list mutex and caches the server
 * time zone. TProducts and TCompParams find rows through a TKeyIndex on Symbol. UpdateTick stores
 * each tick's rounded prices and recomputes Rate and MRate by itype, with cross products reading
 * their reference symbols' prices. The free functions give the price bounds of the order dialogs.
 */
#include "model/UProducts.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Public/ULog.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "Public/UTickRecord.h"

// ---- System parameters -----------------------------------------------------

const TPropertyTable& TSYSParamItem::PropertyTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TSYSParamItem>("TSYSParamItem", &TCollectionDBItem::PropertyTable())
          .Add<&TSYSParamItem::ParamId>("ParamId")
          .Add<&TSYSParamItem::ParamValue>("ParamValue")
          .Add<&TSYSParamItem::State>("State")
          .Build();
  return table;
}

TSYSParams::TSYSParams() : TCollectionOf("TSYSParams"), LocalTimeZone(LocalTimeZoneHours()) {}

bool TSYSParams::Find(std::string_view paramId, TSYSParamItem*& item) {
  // GetBool and GetInt already hold this lock when they call Find, and UpdateTick holds it across
  // FindItem, so the code relies on Mutex() being lockable again by the same thread.
  std::lock_guard lock(Mutex());
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Items(i)->ParamId, paramId)) {
      item = Items(i);
      return true;
    }
  }
  item = nullptr;
  return false;
}

bool TSYSParams::GetBool(std::string_view paramId, bool defaultValue) {
  std::lock_guard lock(Mutex());
  TSYSParamItem* item = nullptr;
  if (!Find(paramId, item) || item->State != 1) return defaultValue;
  // Only the exact value "1" is true; any other value of an active parameter reads as false, not
  // as the default.
  return item->ParamValue == "1";
}

int TSYSParams::GetInt(std::string_view paramId, int defaultValue) {
  std::lock_guard lock(Mutex());
  TSYSParamItem* item = nullptr;
  if (!Find(paramId, item) || item->State != 1) return defaultValue;
  int64_t value = 0;
  // A value that is not an integer or does not fit 32 bits falls back to the default; e.g.
  // 3000000000 returns defaultValue.
  if (!TryStrToInt(item->ParamValue, value) || value < INT32_MIN || value > INT32_MAX)
    return defaultValue;
  return static_cast<int>(value);
}

int TSYSParams::GetServerTimeZone() {
  // A cached 0 counts as unread, so the parameter is read again on each call until it yields a
  // nonzero zone; when absent, inactive or invalid it gives -5.
  if (ServerTimeZone == 0) ServerTimeZone = GetInt("ServerTimeZone", -5);
  return ServerTimeZone;
}

TDateTime TSYSParams::ToServerTime(TDateTime localTime) {
  return ShiftHours(LocalTimeZone, GetServerTimeZone(), localTime);
}

TDateTime TSYSParams::ServerNow() { return ToServerTime(Now()); }

// ---- Products --------------------------------------------------------------

const TPropertyTable& TProductItem::PropertyTable() {
  // The table is built in a lambda run once, because AddReservedFields takes the builder by
  // non-const reference and so needs a named builder rather than a temporary.
  static const TPropertyTable table = [] {
    using T = TProductItem;
    TPropertyTableBuilder<T> b("TProductItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::Ask>("Ask")
        .Add<&T::bCanClose>("bCanClose")
        .Add<&T::bCanOpen>("bCanOpen")
        .Add<&T::Bid>("Bid")
        .Add<&T::CanTrade>("CanTrade")
        .Add<&T::Comm>("Comm")
        .Add<&T::COMMCLOSE>("COMMCLOSE")
        .Add<&T::Currency>("Currency")
        .Add<&T::CurrImgIdx>("CurrImgIdx")
        .Add<&T::CurrRefSymbol>("CurrRefSymbol")
        .Add<&T::DAmount>("DAmount")
        .Add<&T::DesCurency>("DesCurency")
        .Add<&T::DesImgIdx>("DesImgIdx")
        .Add<&T::Digit>("Digit")
        .Add<&T::DSymbol>("DSymbol")
        .Add<&T::dUnit>("dUnit")
        .Add<&T::FCOMMCAL>("FCOMMCAL")
        .Add<&T::FMarginInit>("FMarginInit")
        .Add<&T::FMrgCal>("FMrgCal")
        .Add<&T::FMrgRate>("FMrgRate")
        .Add<&T::FPipValue>("FPipValue")
        .Add<&T::FProfitCal>("FProfitCal")
        .Add<&T::HangPips>("HangPips")
        .Add<&T::itype>("itype")
        .Add<&T::LimitPips>("LimitPips")
        .Add<&T::MRate>("MRate")
        .Add<&T::Pips>("Pips")
        .Add<&T::PrmBuy>("PrmBuy")
        .Add<&T::PRMCAL>("PRMCAL")
        .Add<&T::PrmSell>("PrmSell")
        .Add<&T::Rate>("Rate")
        .Add<&T::RefSymbol>("RefSymbol")
        .Add<&T::Seq>("Seq")
        .Add<&T::sName>("sName")
        .Add<&T::State>("State")
        .Add<&T::StopPips>("StopPips")
        .Add<&T::Symbol>("Symbol");
    return AddReservedFields(b).Build();
  }();
  return table;
}

bool TProductItem::Validate(std::string& reason) const {
  if (!TCollectionDBItem::Validate(reason)) return false;
  if (Digit < 0 || Digit > 10) {
    reason = "Digit " + std::to_string(Digit) + " outside 0-10";
    return false;
  }
  // The prices are 0 until the product's first tick, else what a tick may
  // hold: the bills take them as they stand.
  auto price = [](double p) { return p == 0 || (p > 0 && p <= kMaxTickPrice); };
  if (!price(Bid) || !price(Ask)) {
    reason = price(Bid) ? "ask out of range" : "bid out of range";
    return false;
  }
  // An ask below the bid is refused only when both prices exist; a product with one side still 0
  // passes.
  if (Bid > 0 && Ask > 0 && Ask < Bid) {
    reason = "ask below bid";
    return false;
  }
  return true;
}

namespace {
const std::string& ProductSymbol(const TCollectionItemEx& item) {
  return static_cast<const TProductItem&>(item).Symbol;
}
const std::string& CompParamSymbol(const TCollectionItemEx& item) {
  return static_cast<const TCompParamItem&>(item).Symbol;
}
}  // namespace

TProducts::TProducts() : TCollectionOf("TProducts"), symbols_(&ProductSymbol) {
  MaxCount = kMaxProducts;
}

template <class Fn>
void TProducts::ForEachProductOf(std::string_view symbol, Fn&& fn) {
  std::lock_guard lock(Mutex());
  // The index result stays valid only while the lock is held, and fn runs under it, so fn must not
  // add items to the list or delete them.
  for (auto* item : symbols_.Find(*this, symbol))
    if (!fn(static_cast<TProductItem&>(*item))) return;
}

bool TProducts::Find(std::string_view symbol, TProductItem*& item) {
  item = FindItem(symbol);
  return item != nullptr;
}

TProductItem* TProducts::FindItem(std::string_view symbol) {
  TProductItem* found = nullptr;
  ForEachProductOf(symbol, [&](TProductItem& p) {
    found = &p;
    // Returning false stops at the first match, so a duplicated symbol yields the earliest product
    // in list order.
    return false;
  });
  return found;
}

std::string TProducts::GetSymbolName(std::string_view symbol) {
  TProductItem* product = FindItem(symbol);
  return product ? product->sName : std::string(symbol);
}

double TProducts::AmountToLots(std::string_view symbol, double amount) {
  TProductItem* product = FindItem(symbol);
  // DAmount 0 gives 0 instead of a division by zero; e.g. amount 300000 with DAmount 100000 gives
  // 3 lots.
  if (!product || product->DAmount == 0) return 0;
  return amount / product->DAmount;
}

double TProducts::GetSymbolUSDPrice(std::string_view symbol) {
  double price = 0;
  ForEachProductOf(symbol, [&](const TProductItem& p) {
    // With several products of one symbol, the last kind-1 or kind-2 product sets the price,
    // unless a product of another kind first stops the walk with 0.
    if (p.itype == 1) {
      price = p.Bid;
    } else if (p.itype == 2) {
      // A zero Ask is treated as 1, giving a price of 1.0.
      price = 1.0 / (p.Ask == 0 ? 1.0 : p.Ask);
    } else {
      LogFmt("Error, GetSymbolUSDPrice symbol:%s itype:%d", p.Symbol.c_str(), p.itype);
      price = 0;
      return false;
    }
    return true;
  });
  return price;
}

double TProducts::GetCrossSymbolMUSDPrice(std::string_view symbol) {
  double price = 0;
  ForEachProductOf(symbol, [&](const TProductItem& p) {
    if (p.itype != 1) {
      LogFmt("Error, GetCrossSymbolMUSDPrice symbol:%s itype:%d", p.Symbol.c_str(), p.itype);
      price = 0;
      return false;
    }
    price = RoundTo((p.Ask + p.Bid) / 2, -4);
    return true;
  });
  return price;
}

int PriceDecimals(const TProductItem& product) { return std::clamp(product.Digit, 0, 15); }

std::string_view TickSymbol(const TTickRecord& tick) {
  std::string_view code(tick.Symbol);
  // With no zero byte, find returns npos and substr keeps the whole view.
  return code.substr(0, code.find('\0'));
}

void TProducts::UpdateTick(const TTickRecord& tick) {
  // A price that is not a number would spread to every figure of the account
  // (the price store refuses every other tick out of range before this).
  if (!std::isfinite(tick.Bid) || !std::isfinite(tick.Ask)) return;
  // FindItem and the kind-3 lookups below take this same mutex again while it is held here.
  std::lock_guard lock(Mutex());
  TProductItem* product = FindItem(TickSymbol(tick));
  if (!product) return;
  TProductItem& p = *product;
  LastTickTime = p.LastUpdate = UnixNow();
  p.TickFlag = tick.Direction;
  const int digit = PriceDecimals(p);
  // Prices are rounded to Digit decimals, clamped to 0..15; e.g. with Digit 4, 1.234567 becomes
  // 1.2346.
  p.Bid = RoundTo(tick.Bid, -digit);
  p.Ask = RoundTo(tick.Ask, -digit);
  switch (p.itype) {
    case 1:
    case 4:
      p.Rate = 1.0;
      // Rate is fixed at 1 and MRate is the mid price; e.g. Bid 1.1000 and Ask 1.1002 at Digit 4
      // give 1.1001.
      p.MRate = RoundTo((p.Ask + p.Bid) / 2, -digit);
      break;
    case 2:
      // An ask that cannot be inverted keeps the last good rate, so the
      // account figures never see a division by zero.
      if (p.Ask > 0 && std::isfinite(p.Ask)) {
        // Example: Ask 110.00 gives 1/110, rounded to 4 decimals as 0.0091.
        p.Rate = RoundTo(1.0 / p.Ask, -4);
      } else if (!p.ZeroAskLogged) {
        p.ZeroAskLogged = true;
        LogFmt("TProducts.UpdateTick symbol:%s ask:%g, Rate kept at %g", p.Symbol.c_str(), p.Ask,
               p.Rate);
      }
      p.MRate = 1.0;
      break;
    case 3:
      // A cross product takes Rate from RefSymbol and MRate from CurrRefSymbol, using whatever
      // prices those products last stored; a missing reference gives 0.
      p.Rate = RoundTo(GetSymbolUSDPrice(p.RefSymbol), -4);
      p.MRate = RoundTo(GetCrossSymbolMUSDPrice(p.CurrRefSymbol), -digit);
      break;
    default:
      break;
  }
}

// ---- Price bounds ----------------------------------------------------------

double GetPrice(const TProductItem& product, bool useBid) {
  return useBid ? product.Bid : product.Ask;
}

namespace {
// A stop-loss or take-profit measured from `price`: a sell-side stop and a
// buy-side take-profit lie above it, the others below.
double StopLimitBound(const TProductItem& p, double price, bool sellSide, bool isStop,
                      bool& atLeast) {
  // Example: a new buy's stop lies below its price; with Ask 1.2000, StopPips 20 and dUnit 0.0001,
  // the bound is 1.1980 and atLeast is cleared.
  atLeast = sellSide == isStop;
  const double distance = (isStop ? p.StopPips : p.LimitPips) * p.dUnit;
  // The distance here is counted in dUnit steps, whereas the order ticket counts in 10^-Digit
  // points.
  return atLeast ? price + distance : price - distance;
}
}  // namespace

double NewOrderStopLimitBound(const TProductItem& product, bool sellSide, bool isStop,
                              bool& atLeast) {
  // A new order is measured from its opening price: Bid for a sell, Ask for a buy.
  return StopLimitBound(product, sellSide ? product.Bid : product.Ask, sellSide, isStop, atLeast);
}

double PositionStopLimitBound(const TProductItem& product, bool sellSide, bool isStop,
                              bool& atLeast) {
  // A position is measured from its closing price: Ask for a sell, Bid for a buy.
  return StopLimitBound(product, sellSide ? product.Ask : product.Bid, sellSide, isStop, atLeast);
}

double PendingPriceBound(const TProductItem& product, bool sellSide, bool isStopEntry,
                         bool& atLeast) {
  // A sell limit entry and a buy stop entry must lie at or above the bound; the other two must lie
  // at or below it.
  atLeast = sellSide != isStopEntry;
  const double price = sellSide ? product.Bid : product.Ask;
  const double distance = product.HangPips * product.dUnit;
  return atLeast ? price + distance : price - distance;
}

// ---- Company terms ---------------------------------------------------------

const TPropertyTable& TCompParamItem::PropertyTable() {
  static const TPropertyTable table = [] {
    using T = TCompParamItem;
    TPropertyTableBuilder<T> b("TCompParamItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::CanTrade>("CanTrade")
        .Add<&T::Comm>("Comm")
        .Add<&T::COMMCLOSE>("COMMCLOSE")
        .Add<&T::CompId>("CompId")
        .Add<&T::FCOMMCAL>("FCOMMCAL")
        .Add<&T::PrmBuy>("PrmBuy")
        .Add<&T::PRMCAL>("PRMCAL")
        .Add<&T::PrmSell>("PrmSell")
        .Add<&T::Symbol>("Symbol");
    return AddReservedFields(b).Build();
  }();
  return table;
}

TCompParams::TCompParams() : TCollectionOf("TCompParams"), symbols_(&CompParamSymbol) {}

TCompParamItem* TCompParams::FirstRow(std::string_view compId, std::string_view symbol) {
  // The caller must hold the list mutex, as IsTradable and Find do, for the index result to stay
  // valid.
  for (auto* item : symbols_.Find(*this, symbol)) {
    auto* row = static_cast<TCompParamItem*>(item);
    if (SameText(row->CompId, compId)) return row;
  }
  return nullptr;
}

bool TCompParams::IsTradable(std::string_view compId, std::string_view symbol) {
  std::lock_guard lock(Mutex());
  const TCompParamItem* row = FirstRow(compId, symbol);
  // Without a row for that company and symbol, trading is allowed; when a row exists, only
  // CanTrade 1 allows it.
  return !row || row->CanTrade == 1;
}

bool TCompParams::Find(std::string_view compId, std::string_view symbol, TCompParamItem*& item) {
  std::lock_guard lock(Mutex());
  item = FirstRow(compId, symbol);
  return item != nullptr;
}
