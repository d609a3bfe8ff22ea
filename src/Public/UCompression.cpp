/*
 * Wraps zlib's one-shot compress2 and its incremental inflate to replace the whole content of a
 * TMemoryStream. The compressed body is prefixed with the uncompressed length as four
 * little-endian bytes. DecompressStream treats that length only as a limit. It grows its output as
 * inflate fills it, stops one byte past the stated length, and accepts only an exact match.
 */
#include "Public/UCompression.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "Public/UMemoryStream.h"

double CompressStream(TMemoryStream& stream, int level) {
  if (stream.Size() == 0) return -1;
  // Level 2 maps to zlib's default, and an out-of-range level gets the default too.
  static constexpr int kLevels[] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
  int zlevel = level >= 0 && level <= 3 ? kLevels[level] : Z_DEFAULT_COMPRESSION;
  uLongf bound = compressBound(static_cast<uLong>(stream.Size()));
  std::vector<uint8_t> out(4 + bound);
  uint32_t n = static_cast<uint32_t>(stream.Size());
  // The length is little-endian: a size of 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
  if (compress2(out.data() + 4, &bound, stream.Memory(), n, zlevel) != Z_OK) return -1;
  out.resize(4 + bound);
  // The ratio includes the 4-byte prefix: 1000 bytes compressed to 96 give 100/1000 = 0.1.
  double ratio = static_cast<double>(out.size()) / n;
  stream.Bytes() = std::move(out);
  stream.Seek(0);
  return ratio;
}

bool DecompressStream(TMemoryStream& stream, std::string* error, uint32_t maxSize) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (stream.Size() < 4) return fail("Compressed stream too short");
  const uint8_t* p = stream.Memory();
  uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  if (n > maxSize)
    return fail("Compressed stream length " + std::to_string(n) + " exceeds the limit");
  // The output grows with what really inflates, so a stated length alone
  // never makes us allocate; one byte beyond n tells "more than stated".
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("zlib cannot start");
  size_t limit = size_t{n} + 1;
  // The first buffer is at least 64 KiB or four times the input, but never more than n+1. A
  // 10-byte input that states 1 MB therefore starts with 64 KiB.
  std::vector<uint8_t> out(std::min(limit, std::max<size_t>(64 * 1024, 4 * stream.Size())));
  z.next_in = const_cast<Bytef*>(p + 4);
  z.avail_in = static_cast<uInt>(stream.Size() - 4);
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    // A full buffer below the limit doubles. Once the buffer reaches n+1 inflating stops, and the
    // length check below rejects the result.
    if (z.avail_out != 0 || out.size() == limit) break;  // input used up, or too much output
    out.resize(std::min(limit, out.size() * 2));
  }
  inflateEnd(&z);
  // Producing n+1 bytes means the body holds more than stated; fewer bytes, or no stream end,
  // means it ended early.
  if (rc != Z_STREAM_END || produced != n)
    return fail("Compressed stream does not inflate to its stated length " + std::to_string(n));
  out.resize(n);
  stream.Bytes() = std::move(out);
  stream.Seek(0);
  return true;
}
