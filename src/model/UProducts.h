#pragma once
// System parameters, products and the per-company terms of products.
//
// The product list is the first observer of every price tick: it stores each
// product's bid and ask and recomputes its two US-dollar conversion rates
// (Rate for profit, MRate for margin), which the bills and the account use.
#include <cstdint>
#include <string>
#include <string_view>

#include "Public/UDateTime.h"
#include "Public/USerializer.h"
#include "model/UKeyIndex.h"
#include "model/UModelRecord.h"

// ---- System parameters -----------------------------------------------------

class TSYSParamItem : public TRecord<TSYSParamItem, TCollectionDBItem> {
 public:
  std::string ParamId;
  std::string ParamValue;
  int32_t State = 0;  // only a parameter in state 1 counts

  static const TPropertyTable& PropertyTable();
};

class TSYSParams : public TCollectionOf<TSYSParamItem, TCollectionDBEx> {
 public:
  TSYSParams();

  int ServerTimeZone = 0;  // hours; 0 until first read, then cached
  int LocalTimeZone;       // hours, taken at construction

  // First parameter whose ParamId equals `paramId` without regard to case.
  bool Find(std::string_view paramId, TSYSParamItem*& item);
  // True exactly when the parameter is active and its value is "1".
  bool GetBool(std::string_view paramId, bool defaultValue);
  // The active parameter's value as a decimal integer, else the default.
  int GetInt(std::string_view paramId, int defaultValue);
  int GetServerTimeZone();
  TDateTime ToServerTime(TDateTime localTime);
  TDateTime ServerNow();
};

// ---- Products --------------------------------------------------------------

class TProductItem : public TRecord<TProductItem, TCollectionDBItem>, public TReservedFields {
 public:
  double Ask = 0;
  int32_t bCanClose = 0;
  int32_t bCanOpen = 0;
  double Bid = 0;
  int32_t CanTrade = 0;
  double Comm = 0;
  double COMMCLOSE = 0;
  std::string Currency;
  int32_t CurrImgIdx = 0;
  std::string CurrRefSymbol;  // kind 3: values the base currency in dollars
  int32_t DAmount = 0;        // units per lot
  std::string DesCurency;
  int32_t DesImgIdx = 0;
  int32_t Digit = 0;  // decimals of the price
  std::string DSymbol;
  double dUnit = 0;  // price step of one pip
  int32_t FCOMMCAL = 0;
  double FMarginInit = 0;
  int32_t FMrgCal = 0;
  double FMrgRate = 0;
  double FPipValue = 0;
  int32_t FProfitCal = 0;
  int32_t HangPips = 0;
  int32_t itype = 0;  // conversion kind 1..4
  int32_t LimitPips = 0;
  double MRate = 0;  // dollar value of one unit of the base currency
  int32_t Pips = 0;
  double PrmBuy = 0;
  int32_t PRMCAL = 0;
  double PrmSell = 0;
  double Rate = 0;        // dollar value of one unit of the quote currency
  std::string RefSymbol;  // kind 3: values the quote currency in dollars
  int32_t Seq = 0;
  std::string sName;
  int32_t State = 0;
  int32_t StopPips = 0;
  std::string Symbol;

  // Not serialised.
  uint8_t TickFlag = 0;    // Direction byte of the last tick
  int64_t LastUpdate = 0;  // Unix seconds of the last tick
  bool ZeroAskLogged = false;

  static const TPropertyTable& PropertyTable();
  // Every number finite, Digit within 0..10, and a bid and an ask that are
  // 0 (no price yet) or within what a tick may hold, the ask not below the bid.
  bool Validate(std::string& reason) const override;
};

// Products are indexed by Symbol; the index follows every addition and
// deletion, not a Symbol changed in place.
//
// A reload (push 2012) frees every product and makes new ones, so nothing
// that lives longer than the handling of one event (a dialog, a pending
// order, a timer) may keep a TProductItem pointer: keep the symbol and look
// the product up when it is used (TProductRef), and let a product that has
// gone end what was waiting for it. The same holds for bills, by BillId.
class TProducts : public TCollectionOf<TProductItem, TCollectionDBEx> {
 public:
  static constexpr size_t kMaxProducts = 10000;
  TProducts();

