// The receive path of every connection: arbitrary bytes, cut into reads of
// varying size, through the frame splitter and the compressed-body decoder.
#include <cstdint>
#include <string>
#include <string_view>

#include "Public/ULog.h"
#include "protocol/UFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  if (size == 0) return 0;
  // The first byte chooses the read size, so delimiters fall across reads.
  size_t chunk = static_cast<size_t>(data[0] % 16) + 1;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  TFrameSplitter splitter(4096);
  std::string body, error;
  for (size_t at = 0; at < stream.size(); at += chunk)
    splitter.Feed(stream.substr(at, chunk), [&](std::string_view frame) {
      if (frame.size() > 4096) __builtin_trap();
      DecodeFrameBody(frame, true, body, error);
    });
  return 0;
}
