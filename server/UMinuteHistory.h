#pragma once
// One-minute bars per product: a seeded past that ends where the live
// prices begin, extended by every live tick, and aggregated on request to
// the chart periods.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/UBarPeriods.h"
#include "protocol/UHistoryWire.h"
#include "server/USimProducts.h"

inline constexpr int kSeededHistoryDays = 90;
inline constexpr size_t kMaxHistoryBars = 1500;

class TMinuteHistory {
 public:
  // Seeds kSeededHistoryDays of minutes before the minute of `now`, ending at
  // `bid`; the minute of `now` opens at `bid`.
  TMinuteHistory(const TSimProduct& sim, uint64_t seed, int64_t now, double bid);

  const TSimProduct& Sim() const { return *sim_; }
  // Extends the bars with a live bid at `time`; minutes without a tick repeat
  // the last close, so the series never has a gap.
  void AddTick(int64_t time, double bid);
  // At most kMaxHistoryBars of the most recent bars of the period, oldest first.
  std::vector<THistoryBar> Bars(int period) const;
  size_t MinuteCount() const { return bars_.size(); }

 private:
  struct TMinute {
    int32_t Open, High, Low, Close;  // in points of the product's digits
  };
  int32_t ToPoints(double price) const;
  double ToPrice(int32_t points) const;

  const TSimProduct* sim_;
  double pointsPerUnit_;
  int64_t firstMinute_;  // Unix seconds of bars_[0]
  std::deque<TMinute> bars_;
};
