// System parameters, products with their per-tick rates, price bounds and
// company terms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include "model/UProducts.h"
#include "support/TestSupport.h"

namespace {

class ModelLogTest : public ::testing::Test {
 protected:
  // Runs before each test, so log checks read only lines written by that test into its own
  // temporary directory.
  void SetUp() override { SetLogFileName(dir.File("test.log")); }
  void TearDown() override { SetLogFileName(""); }
  // Reads the whole log file. The Products tests search it for exact lines and count how often a
  // line occurs.
  std::string LogText() const { return ReadAll(dir.File("test.log")); }
  TempDir dir;
};

// Appends one parameter row. The lookups below treat state 1 as active and skip state 0 rows,
// except in Find.
void AddParam(TSYSParams& params, const char* id, const char* value, int state) {
  TSYSParamItem* p = params.Add();
  p->ParamId = id;
  p->ParamValue = value;
  p->State = state;
}

// GetInt and GetBool match the id in any case. They fall back to the caller's default when the row
// is inactive, absent, not a number or beyond 32 bits.
TEST(SYSParams, LookupsCountOnlyActiveParameters) {
  TSYSParams params;
  AddParam(params, "PendBillUseMrg", "1", 1);
  AddParam(params, "BatchCloseAll", "true", 1);
  AddParam(params, "DisablePendBill", "1", 0);
  AddParam(params, "Account_ForceSell", "abc", 1);
  AddParam(params, "ServerTimeZone", "8", 0);
  AddParam(params, "Big", "99999999999", 1);

  EXPECT_EQ(params.GetInt("pendbillusemrg", 0), 1);  // any case
  EXPECT_TRUE(params.GetBool("PendBillUseMrg", false));
  EXPECT_FALSE(params.GetBool("BatchCloseAll", true));   // only "1" is true
  EXPECT_TRUE(params.GetBool("DisablePendBill", true));  // inactive: the default
  EXPECT_EQ(params.GetInt("Account_ForceSell", 70), 70);  // not a number
  // 99999999999 is above INT32_MAX (2147483647), so it is not parsed and the default 5 comes back.
  EXPECT_EQ(params.GetInt("Big", 5), 5);                  // beyond 32 bits
  EXPECT_EQ(params.GetInt("Missing", -3), -3);
  EXPECT_EQ(params.GetInt("ServerTimeZone", -5), -5);
  // Find still returns a row whose state is 0, such as ServerTimeZone here, although GetInt
  // ignored that row.
  TSYSParamItem* item = nullptr;
  EXPECT_TRUE(params.Find("SERVERTIMEZONE", item));
  EXPECT_EQ(item->ParamValue, "8");
}

// The server zone is read from the parameters on the first call and cached. ToServerTime adds the
// server zone minus LocalTimeZone: 8 - 2 = 6 hours, so 12:00 becomes 18:00.
TEST(SYSParams, ServerTimeZoneIsReadOnceAndShiftsLocalTime) {
  TSYSParams params;
  AddParam(params, "ServerTimeZone", "8", 1);
  params.LocalTimeZone = 2;
  EXPECT_EQ(params.GetServerTimeZone(), 8);
  // Changing the row after the first read has no effect, which shows the value is cached rather
  // than re-read.
  params.Items(0)->ParamValue = "3";
  EXPECT_EQ(params.GetServerTimeZone(), 8);  // cached
  EXPECT_DOUBLE_EQ(params.ToServerTime(EncodeDateTime(2010, 3, 1, 12)),
                   EncodeDateTime(2010, 3, 1, 18));

  // With no ServerTimeZone row at all, the zone defaults to -5.
  TSYSParams noZone;
  EXPECT_EQ(noZone.GetServerTimeZone(), -5);
}

// Every product gets dUnit 0.0001 and DAmount 100000. AmountToLots divides by DAmount, so 250000
// gives 2.5 lots.
TProductItem* AddProduct(TProducts& products, const char* symbol, int kind, int digit = 4) {
  TProductItem* p = products.Add();
  p->Symbol = symbol;
  p->itype = kind;
  p->Digit = digit;
  p->dUnit = 0.0001;
  p->DAmount = 100000;
  return p;
}

// Direction defaults to 1. UpdateTick stores it as the product's TickFlag.
TTickRecord Tick(const char* symbol, double bid, double ask, uint8_t direction = 1) {
  TTickRecord t;
  t.Symbol = symbol;
  t.Bid = bid;
  t.Ask = ask;
  t.Direction = direction;
  return t;
}

using Products = ModelLogTest;

// UpdateTick rounds bid and ask to the product's Digit and then sets Rate and MRate by itype. Kind
// 1 gets Rate 1 and MRate the mid price. Kind 2 gets Rate 1/Ask and MRate 1. Kind 3 takes Rate
// from its RefSymbol product and MRate from the mid of its CurrRefSymbol product. Kind 4 gets Rate
// 1 and MRate the mid price.
TEST_F(Products, TickStoresPricesToDigitsAndComputesRatesPerKind) {
  TProducts products;
  TProductItem* usd = AddProduct(products, "EURUSD", 1);
  TProductItem* jpy = AddProduct(products, "USDJPY", 2, 2);
  TProductItem* cross = AddProduct(products, "EURJPY", 3, 3);
  cross->RefSymbol = "usdjpy";
  cross->CurrRefSymbol = "EURUSD";
  TProductItem* gold = AddProduct(products, "XAUUSD", 4, 2);

  // The mid of 1.2999 and 1.3001 is 1.3. The tick time is stamped on the product and copied to
  // LastTickTime.
  products.UpdateTick(Tick("EURUSD", 1.2999, 1.3001, 2));
  EXPECT_EQ(usd->Rate, 1.0);
  EXPECT_EQ(usd->MRate, 1.3);
  EXPECT_EQ(usd->TickFlag, 2);
  EXPECT_GT(usd->LastUpdate, 0);
  EXPECT_EQ(products.LastTickTime, usd->LastUpdate);

  // The symbol arrives in lower case and through c_str with trailing NUL bytes, yet it still
  // reaches USDJPY. Rate is 1/8.0 = 0.125.
  products.UpdateTick(Tick(std::string("usdjpy\0\0", 8).c_str(), 7.99, 8.0));
  EXPECT_EQ(jpy->Rate, 0.125);
  EXPECT_EQ(jpy->MRate, 1.0);

  // RefSymbol is written in lower case and still resolves, so the cross product's Rate is copied
  // from USDJPY's 0.125.
  products.UpdateTick(Tick("EURJPY", 10.3999, 10.40049));
  EXPECT_EQ(cross->Bid, 10.4);   // 10.3999 to 3 decimals
  EXPECT_EQ(cross->Ask, 10.400);  // 10.40049 to 3 decimals
  EXPECT_EQ(cross->Rate, 0.125);  // through USDJPY
  EXPECT_EQ(cross->MRate, 1.3);   // mid of EURUSD

  // MRate is the mid of the rounded prices, (1180.26 + 1180.26) / 2.
  products.UpdateTick(Tick("XAUUSD", 1180.255, 1180.265));
  EXPECT_EQ(gold->Bid, 1180.26);  // decimal ties go to even
  EXPECT_EQ(gold->Ask, 1180.26);
  EXPECT_EQ(gold->Rate, 1.0);
  EXPECT_EQ(gold->MRate, 1180.26);

  // At 4 digits, 1.23445 is a tie that goes to the even 1.2344. UpdateTick stores an ask below the
  // bid without refusing it.
  products.UpdateTick(Tick("EURUSD", 1.234567, 1.23445));
  EXPECT_EQ(usd->Bid, 1.2346);
  EXPECT_EQ(usd->Ask, 1.2344);

  products.UpdateTick(Tick("GBPUSD", 2, 2));  // unknown: nothing
  EXPECT_EQ(usd->Bid, 1.2346);
  // A non-finite bid or ask drops the whole tick. Neither side moves, not even the finite 1.3 of
  // either tick.
  products.UpdateTick(Tick("EURUSD", std::nan(""), 1.3));  // not a price: ignored
  products.UpdateTick(Tick("EURUSD", 1.3, HUGE_VAL));
  EXPECT_EQ(usd->Bid, 1.2346);
  EXPECT_EQ(usd->Ask, 1.2344);
}

// Digit INT32_MIN rounds to no decimals, so 12.6 and 12.8 both become 13 and their mid is 13.
// Digit 99 still keeps six decimals exactly.
TEST_F(Products, DigitsOutOfRangeAreClampedToUsableDecimals) {
  TProducts products;
  TProductItem* negative = AddProduct(products, "NEG", 1, INT32_MIN);
  TProductItem* huge = AddProduct(products, "HUGE", 1, 99);
  products.UpdateTick(Tick("NEG", 12.6, 12.8));
  products.UpdateTick(Tick("HUGE", 1.234567, 1.234568));
  EXPECT_EQ(negative->Bid, 13);  // no decimals
  EXPECT_EQ(negative->MRate, 13);
  EXPECT_EQ(huge->Bid, 1.234567);
  EXPECT_EQ(huge->Ask, 1.234568);
}

// For kind 2, an ask of 0 would make 1/Ask undefined. Rate keeps its last value while Bid still
// updates. Two such ticks log the line only once, and a later ask of 5.0 gives 1/5 = 0.2.
TEST_F(Products, AskOfZeroKeepsTheProfitRateAndLogsOnce) {
  TProducts products;
  TProductItem* jpy = AddProduct(products, "USDJPY", 2, 2);
  products.UpdateTick(Tick("USDJPY", 7.99, 8.0));
  products.UpdateTick(Tick("USDJPY", 7.99, 0));
  products.UpdateTick(Tick("USDJPY", 7.98, 0));
  EXPECT_EQ(jpy->Rate, 0.125);
  EXPECT_EQ(jpy->MRate, 1.0);
  EXPECT_EQ(jpy->Bid, 7.98);
  const std::string log = LogText();
  const std::string line = "TProducts.UpdateTick symbol:USDJPY ask:0, Rate kept at 0.125";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);  // once
  products.UpdateTick(Tick("USDJPY", 4.99, 5.0));
  EXPECT_EQ(jpy->Rate, 0.2);
}

