/*
 * Builds and parses the two headers inside a frame body: the 6-byte tag-and-code envelope and the
 * 5-byte price header, each followed by the payload unchanged.
 */
#include "protocol/UEnvelope.h"

#include "protocol/UWireBytes.h"

std::string EncodeEnvelope(uint32_t tag, uint16_t code, std::string_view payload) {
  std::string body(kEnvelopeHeaderSize + payload.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(body.data());
  wire::Put<uint32_t>(p, tag);
  wire::Put<uint16_t>(p + 4, code);
  body.replace(kEnvelopeHeaderSize, payload.size(), payload);
  return body;
}

bool DecodeEnvelope(std::string_view body, TEnvelope& envelope) {
  if (body.size() < kEnvelopeHeaderSize) return false;
  const uint8_t* p = wire::Bytes(body);
  envelope.Tag = wire::Get<uint32_t>(p);
  envelope.Code = wire::Get<uint16_t>(p + 4);
  // The payload is a view into `body`, so it stays valid only while the caller's buffer lives.
  envelope.Payload = body.substr(kEnvelopeHeaderSize);
  return true;
}

std::string EncodePriceMessage(uint16_t code, std::string_view payload) {
  // The body starts zero-filled and only the code is written, which is what leaves the three
  // header bytes after it at zero.
  std::string body(kPriceHeaderSize + payload.size(), '\0');
  wire::Put<uint16_t>(reinterpret_cast<uint8_t*>(body.data()), code);
  body.replace(kPriceHeaderSize, payload.size(), payload);
  return body;
}

bool DecodePriceMessage(std::string_view body, TPriceMessage& message) {
  if (body.size() < kPriceHeaderSize) return false;
  message.Code = wire::Get<uint16_t>(wire::Bytes(body));
  message.Payload = body.substr(kPriceHeaderSize);
  return true;
}
