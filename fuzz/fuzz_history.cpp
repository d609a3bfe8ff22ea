// A history reply and a history request, as the two ends receive them.
#include <cstdint>
#include <string_view>

#include "protocol/UHistoryWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  THistoryReply reply;
  if (DecodeHistoryReply(message, reply)) {
    if (kHistoryRecordSize + reply.Bars.size() * kHistoryBarSize > size) __builtin_trap();
    if (reply.Header.DSymbol.size() > 12) __builtin_trap();
  }
  THistoryRequest request;
  DecodeHistoryRequest(message, request);
  return 0;
}
