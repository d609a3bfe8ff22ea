// A price-stream body: the 5-byte header and the tick records.
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/UEnvelope.h"
#include "protocol/UTickWire.h"

// Decoding must leave no trailing bytes: the payload length has to equal the record count times
// kTickRecordSize, and no decoded symbol may be longer than its fixed field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPriceMessage message;
  if (!DecodePriceMessage(std::string_view(reinterpret_cast<const char*>(data), size), message))
    return 0;
  std::vector<TTickRecord> ticks;
  if (!DecodeTickPayload(message.Payload, ticks)) return 0;
  if (ticks.size() * kTickRecordSize != message.Payload.size()) __builtin_trap();
  for (const auto& tick : ticks)
    if (tick.Symbol.size() > kTickSymbolSize) __builtin_trap();
  return 0;
}
