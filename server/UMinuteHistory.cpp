/*
 * Builds and keeps a gap-free series of one-minute bars for one product, stored as integer points
 * in a deque whose bar i starts at firstMinute_ + 60·i. The constructor seeds a repeatable random
 * past that ends where the live data begins, replays the plausible stored bars, then pads up to
 * the current minute. After that, AddTick updates the newest minute or appends new ones.
 * ExtendUntil keeps the series without holes, and DropOldest trims the front to kMaxMinutes while
 * moving firstMinute_ forward. Bars folds the minutes into chart periods on request and turns
 * points back into rounded prices.
 */
#include "server/UMinuteHistory.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Public/UNumbers.h"

namespace {
// A stored bar worth continuing from: a whole minute not after `lastMinute`
// with prices in order that fit the points. Anything else is damage (or a
// clock that went back) and is skipped.
bool Plausible(const THistoryBar& b, int64_t lastMinute, double pointsPerUnit) {
  // NaN lows or highs fail their comparisons and are rejected. The bound on High in points keeps
  // ToPoints of every stored price inside int32.
  return b.Time % 60 == 0 && b.Time <= lastMinute && std::isfinite(b.Open) &&
         std::isfinite(b.Close) && b.Low > 0 && b.Low <= std::min(b.Open, b.Close) &&
         b.High >= std::max(b.Open, b.Close) && b.High * pointsPerUnit < INT32_MAX;
}

// Folds each byte of the symbol into a hash started from `seed`. Each product then gets its own
// seeded past from one shared seed, repeatable run after run.
uint64_t SymbolSeed(uint64_t seed, const std::string& symbol) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : symbol) h = (h ^ c) * 1099511628211ull;
  return h;
}
}  // namespace

TMinuteHistory::TMinuteHistory(const TSimProduct& sim, uint64_t seed, int64_t now, double bid,
                               const std::vector<THistoryBar>& stored)
    : sim_(&sim), pointsPerUnit_(std::pow(10.0, sim.Digit)) {
  // Stored bars later than this minute fail Plausible and are skipped.
  const int64_t nowMinute = PeriodStart(now, 1);
  auto plausible = [&](const THistoryBar& b) { return Plausible(b, nowMinute, pointsPerUnit_); };
  auto first = std::find_if(stored.begin(), stored.end(), plausible);
  // Nothing usable is stored, so the seeded past ends at `bid` just before the current minute, and
  // the current minute starts as a flat bar at the bid.
  if (first == stored.end()) {
    SeedBefore(seed, nowMinute, bid);
    const int32_t live = ToPoints(bid);
    bars_.push_back({live, live, live, live});
    return;
  }
  // The past ends at the first good bar's open, so the join has no jump. firstMinute_ becomes that
  // bar's time minus the seeded span.
  SeedBefore(seed, first->Time, first->Open);
  for (auto b = first; b != stored.end(); ++b) {
    // A damaged bar after the first good one leaves a hole, which the next ExtendUntil fills with
    // repeated closes.
    if (!plausible(*b)) continue;
    ExtendUntil(b->Time);
    // A bar is kept only when it lands on the next free slot. For stored times 600, 600, 720, the
    // second 600 is dropped, 660 is filled flat, and then 720 is appended.
    if (firstMinute_ + static_cast<int64_t>(bars_.size()) * 60 == b->Time)
      bars_.push_back({ToPoints(b->Open), ToPoints(b->High), ToPoints(b->Low), ToPoints(b->Close)});
  }
  // Pads through the minute of `now`, so the newest bar is the current minute.
  ExtendUntil(nowMinute + 60);
  DropOldest();
}

void TMinuteHistory::SeedBefore(uint64_t seed, int64_t firstLive, double price) {
  // 90 days of 1440 minutes gives 129,600 seeded bars.
  const size_t count = static_cast<size_t>(kSeededHistoryDays) * 1440;
  firstMinute_ = firstLive - static_cast<int64_t>(count) * 60;
  std::mt19937_64 random(SymbolSeed(seed, sim_->Symbol));
  std::normal_distribution<double> normal(0.0, 1.0);
  const double sigmaPerMinute = sim_->DailyVolatility / std::sqrt(1440.0);
  const double floor = sim_->StartPrice * 0.1;
  bars_.assign(count, {});
  // Walk backwards from the live price so that the past ends where it begins.
  double close = price;
  // Fills from the newest slot backwards. Each bar's close is the next bar's open, and the last
  // bar closes at `price`.
  for (size_t i = count; i-- > 0;) {
    // Open is one normal step of sigmaPerMinute away from the close, never below a tenth of the
    // catalogue price.
    double open = std::max(close * (1 - sigmaPerMinute * normal(random)), floor);
    double wick = std::abs(normal(random)) * sigmaPerMinute * close * 0.5;
    TMinute& m = bars_[i];
    m.Open = ToPoints(open);
    m.Close = ToPoints(close);
    m.High = std::max(m.Open, m.Close) + ToPoints(wick);
    // Low stays at least one point, so seeded lows are always positive.
    m.Low = std::max(std::min(m.Open, m.Close) - ToPoints(wick), 1);
    close = open;
  }
}