// GetSymbolUSDPrice returns Bid for kind 1 and 1/Ask for kind 2. It returns 0 for an unknown
// symbol, and 0 with an error log line for other kinds.
TEST_F(Products, DollarPricesOfReferenceProducts) {
  TProducts products;
  // AddProduct returns the stored item, so setting Bid here and Ask through Items(0) changes the
  // same product.
  AddProduct(products, "EURUSD", 1)->Bid = 1.25;
  products.Items(0)->Ask = 1.2503;
  AddProduct(products, "USDCHF", 2)->Ask = 0;
  AddProduct(products, "EURJPY", 3);
  EXPECT_EQ(products.GetSymbolUSDPrice("eurusd"), 1.25);
  EXPECT_EQ(products.GetSymbolUSDPrice("USDCHF"), 1.0);  // 1 / 1 without an ask
  EXPECT_EQ(products.GetSymbolUSDPrice("NONE"), 0);
  // For kind 1 the mid is (1.25 + 1.2503) / 2 = 1.25015. Rounded to 4 digits this tie goes to
  // 1.2502. Kind 2 gets 0 and a log line.
  EXPECT_EQ(products.GetCrossSymbolMUSDPrice("EURUSD"), 1.2502);  // 1.25015 to even
  EXPECT_EQ(products.GetCrossSymbolMUSDPrice("USDCHF"), 0);
  EXPECT_EQ(products.GetSymbolUSDPrice("EURJPY"), 0);
  const std::string log = LogText();
  EXPECT_NE(log.find("Error, GetSymbolUSDPrice symbol:EURJPY itype:3"), std::string::npos);
  EXPECT_NE(log.find("Error, GetCrossSymbolMUSDPrice symbol:USDCHF itype:2"), std::string::npos);

  // A reference product of the wrong kind gives the cross product a rate of 0.
  TProductItem* cross = AddProduct(products, "GBPJPY", 3);
  // EURJPY is kind 3 and USDCHF is kind 2, neither of the kinds the cross computation draws on. So
  // the tick below still leaves both rates at 0.
  cross->RefSymbol = "EURJPY";
  cross->CurrRefSymbol = "USDCHF";
  products.UpdateTick(Tick("GBPJPY", 150, 150.02));
  EXPECT_EQ(cross->Rate, 0);
  EXPECT_EQ(cross->MRate, 0);
}

