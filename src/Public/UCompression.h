#pragma once
// Compressed streams: a length-prefixed zlib body, inflated with a cap.
#include <cstdint>
#include <string>

class TMemoryStream;

constexpr uint32_t kMaxDecompressedSize = 64u << 20;  // 64 MiB
// Replaces the stream's content by [uint32 LE length][zlib stream]; returns
// compressed/uncompressed size, or -1 (stream unchanged) when it is empty.
// Level 0..3 maps to zlib 0, 1, default, 9.
double CompressStream(TMemoryStream& stream, int level);
// Inverse of CompressStream; rewinds. Refuses a stated length above
// `maxSize` and a body that does not inflate to exactly that length: returns
// false with `error` set and leaves the stream unchanged.
bool DecompressStream(TMemoryStream& stream, std::string* error = nullptr,
                      uint32_t maxSize = kMaxDecompressedSize);
