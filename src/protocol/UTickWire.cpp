/*
 * Converts ticks to and from the 45-byte packed record. It also packs a list of ticks back to back
 * into one payload and decodes them in the same order.
 */
#include "protocol/UTickWire.h"

#include "protocol/UWireBytes.h"

void EncodeTickRecord(const TTickRecord& tick, uint8_t* out) {
  // Unterminated: an 8-character symbol fills all 8 bytes with no NUL after it, and decoding then
  // reads all 8.
  wire::PutText(out, kTickSymbolSize, tick.Symbol, false);
  wire::Put<double>(out + 8, tick.Bid);
  wire::Put<double>(out + 16, tick.Ask);
  wire::Put<double>(out + 24, tick.High);
  wire::Put<double>(out + 32, tick.Low);
  wire::Put<int32_t>(out + 40, tick.Time);
  out[44] = tick.Direction;
}

void DecodeTickRecord(const uint8_t* in, TTickRecord& tick) {
  tick.Symbol = wire::GetText(in, kTickSymbolSize);
  tick.Bid = wire::Get<double>(in + 8);
  tick.Ask = wire::Get<double>(in + 16);
  tick.High = wire::Get<double>(in + 24);
  tick.Low = wire::Get<double>(in + 32);
  tick.Time = wire::Get<int32_t>(in + 40);
  tick.Direction = in[44];
}

std::string EncodeTickPayload(const std::vector<TTickRecord>& ticks) {
  // An empty list yields an empty payload, which DecodeTickPayload refuses.
  std::string payload(ticks.size() * kTickRecordSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(payload.data());
  for (const auto& tick : ticks) {
    EncodeTickRecord(tick, p);
    p += kTickRecordSize;
  }
  return payload;
}

bool DecodeTickPayload(std::string_view payload, std::vector<TTickRecord>& ticks) {
  if (payload.empty() || payload.size() % kTickRecordSize != 0) return false;
  // On success the previous contents of `ticks` are replaced: the vector takes the record count
  // and every element is rewritten; e.g. 90 bytes give two ticks.
  ticks.resize(payload.size() / kTickRecordSize);
  const uint8_t* p = wire::Bytes(payload);
  for (auto& tick : ticks) {
    DecodeTickRecord(p, tick);
    p += kTickRecordSize;
  }
  return true;
}
