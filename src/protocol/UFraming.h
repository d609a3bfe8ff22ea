#pragma once
// Message framing on every TCP connection: a body followed by the six bytes
// "SendOK", nothing escaped, no length prefix. With compression on, a
// non-empty body travels as [uint32 LE uncompressed length][zlib stream].
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Public/UCompression.h"

inline constexpr std::string_view kFrameDelimiter = "SendOK";
// The longest body a receiver buffers while waiting for its delimiter: the
// largest compressed form of the largest body the decompressor accepts.
inline constexpr size_t kMaxFrameBodySize = kMaxDecompressedSize + (1u << 20);

// Turns a byte stream into whole bodies; handles a body split over several
// reads, several bodies in one read and a delimiter split between reads.
class TFrameSplitter {
 public:
  explicit TFrameSplitter(size_t maxBodySize = kMaxFrameBodySize) : maxBodySize_(maxBodySize) {}

  // Appends the bytes and calls sink(std::string_view body) once per
  // completed body, in order. A body growing beyond the cap is discarded up
  // to its delimiter; the return value counts bodies discarded so in this call.
  template <class Sink>
  size_t Feed(std::string_view bytes, Sink&& sink);

  void Clear();
  size_t Buffered() const { return buffer_.size() - start_; }

 private:
  size_t maxBodySize_;
  std::string buffer_;
  size_t start_ = 0;     // first byte of the body being assembled
  size_t scanFrom_ = 0;  // no delimiter starts before this offset
  bool discarding_ = false;
};

// The framed bytes of one body: compressed when asked (an empty body stays
// empty), followed by the delimiter.
std::string EncodeFrame(std::string_view body, bool compressed);

// The body of one received frame. With compression on, a frame shorter than
// the length field (the one-byte keep-alive, an empty body) cannot be a
// compressed body and passes as it is; any other frame must inflate to its
// stated length within `maxInflated`. False with `error` set otherwise.
bool DecodeFrameBody(std::string_view frame, bool compressed, std::string& body,
                     std::string& error, uint32_t maxInflated = kMaxDecompressedSize);

// ---- implementation --------------------------------------------------------

template <class Sink>
size_t TFrameSplitter::Feed(std::string_view bytes, Sink&& sink) {
  size_t dropped = 0;
  buffer_.append(bytes);
  std::string_view all(buffer_);
  for (;;) {
    size_t at = all.find(kFrameDelimiter, scanFrom_);
    if (at == std::string_view::npos) break;
    if (discarding_)
      discarding_ = false;
    else if (at - start_ > maxBodySize_)
      ++dropped;
    else
      sink(all.substr(start_, at - start_));
    start_ = scanFrom_ = at + kFrameDelimiter.size();
  }
  // The tail may hold the first bytes of a delimiter: rescan those next time.
  size_t tail = kFrameDelimiter.size() - 1;
  if (buffer_.size() - start_ > tail) scanFrom_ = std::max(scanFrom_, buffer_.size() - tail);
  if (buffer_.size() - start_ > maxBodySize_ + tail) {
    if (!discarding_) ++dropped;
    discarding_ = true;
    start_ = scanFrom_ = buffer_.size() - tail;
  }
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanFrom_ -= start_;
    start_ = 0;
  }
  return dropped;
}
