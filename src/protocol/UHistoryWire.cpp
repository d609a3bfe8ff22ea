/*
 * Packs and unpacks the history exchange: a 148-byte record holding symbol, period, digits and a
 * reserved word at fixed offsets, a request that puts a 4-byte code before it, and a reply that
 * appends 44-byte bars after it. Every encoder starts from a zero-filled string, so bytes it does
 * not write stay zero.
 */
#include "protocol/UHistoryWire.h"

#include "protocol/UWireBytes.h"

namespace {
// Bytes 0 to 67 and 92 to 147 are neither written nor read here.
constexpr size_t kSymbolAt = 68, kSymbolSize = 12, kPeriodAt = 80, kDigitsAt = 84, kReservedAt = 88;
}

std::string EncodeHistoryRecord(const THistoryRequest& request) {
  std::string record(kHistoryRecordSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(record.data());
  // Terminated form: a 14-character symbol goes out as its first 11 characters followed by a NUL.
  wire::PutText(p + kSymbolAt, kSymbolSize, request.DSymbol, true);
  wire::Put<int32_t>(p + kPeriodAt, request.Period);
  wire::Put<int32_t>(p + kDigitsAt, request.Digits);
  wire::Put<int32_t>(p + kReservedAt, request.Reserved);
  return record;
}

bool DecodeHistoryRecord(std::string_view bytes, THistoryRequest& request) {
  if (bytes.size() < kHistoryRecordSize) return false;
  const uint8_t* p = wire::Bytes(bytes);
  request.DSymbol = wire::GetText(p + kSymbolAt, kSymbolSize);
  request.Period = wire::Get<int32_t>(p + kPeriodAt);
  request.Digits = wire::Get<int32_t>(p + kDigitsAt);
  request.Reserved = wire::Get<int32_t>(p + kReservedAt);
  return true;
}

std::string EncodeHistoryRequest(const THistoryRequest& request) {
  std::string message(4, '\0');
  wire::Put<int32_t>(reinterpret_cast<uint8_t*>(message.data()), kHistoryRequestCode);
  // The 4-byte code and the 148-byte record make exactly the 152 bytes that DecodeHistoryRequest
  // insists on.
  return message + EncodeHistoryRecord(request);
}

bool DecodeHistoryRequest(std::string_view message, THistoryRequest& request) {
  // The size must match exactly, so a request with trailing bytes is refused rather than trimmed.
  if (message.size() != kHistoryRequestSize) return false;
  if (wire::Get<int32_t>(wire::Bytes(message)) != kHistoryRequestCode) return false;
  return DecodeHistoryRecord(message.substr(4), request);
}

std::string EncodeHistoryReply(const THistoryRequest& header,
                               const std::vector<THistoryBar>& bars) {
  std::string message = EncodeHistoryRecord(header);
  // The string grows by one zero-filled 44-byte slot per bar, and the loop fills the slots in
  // order.
  message.resize(kHistoryRecordSize + bars.size() * kHistoryBarSize);
  auto* p = reinterpret_cast<uint8_t*>(message.data()) + kHistoryRecordSize;
  for (const auto& bar : bars) {
    wire::Put<uint32_t>(p, bar.Time);
    wire::Put<double>(p + 4, bar.Open);
    wire::Put<double>(p + 12, bar.Low);
    wire::Put<double>(p + 20, bar.High);
    wire::Put<double>(p + 28, bar.Close);
    wire::Put<uint64_t>(p + 36, bar.Extra);
    p += kHistoryBarSize;
  }
  return message;
}

bool DecodeHistoryReply(std::string_view message, THistoryReply& reply) {
  if (!DecodeHistoryRecord(message, reply.Header)) return false;
  // DecodeHistoryRecord has already refused anything under 148 bytes, so this subtraction cannot
  // wrap; e.g. 148 + 100 bytes give 2 bars and the last 12 bytes are ignored.
  size_t count = (message.size() - kHistoryRecordSize) / kHistoryBarSize;
  // Every slot is rewritten below, so bars left over from an earlier decode into the same reply do
  // not survive.
  reply.Bars.resize(count);
  const uint8_t* p = wire::Bytes(message) + kHistoryRecordSize;
  for (auto& bar : reply.Bars) {
    bar.Time = wire::Get<uint32_t>(p);
    bar.Open = wire::Get<double>(p + 4);
    bar.Low = wire::Get<double>(p + 12);
    bar.High = wire::Get<double>(p + 20);
    bar.Close = wire::Get<double>(p + 28);
    bar.Extra = wire::Get<uint64_t>(p + 36);
    p += kHistoryBarSize;
  }
  return true;
}
