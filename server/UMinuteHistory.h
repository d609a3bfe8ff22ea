#pragma once
// One-minute bars per product: the live minutes as they were traded (kept
// in the database, so a restart serves the same bars), a seeded past before
// the first of them, and aggregation on request to the chart periods.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/UBarPeriods.h"
#include "protocol/UHistoryWire.h"
#include "server/USimProducts.h"

inline constexpr int kSeededHistoryDays = 90;
inline constexpr size_t kMaxHistoryBars = 1500;
// Minutes kept in memory and in the database (about half a year).
inline constexpr size_t kMaxMinutes = 180u * 1440u;

class TMinuteHistory {
 public:
  // Continues the stored live minutes (oldest first): the seeded past of
  // kSeededHistoryDays ends at the open of the first of them, and the minutes
  // after the last repeat its close up to the minute of `now`. With none
  // stored (a first start) the past ends at `bid` in the minute before `now`,
  // and the minute of `now` opens at `bid`. The same stored minutes and seed
  // always give the same bars.
  TMinuteHistory(const TSimProduct& sim, uint64_t seed, int64_t now, double bid,
                 const std::vector<THistoryBar>& stored = {});

  const TSimProduct& Sim() const { return *sim_; }
  // Extends the bars with a live bid at `time`; minutes without a tick repeat
  // the last close, so the series never has a gap.
  void AddTick(int64_t time, double bid);
  // The newest minute, as it is stored.
  THistoryBar LastMinute() const;
  // At most kMaxHistoryBars of the most recent bars of the period, oldest first.
  std::vector<THistoryBar> Bars(int period) const;
  size_t MinuteCount() const { return bars_.size(); }

 private:
  struct TMinute {
    int32_t Open, High, Low, Close;  // in points of the product's digits
  };
  int32_t ToPoints(double price) const;
  double ToPrice(int32_t points) const;
  // Fills the bars with the seeded minutes before `firstLive`, ending at `price`.
  void SeedBefore(uint64_t seed, int64_t firstLive, double price);
  // Adds minutes repeating the last close until the bars end at `end`.
  void ExtendUntil(int64_t end);
  void DropOldest();

  const TSimProduct* sim_;
  double pointsPerUnit_;
  int64_t firstMinute_ = 0;  // Unix seconds of bars_[0]
  std::deque<TMinute> bars_;
};