// GetSymbolName falls back to the symbol itself when the product is unknown. AmountToLots gives 0
// for an unknown product or a DAmount of 0. Find clears its out pointer on a miss.
TEST(ProductLookups, NamesLotsAndFind) {
  TProducts products;
  AddProduct(products, "EURUSD", 1)->sName = "欧元";
  AddProduct(products, "XAGUSD", 1)->DAmount = 0;
  EXPECT_EQ(products.GetSymbolName("eurusd"), "欧元");
  EXPECT_EQ(products.GetSymbolName("GBPUSD"), "GBPUSD");
  EXPECT_EQ(products.AmountToLots("EURUSD", 250000), 2.5);
  EXPECT_EQ(products.AmountToLots("XAGUSD", 250000), 0);
  EXPECT_EQ(products.AmountToLots("GBPUSD", 250000), 0);
  TProductItem* found = nullptr;
  EXPECT_TRUE(products.Find("EurUsd", found));
  EXPECT_EQ(found, products.Items(0));
  EXPECT_FALSE(products.Find("GBPUSD", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(products.FindItem("xagusd"), products.Items(1));

  // The lookup follows the list when products are replaced.
  products.Delete(0);
  // After Delete(0) the old first product is not found, and XAGUSD is reported at its new index 0.
  EXPECT_EQ(products.FindItem("EURUSD"), nullptr);
  EXPECT_EQ(products.FindItem("XAGUSD"), products.Items(0));
}

// Inputs: dUnit 0.0001 with StopPips 10, LimitPips 20 and HangPips 30. New-order bounds start from
// Bid for a sell and from Ask for a buy. Position bounds start from the opposite price, so a sell
// stop is 1.2003 + 0.0010 = 1.2013. Pending bounds use HangPips from the same side as a new order.
// The atLeast output tells whether the bound is a floor or a ceiling.
TEST(PriceBounds, StopLimitAndPendingBounds) {
  TProductItem p;
  p.Bid = 1.2000;
  p.Ask = 1.2003;
  p.dUnit = 0.0001;
  p.StopPips = 10;
  p.LimitPips = 20;
  p.HangPips = 30;
  EXPECT_EQ(GetPrice(p, true), 1.2000);
  EXPECT_EQ(GetPrice(p, false), 1.2003);

  // Each case is one bound function, the side, whether it is a stop (true) or a limit (false), the
  // expected price, and whether prices must be at or above it.
  struct Case {
    const char* what;
    double (*bound)(const TProductItem&, bool, bool, bool&);
    bool sellSide, flag;
    double expected;
    bool atLeast;
  };
  const Case cases[] = {
      {"new sell stop", NewOrderStopLimitBound, true, true, 1.2010, true},
      {"new sell limit", NewOrderStopLimitBound, true, false, 1.1980, false},
      {"new buy stop", NewOrderStopLimitBound, false, true, 1.1993, false},
      {"new buy limit", NewOrderStopLimitBound, false, false, 1.2023, true},
      {"position sell stop", PositionStopLimitBound, true, true, 1.2013, true},
      {"position sell limit", PositionStopLimitBound, true, false, 1.1983, false},
      {"position buy stop", PositionStopLimitBound, false, true, 1.1990, false},
      {"position buy limit", PositionStopLimitBound, false, false, 1.2020, true},
      {"pending sell stop", PendingPriceBound, true, true, 1.1970, false},
      {"pending sell limit", PendingPriceBound, true, false, 1.2030, true},
      {"pending buy stop", PendingPriceBound, false, true, 1.2033, true},
      {"pending buy limit", PendingPriceBound, false, false, 1.1973, false},
  };
  for (const auto& c : cases) {
    // Starting atLeast at the opposite value makes the check fail unless the bound function writes
    // it.
    bool atLeast = !c.atLeast;
    EXPECT_NEAR(c.bound(p, c.sellSide, c.flag, atLeast), c.expected, 1e-12) << c.what;
    EXPECT_EQ(atLeast, c.atLeast) << c.what;
  }
}

// IsTradable uses the first row that matches both company and symbol in any case, and only
// CanTrade 1 trades. With no matching row a symbol is tradable. Find returns that first row, or
// sets nullptr on a miss.
TEST(CompParams, FirstMatchingRowDecidesTradability) {
  TCompParams terms;
  auto add = [&](const char* comp, const char* symbol, int canTrade) {
    TCompParamItem* row = terms.Add();
    row->CompId = comp;
    row->Symbol = symbol;
    row->CanTrade = canTrade;
  };
  add("01", "EURUSD", 0);
  add("01", "EURUSD", 1);
  add("01", "XAUUSD", 1);
  add("02", "EURUSD", 2);
  EXPECT_FALSE(terms.IsTradable("01", "eurusd"));
  EXPECT_TRUE(terms.IsTradable("01", "XAUUSD"));
  EXPECT_FALSE(terms.IsTradable("02", "EURUSD"));  // only 1 trades
  EXPECT_TRUE(terms.IsTradable("03", "EURUSD"));   // a company without rows
  EXPECT_TRUE(terms.IsTradable("01", "GBPUSD"));
  TCompParamItem* row = nullptr;
  EXPECT_TRUE(terms.Find("01", "EURUSD", row));
  EXPECT_EQ(row, terms.Items(0));
  EXPECT_FALSE(terms.Find("03", "EURUSD", row));
  EXPECT_EQ(row, nullptr);
}

}  // namespace
