#pragma once
// One price tick, as every list's UpdateTick hook and every observer sees it.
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
