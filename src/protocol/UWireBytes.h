#pragma once
// Little-endian numbers and fixed-width texts inside wire records. Callers
// check the record's length once; these helpers then never read or write
// outside the width they are given.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the wire is little-endian and so is every supported host");

namespace wire {

template <class T>
inline void Put(uint8_t* at, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(at, &value, sizeof(T));
}

template <class T>
inline T Get(const uint8_t* at) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

inline const uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Writes `text` into `width` bytes, zero-filled. With `terminated` at most
// width - 1 characters are kept so that a NUL always follows.
inline void PutText(uint8_t* at, size_t width, std::string_view text, bool terminated) {
  size_t keep = std::min(text.size(), terminated ? width - 1 : width);
  std::memset(at, 0, width);
  std::memcpy(at, text.data(), keep);
}

// The text up to the first NUL, at most `width` characters.
inline std::string GetText(const uint8_t* at, size_t width) {
  const void* nul = std::memchr(at, 0, width);
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - at) : width;
  return std::string(reinterpret_cast<const char*>(at), n);
}

}  // namespace wire