int32_t TMinuteHistory::ToPoints(double price) const {
  return static_cast<int32_t>(std::llround(price * pointsPerUnit_));
}

double TMinuteHistory::ToPrice(int32_t points) const {
  return RoundTo(points / pointsPerUnit_, -sim_->Digit);
}

void TMinuteHistory::ExtendUntil(int64_t end) {
  // Slots needed so the last bar starts at end − 60. For example, end = firstMinute_ + 180 needs 3
  // bars. bars_ must not be empty, since the fill copies the last close.
  const int64_t count = (end - firstMinute_) / 60;
  while (static_cast<int64_t>(bars_.size()) < count) {
    const int32_t c = bars_.back().Close;
    bars_.push_back({c, c, c, c});
  }
}

void TMinuteHistory::DropOldest() {
  while (bars_.size() > kMaxMinutes) {
    bars_.pop_front();
    // Moving firstMinute_ with the front keeps every index mapped to its minute.
    firstMinute_ += 60;
  }
}

void TMinuteHistory::AddTick(int64_t time, double bid) {
  // Non-positive bids change nothing.
  if (bid <= 0) return;
  const int32_t p = ToPoints(bid);
  const int64_t minute = PeriodStart(time, 1);
  const int64_t last = firstMinute_ + (static_cast<int64_t>(bars_.size()) - 1) * 60;
  if (minute < last) return;  // a clock step backwards: keep the bars as they are
  // A tick in a later minute first appends flat bars for any skipped minutes and one for its own
  // minute. Its minute therefore opens at the previous close, not at the tick.
  ExtendUntil(minute + 60);
  TMinute& m = bars_.back();
  m.High = std::max(m.High, p);
  m.Low = std::min(m.Low, p);
  m.Close = p;
  DropOldest();
}

THistoryBar TMinuteHistory::LastMinute() const {
  const TMinute& m = bars_.back();
  THistoryBar b;
  b.Time = static_cast<uint32_t>(firstMinute_ + (static_cast<int64_t>(bars_.size()) - 1) * 60);
  b.Open = ToPrice(m.Open);
  b.High = ToPrice(m.High);
  b.Low = ToPrice(m.Low);
  b.Close = ToPrice(m.Close);
  return b;
}

std::vector<THistoryBar> TMinuteHistory::Bars(int period) const {
  std::vector<THistoryBar> out;
  if (!IsHistoryPeriod(period) || bars_.empty()) return out;
  // Fixed-length periods need only the tail; weeks and months scan it all.
  size_t from = 0;
  // Periods up to 1440 scan only kMaxHistoryBars + 1 periods' worth of minutes, so the oldest kept
  // bar is whole even if the scan starts mid-period. For example, period 60 scans 1501 × 60 =
  // 90,060 minutes.
  if (period <= 1440) {
    size_t need = (kMaxHistoryBars + 1) * static_cast<size_t>(period);
    if (bars_.size() > need) from = bars_.size() - need;
  }
  for (size_t i = from; i < bars_.size(); ++i) {
    const TMinute& m = bars_[i];
    int64_t start = PeriodStart(firstMinute_ + static_cast<int64_t>(i) * 60, period);
    // A minute whose period start differs from the last bar opens a new bar. Otherwise its high,
    // low and close fold into the last bar, whose open stays that of its first minute.
    if (out.empty() || out.back().Time != static_cast<uint32_t>(start)) {
      THistoryBar b;
      b.Time = static_cast<uint32_t>(start);
      b.Open = ToPrice(m.Open);
      b.High = ToPrice(m.High);
      b.Low = ToPrice(m.Low);
      b.Close = ToPrice(m.Close);
      out.push_back(b);
      continue;
    }
    THistoryBar& b = out.back();
    b.High = std::max(b.High, ToPrice(m.High));
    b.Low = std::min(b.Low, ToPrice(m.Low));
    b.Close = ToPrice(m.Close);
  }
  // Keeps the newest kMaxHistoryBars. This drops the possibly partial oldest bar.
  if (out.size() > kMaxHistoryBars)
    out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(kMaxHistoryBars));
  return out;
}
