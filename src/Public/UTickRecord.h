#pragma once
// One price tick, as every list's UpdateTick hook and every observer sees it.
#include <cmath>
#include <cstdint>
#include <string>

struct TTickRecord {
  std::string Symbol;  // product code, at most 8 ASCII characters on the wire
  double Bid = 0;      // the price at which the customer sells
  double Ask = 0;      // the price at which the customer buys
  double High = 0;     // the day's high as sent by the server
  double Low = 0;      // the day's low as sent by the server
  int32_t Time = 0;    // Unix seconds of the local wall clock at reception
  uint8_t Direction = 0;  // 1 or more: the price rose
};

// No product's price comes near this; beyond it the account's sums could
// overflow to infinity.
inline constexpr double kMaxTickPrice = 1e9;

// What a tick may hold: a bid and an ask that are numbers above zero and at
// most kMaxTickPrice, the ask not below the bid, and a finite high and low.
// Null for a sane tick, else what is wrong with it.
inline const char* TickFault(const TTickRecord& tick) {
  auto price = [](double p) { return p > 0 && p <= kMaxTickPrice; };  // false for NaN too
  if (!price(tick.Bid)) return "bid out of range";
  if (!price(tick.Ask)) return "ask out of range";
  if (tick.Ask < tick.Bid) return "ask below bid";
  if (!std::isfinite(tick.High) || !std::isfinite(tick.Low)) return "high or low not a number";
  return nullptr;
}
