#pragma once
// The history endpoint's exchange.
//
// Request record, 148 bytes, every byte not listed zero:
//   68 data symbol (12, NUL-terminated)  80 period in minutes (int32)
//   84 price digits (int32)  88 the value 8 (int32)
// Request message: the int32 100 followed by the record (152 bytes).
// Reply: a record of the same layout, then 44-byte bars:
//   0 time (uint32 Unix seconds)  4 open  12 low  20 high  28 close
//   (doubles)  36 eight bytes carried along unread.
// Trailing bytes shorter than a bar are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/UWireCodes.h"

inline constexpr size_t kHistoryRecordSize = 148;
inline constexpr size_t kHistoryRequestSize = 4 + kHistoryRecordSize;
inline constexpr size_t kHistoryBarSize = 44;

struct THistoryRequest {
  std::string DSymbol;  // at most 11 characters on the wire
  int32_t Period = 0;   // minutes
  int32_t Digits = 0;
  int32_t Reserved = 8;  // sent as 8, meaning not used by the terminal
};

struct THistoryBar {
  uint32_t Time = 0;
  double Open = 0, Low = 0, High = 0, Close = 0;
  uint64_t Extra = 0;  // the last eight bytes, kept bit for bit
};

struct THistoryReply {
  THistoryRequest Header;
  std::vector<THistoryBar> Bars;
};

std::string EncodeHistoryRecord(const THistoryRequest& request);
// Reads the record from the first 148 bytes; false when shorter.
bool DecodeHistoryRecord(std::string_view bytes, THistoryRequest& request);

std::string EncodeHistoryRequest(const THistoryRequest& request);
// False unless the message is 152 bytes starting with the value 100.
bool DecodeHistoryRequest(std::string_view message, THistoryRequest& request);

std::string EncodeHistoryReply(const THistoryRequest& header, const std::vector<THistoryBar>& bars);
// False for a message shorter than the header.
bool DecodeHistoryReply(std::string_view message, THistoryReply& reply);
