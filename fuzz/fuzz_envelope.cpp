// A decoded trading body: the envelope and the fixed-size payloads that
// travel in it.
#include <cstdint>
#include <string_view>

#include "protocol/UEnvelope.h"
#include "protocol/UTradeWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  TEnvelope envelope;
  if (!DecodeEnvelope(body, envelope)) return 0;
  TTradeResult result;
  if (DecodeTradeResult(envelope.Payload, result) && result.BillId.size() > 12) __builtin_trap();
  TPasswordChange change;
  if (DecodePasswordChange(envelope.Payload, change) && change.CustId.size() > 20) __builtin_trap();
  if (EncodeEnvelope(envelope.Tag, envelope.Code, envelope.Payload) != body) __builtin_trap();
  return 0;
}
