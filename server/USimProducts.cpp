/*
 * Builds the fixed product catalogue once and serves it for the life of the program. Sim fills one
 * TSimProduct from its quoting and simulation figures, and it derives the data symbol, the three
 * distance fields and the closing commission. MakeSimProducts lists every product in a fixed order
 * and then sets the image indexes. SimProducts holds the result in a function-local static, so
 * every caller shares one vector and the pointers from FindSimProduct stay valid.
 */
#include "server/USimProducts.h"

#include "Public/UStrings.h"

namespace {
TSimProduct Sim(std::string symbol, std::string name, int itype, std::string currency,
                  std::string desCurrency, int digit, double dUnit, int dAmount, double price,
                  double spreadPips, double volatility, int distancePips, double comm) {
  TSimProduct s;
  s.Symbol = symbol;
  // The data symbol is the trading symbol for every product.
  s.DSymbol = symbol;
  s.Name = std::move(name);
  s.IType = itype;
  s.Currency = std::move(currency);
  s.DesCurrency = std::move(desCurrency);
  s.Digit = digit;
  s.DUnit = dUnit;
  s.DAmount = dAmount;
  s.StartPrice = price;
  s.SpreadPips = spreadPips;
  s.DailyVolatility = volatility;
  // One distance in pips serves as the stop, limit and pending-order distance.
  s.StopPips = s.LimitPips = s.HangPips = distancePips;
  s.CommPerLot = comm;
  // The closing commission is half the opening one. For example, a commission of 10 charges 5 per
  // lot on closing.
  s.CommClosePerLot = comm / 2;
  return s;
}

std::vector<TSimProduct> MakeSimProducts() {
  std::vector<TSimProduct> v;
  // Metals: quoted in dollars per ounce, base valued at its own mid (kind 4).
  v.push_back(Sim("XAUUSD", "伦敦金", 4, "XAU", "USD", 2, 0.01, 100, 2035.50, 50, 0.010, 300, 10));
  v.push_back(
      Sim("XAGUSD", "伦敦银", 4, "XAG", "USD", 3, 0.001, 5000, 23.150, 40, 0.015, 200, 10));
  v.push_back(
      Sim("XPTUSD", "伦敦铂金", 4, "XPT", "USD", 2, 0.01, 100, 905.40, 300, 0.014, 500, 15));
  // Dollar-quoted currencies (kind 1).
  v.push_back(
      Sim("EURUSD", "欧元/美元", 1, "EUR", "USD", 4, 0.0001, 100000, 1.0850, 2, 0.005, 10, 5));
  v.push_back(
      Sim("GBPUSD", "英镑/美元", 1, "GBP", "USD", 4, 0.0001, 100000, 1.2650, 3, 0.006, 10, 5));
  v.push_back(
      Sim("AUDUSD", "澳元/美元", 1, "AUD", "USD", 4, 0.0001, 100000, 0.6550, 3, 0.006, 10, 5));
  v.push_back(Sim("USDX", "美元指数", 1, "USD", "USD", 2, 0.01, 1000, 103.50, 5, 0.004, 20, 5));
  // Dollar-based currencies (kind 2).
  v.push_back(
      Sim("USDJPY", "美元/日元", 2, "USD", "JPY", 2, 0.01, 100000, 148.20, 3, 0.006, 10, 5));
  v.push_back(
      Sim("USDCHF", "美元/瑞郎", 2, "USD", "CHF", 4, 0.0001, 100000, 0.8850, 3, 0.005, 10, 5));
  v.push_back(
      Sim("USDCAD", "美元/加元", 2, "USD", "CAD", 4, 0.0001, 100000, 1.3550, 3, 0.005, 10, 5));
  v.push_back(
      Sim("USDCNY", "美元/人民币", 2, "USD", "CNY", 4, 0.0001, 100000, 7.1850, 20, 0.002, 50, 5));
  // A cross (kind 3): the yen valued through USDJPY, the euro through EURUSD.
  TSimProduct eurjpy =
      Sim("EURJPY", "欧元/日元", 3, "EUR", "JPY", 2, 0.01, 100000, 160.80, 4, 0.007, 15, 5);
  // A kind-3 cross also names the two products its currencies are valued through.
  eurjpy.RefSymbol = "USDJPY";
  eurjpy.CurrRefSymbol = "EURUSD";
  v.push_back(eurjpy);
  // Offered by the dealer, closed to the dealer company by its terms.
  TSimProduct palladium =
      Sim("XPDUSD", "伦敦钯金", 4, "XPD", "USD", 2, 0.01, 100, 1010.00, 500, 0.018, 800, 15);
  // The product stays in the catalogue, and this flag is the only thing that withholds it from the
  // dealer company.
  palladium.DealerCompanyMayTrade = false;
  v.push_back(palladium);
  for (size_t i = 0; i < v.size(); ++i) {
    // Each product's currency image index is its place in the list. Products later in the list get
    // higher indexes, so reordering the list changes them.
    v[i].CurrImgIdx = static_cast<int>(i);
    v[i].DesImgIdx = 0;
  }
  return v;
}
}  // namespace

const std::vector<TSimProduct>& SimProducts() {
  // Built on first call only; later calls return the same vector.
  static const std::vector<TSimProduct> products = MakeSimProducts();
  return products;
}

const TSimProduct* FindSimProduct(const std::string& symbol) {
  for (const TSimProduct& s : SimProducts())
    if (SameText(s.Symbol, symbol)) return &s;
  return nullptr;
}
