/*
 * Simulates live quotes with one mid-price random walk per catalogue product, all drawing from one
 * generator. quotes_ runs parallel to walks_ by index. Step moves every mid by a normal step
 * scaled by daily volatility and step length, and Publish turns a mid into rounded bid and ask,
 * the day's high and low, and a direction. Restore and Shock set a mid directly, while Quote and
 * Quotes read the published ticks. With the same seed and the same calls in the same order, the
 * prices come out the same.
 */
#include "server/UPriceEngine.h"

#include <algorithm>
#include <cmath>

#include "Public/UNumbers.h"
#include "Public/UStrings.h"

double RoundPrice(const TSimProduct& sim, double price) {
  return RoundTo(price, -sim.Digit);
}

TPriceEngine::TPriceEngine(uint64_t seed, double stepSeconds)
    : random_(seed), stepFraction_(std::sqrt(stepSeconds / 86400.0)) {
  for (const TSimProduct& sim : SimProducts()) {
    // Day −1 means no day yet, so the first Publish resets the high and low.
    walks_.push_back({&sim, sim.StartPrice, -1});
    TTickRecord q;
    q.Symbol = sim.Symbol;
    quotes_.push_back(q);
  }
  // Publishing at time 0 gives every product a quote before the first Step.
  for (size_t i = 0; i < walks_.size(); ++i) Publish(i, 0);
}

int TPriceEngine::IndexOf(const std::string& symbol) const {
  for (size_t i = 0; i < walks_.size(); ++i)
    if (SameText(walks_[i].Sim->Symbol, symbol)) return static_cast<int>(i);
  return -1;
}

void TPriceEngine::Restore(const TTickRecord& quote) {
  int i = IndexOf(quote.Symbol);
  // Unknown symbols, non-positive bids and crossed quotes are ignored.
  if (i < 0 || quote.Bid <= 0 || quote.Ask < quote.Bid) return;
  TWalk& w = walks_[static_cast<size_t>(i)];
  w.Mid = (quote.Bid + quote.Ask) / 2;
  TTickRecord& q = quotes_[static_cast<size_t>(i)];
  q = quote;
  // Keeps the catalogue's spelling, since IndexOf matches any case.
  q.Symbol = w.Sim->Symbol;
  // A stored time keeps the restored high and low until the day changes. Without a time, the next
  // Publish resets them.
  w.Day = quote.Time > 0 ? quote.Time / 86400 : -1;
}

void TPriceEngine::Publish(size_t index, int64_t now) {
  TWalk& w = walks_[index];
  const TSimProduct& s = *w.Sim;
  TTickRecord& q = quotes_[index];
  double spread = s.SpreadPips * s.DUnit;
  // For example, a spread of 2 pips × 0.0001 around mid 1.0850 gives bid 1.0849 and ask 1.0851.
  double bid = RoundPrice(s, w.Mid - spread / 2);
  double ask = RoundPrice(s, bid + spread);
  int64_t day = now / 86400;
  if (day != w.Day || q.High == 0) {
    w.Day = day;
    q.High = q.Low = bid;
  }
  // Direction is 1 when the bid did not fall since the last publish.
  q.Direction = bid >= q.Bid ? 1 : 0;
  q.Bid = bid;
  q.Ask = ask;
  q.High = std::max(q.High, bid);
  q.Low = std::min(q.Low, bid);
  q.Time = static_cast<int32_t>(now);
}

const std::vector<TTickRecord>& TPriceEngine::Step(int64_t now) {
  for (size_t i = 0; i < walks_.size(); ++i) {
    TWalk& w = walks_[i];
    const TSimProduct& s = *w.Sim;
    double sigma = s.DailyVolatility * stepFraction_ * w.Mid;
    // A light pull towards the catalogue price keeps a long run plausible.
    double pull = (s.StartPrice - w.Mid) * 1e-6;
    // The mid never drops below a tenth of the catalogue price.
    w.Mid = std::max(w.Mid + sigma * normal_(random_) + pull, s.StartPrice * 0.1);
    Publish(i, now);
  }
  return quotes_;
}

bool TPriceEngine::Shock(const std::string& symbol, double pips, int64_t now, TTickRecord& tick) {
  int i = IndexOf(symbol);
  if (i < 0) return false;
  TWalk& w = walks_[static_cast<size_t>(i)];
  // A shock never takes the mid below ten pips.
  w.Mid = std::max(w.Mid + pips * w.Sim->DUnit, w.Sim->DUnit * 10);
  Publish(static_cast<size_t>(i), now);
  tick = quotes_[static_cast<size_t>(i)];
  return true;
}

bool TPriceEngine::Quote(const std::string& symbol, TTickRecord& tick) const {
  int i = IndexOf(symbol);
  if (i < 0) return false;
  tick = quotes_[static_cast<size_t>(i)];
  return true;
}
