#pragma once
// The dealer's product catalogue: what is traded, how it is quoted and how
// its price moves. Products, company terms and the price engine are seeded
// from it.
#include <cstdint>
#include <string>
#include <vector>

struct TSimProduct {
  std::string Symbol;   // at most 8 characters (a tick's symbol field)
  std::string DSymbol;  // the data symbol of the history endpoint
  std::string Name;
  int IType = 1;  // conversion kind 1..4
  std::string Currency, DesCurrency;
  std::string RefSymbol, CurrRefSymbol;  // cross products (kind 3)
  int Digit = 4;
  double DUnit = 0.0001;  // one pip
  int DAmount = 100000;   // units per lot
  double StartPrice = 1;  // mid price of a fresh dealer
  double SpreadPips = 2;
  double DailyVolatility = 0.006;  // relative standard deviation per day
  int StopPips = 10, LimitPips = 10, HangPips = 10;
  double CommPerLot = 0;       // charged on opening, per lot
  double CommClosePerLot = 0;  // charged on closing, per lot
  double MarginRate = 0.01;
  int CurrImgIdx = 0, DesImgIdx = 0;
  bool DealerCompanyMayTrade = true;
};

const std::vector<TSimProduct>& SimProducts();
const TSimProduct* FindSimProduct(const std::string& symbol);  // any case
