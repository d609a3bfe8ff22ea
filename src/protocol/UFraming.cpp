/*
 * Adds the delimiter to outgoing bodies, optionally compressing them first, and undoes the
 * compression on a received frame body.
 */
#include "protocol/UFraming.h"

#include "Public/UMemoryStream.h"

void TFrameSplitter::Clear() {
  buffer_.clear();
  start_ = scanFrom_ = 0;
  discarding_ = false;
}

std::string EncodeFrame(std::string_view body, bool compressed) {
  std::string frame;
  if (compressed && !body.empty()) {
    TMemoryStream stream(body);
    CompressStream(stream, 2);
    // Room for the compressed bytes plus the six delimiter bytes, so the two appends need no
    // further growth.
    frame.reserve(stream.Size() + kFrameDelimiter.size());
    frame.append(stream.View());
  } else {
    frame.reserve(body.size() + kFrameDelimiter.size());
    frame.append(body);
  }
  frame.append(kFrameDelimiter);
  return frame;
}

bool DecodeFrameBody(std::string_view frame, bool compressed, std::string& body,
                     std::string& error, uint32_t maxInflated) {
  if (!compressed || frame.size() < 4) {
    // Without compression, or for a frame too short to hold the length field, the frame is taken
    // as the body byte for byte.
    body.assign(frame);
    return true;
  }
  TMemoryStream stream(frame);
  if (!DecompressStream(stream, &error, maxInflated)) return false;
  body.assign(stream.View());
  return true;
}
