#pragma once
// The 45-byte tick record, packed, little-endian:
//   0 Symbol (8, NUL-padded)  8 Bid  16 Ask  24 High  32 Low (doubles)
//   40 Time (int32, Unix seconds)  44 Direction (byte)
// A price message (code 401) carries one or more records back to back.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Public/UTickRecord.h"

inline constexpr size_t kTickRecordSize = 45;
inline constexpr size_t kTickSymbolSize = 8;

// A symbol longer than 8 characters is cut to 8.
void EncodeTickRecord(const TTickRecord& tick, uint8_t* out /* 45 bytes */);
// Symbol: the text up to its first NUL, at most 8 characters.
void DecodeTickRecord(const uint8_t* in /* 45 bytes */, TTickRecord& tick);

std::string EncodeTickPayload(const std::vector<TTickRecord>& ticks);
// False, `ticks` untouched, unless the length is a non-zero multiple of 45.
bool DecodeTickPayload(std::string_view payload, std::vector<TTickRecord>& ticks);

// Test feeds only (corvanta-dealer --test-stamp-send-time 1): the day-low
// field of every record holds the time the dealer sent it, as this clock
// reads it: microseconds of the system clock since the Unix epoch (exact in
// a double).
inline double TickSendStampNow() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}
