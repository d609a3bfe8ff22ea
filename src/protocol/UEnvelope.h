#pragma once
// The two message headers inside a frame body.
//
// Trading envelope (both directions): [uint32 Tag][uint16 Code][payload].
// Tag 0 marks one-way messages and server pushes; a request carries a
// non-zero tag that its reply echoes.
//
// Price and history header: [uint16 Code][3 bytes not interpreted][payload].
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/UWireCodes.h"

inline constexpr size_t kEnvelopeHeaderSize = 6;
inline constexpr size_t kPriceHeaderSize = 5;

struct TEnvelope {
  uint32_t Tag = 0;
  uint16_t Code = 0;
  std::string_view Payload;  // points into the decoded body
};

std::string EncodeEnvelope(uint32_t tag, uint16_t code, std::string_view payload);
// False for a body shorter than the header.
bool DecodeEnvelope(std::string_view body, TEnvelope& envelope);

struct TPriceMessage {
  uint16_t Code = 0;
  std::string_view Payload;  // points into the decoded body
};

// The three header bytes after the code are sent as zero.
std::string EncodePriceMessage(uint16_t code, std::string_view payload);
// False for a body shorter than the header.
bool DecodePriceMessage(std::string_view body, TPriceMessage& message);
