/*
 * Packs and unpacks two fixed-size trading payloads, the 24-byte order result and the 41-byte
 * password change. Fields sit at fixed offsets, and texts are zero-padded to their width.
 */
#include "protocol/UTradeWire.h"

#include "protocol/UWireBytes.h"

std::string EncodeTradeResult(const TTradeResult& result) {
  std::string payload(kTradeResultSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(payload.data());
  // Encoding always leaves a NUL, so a 12-character bill id goes out as its first 11 characters.
  wire::PutText(p, 12, result.BillId, true);
  wire::Put<double>(p + 12, result.Price);
  wire::Put<uint16_t>(p + 20, result.Status);
  wire::Put<uint16_t>(p + 22, result.Code);
  return payload;
}

bool DecodeTradeResult(std::string_view payload, TTradeResult& result) {
  // The size must match exactly, so a 25-byte payload is refused rather than trimmed.
  if (payload.size() != kTradeResultSize) return false;
  const uint8_t* p = wire::Bytes(payload);
  result.BillId = wire::GetText(p, 12);
  result.Price = wire::Get<double>(p + 12);
  result.Status = wire::Get<uint16_t>(p + 20);
  result.Code = wire::Get<uint16_t>(p + 22);
  return true;
}

std::string EncodePasswordChange(const TPasswordChange& change) {
  std::string payload(kPasswordChangeSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(payload.data());
  wire::PutText(p, 20, change.CustId, true);
  // Kind is a single raw byte between the two 20-byte texts, which puts the new password at offset
  // 21 with no padding.
  p[20] = change.Kind;
  wire::PutText(p + 21, 20, change.NewPassword, true);
  return payload;
}

bool DecodePasswordChange(std::string_view payload, TPasswordChange& change) {
  if (payload.size() != kPasswordChangeSize) return false;
  const uint8_t* p = wire::Bytes(payload);
  change.CustId = wire::GetText(p, 20);
  change.Kind = p[20];
  // The same rule as the customer id: a field with no NUL reads as all 20 bytes.
  change.NewPassword = wire::GetText(p + 21, 20);
  return true;
}
