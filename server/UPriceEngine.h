#pragma once
// Live-looking prices: one seeded random walk per product, with the
// product's spread, the day's high and low and the direction byte.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Public/UTickRecord.h"
#include "server/USimProducts.h"

class TPriceEngine {
 public:
  // `stepSeconds` is the time one Step stands for (scales the volatility).
  TPriceEngine(uint64_t seed, double stepSeconds);

  // Continues from a stored quote instead of the catalogue's start price.
  void Restore(const TTickRecord& quote);
  // Advances every product by one step; the ticks carry `now` (Unix seconds).
  const std::vector<TTickRecord>& Step(int64_t now);
  // Moves one product's price by `pips` at once; false for an unknown symbol.
  bool Shock(const std::string& symbol, double pips, int64_t now, TTickRecord& tick);
  // The current quote of a product; false for an unknown symbol.
  bool Quote(const std::string& symbol, TTickRecord& tick) const;
  const std::vector<TTickRecord>& Quotes() const { return quotes_; }

 private:
  struct TWalk {
    const TSimProduct* Sim;
    double Mid;
    int64_t Day;  // the local day the high and low belong to
  };
  void Publish(size_t index, int64_t now);
  int IndexOf(const std::string& symbol) const;

  std::mt19937_64 random_;
  std::normal_distribution<double> normal_{0.0, 1.0};
  double stepFraction_;  // sqrt of the step as a fraction of a day
  std::vector<TWalk> walks_;
  std::vector<TTickRecord> quotes_;
};

// Rounds a price to the product's digits (ties to even).
double RoundPrice(const TSimProduct& sim, double price);
