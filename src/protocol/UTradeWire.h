#pragma once
// Fixed-size trading payloads that are not records of the object format.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/UWireCodes.h"

// The order result, 24 bytes: 0 BillId (12, NUL-terminated), 12 Price
// (double), 20 Status (uint16, 5001 executed), 22 Code (uint16 result code).
inline constexpr size_t kTradeResultSize = 24;

struct TTradeResult {
  std::string BillId;  // at most 11 characters on the wire
  double Price = 0;    // the executed price
  uint16_t Status = 0;
  uint16_t Code = 0;  // looked up in the resource strings unless executed
};

std::string EncodeTradeResult(const TTradeResult& result);
// False unless the payload is exactly 24 bytes. A bill id without its NUL
// reads as all 12 bytes.
bool DecodeTradeResult(std::string_view payload, TTradeResult& result);

// The password change, 41 bytes: 0 CustId (20, NUL-terminated), 20 Kind,
// 21 the new password digest (20, NUL-terminated).
inline constexpr size_t kPasswordChangeSize = 41;

struct TPasswordChange {
  std::string CustId;       // at most 19 characters on the wire
  uint8_t Kind = 0;         // the terminal sends 0
  std::string NewPassword;  // HashPassword digest, at most 19 characters
};

std::string EncodePasswordChange(const TPasswordChange& change);
// False unless the payload is exactly 41 bytes. Texts without their NUL read
// as all 20 bytes.
bool DecodePasswordChange(std::string_view payload, TPasswordChange& change);