  int64_t LastTickTime = 0;  // Unix seconds of the last tick of any product

  bool Find(std::string_view symbol, TProductItem*& item);
  TProductItem* FindItem(std::string_view symbol);
  // sName, or the symbol itself when no product matches.
  std::string GetSymbolName(std::string_view symbol);
  // amount / DAmount; 0 without a product or with DAmount 0.
  double AmountToLots(std::string_view symbol, double amount);
  // Dollar value of the symbol: Bid of a kind-1 product, 1 / Ask of a kind-2
  // one; 0 (logged) for another kind, 0 when absent.
  double GetSymbolUSDPrice(std::string_view symbol);
  // Mid price of a kind-1 product to 4 decimals; 0 (logged) for another kind.
  double GetCrossSymbolMUSDPrice(std::string_view symbol);

  // Stores the tick's prices to Digit decimals and recomputes Rate and MRate;
  // a tick whose bid or ask is not a finite number is ignored.
  void UpdateTick(const TTickRecord& tick) override;

 private:
  // Calls fn(product) for the products with that symbol, in list order,
  // until it returns false.
  template <class Fn>
  void ForEachProductOf(std::string_view symbol, Fn&& fn);
  TKeyIndex symbols_;
};

// A product named by its symbol and looked up at every use, so holding one
// across ticks and pushes is safe: after a reload it finds the new product
// of that symbol, or none when the product has gone.
class TProductRef {
 public:
  TProductRef() = default;
  TProductRef(TProducts& products, std::string symbol)
      : products_(&products), symbol_(std::move(symbol)) {}
  const std::string& Symbol() const { return symbol_; }
  // Null when no product has that symbol now. The pointer is good for the
  // current event only; never store it.
  TProductItem* Get() const { return products_ ? products_->FindItem(symbol_) : nullptr; }

 private:
  TProducts* products_ = nullptr;
  std::string symbol_;
};

// Digit as a number of decimals RoundTo can use (0 to 15).
int PriceDecimals(const TProductItem& product);

// The tick's product code: the 8-byte field up to its first zero byte.
std::string_view TickSymbol(const TTickRecord& tick);

// Price bounds of the order dialogs. `sellSide` is set for a sell order or
// position; `atLeast` tells whether a value must be at or above the bound
// (set) or at or below it (cleared).
double GetPrice(const TProductItem& product, bool useBid);
double NewOrderStopLimitBound(const TProductItem& product, bool sellSide, bool isStop,
                              bool& atLeast);
double PositionStopLimitBound(const TProductItem& product, bool sellSide, bool isStop,
                              bool& atLeast);
double PendingPriceBound(const TProductItem& product, bool sellSide, bool isStopEntry,
                         bool& atLeast);

// ---- Company terms ---------------------------------------------------------

class TCompParamItem : public TRecord<TCompParamItem, TCollectionDBItem>, public TReservedFields {
 public:
  int32_t CanTrade = 0;
  double Comm = 0;
  double COMMCLOSE = 0;
  std::string CompId;
  int32_t FCOMMCAL = 0;
  double PrmBuy = 0;
  int32_t PRMCAL = 0;
  double PrmSell = 0;
  std::string Symbol;

  static const TPropertyTable& PropertyTable();
};

class TCompParams : public TCollectionOf<TCompParamItem, TCollectionDBEx> {
 public:
  TCompParams();
  // The first row of that company and symbol decides; tradable without one.
  bool IsTradable(std::string_view compId, std::string_view symbol);
  bool Find(std::string_view compId, std::string_view symbol, TCompParamItem*& item);

 private:
  TCompParamItem* FirstRow(std::string_view compId, std::string_view symbol);
  TKeyIndex symbols_;
};
