// Feeds arbitrary bytes to the record and list readers and to the
// compressed-stream reader.
#include <cstdint>

#include "Public/UCompression.h"
#include "Public/ULog.h"
#include "Public/UMemoryStream.h"
#include "../tests/support/AllKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TAllKindsList list("TAllKindsList");
  list.ReadFromBuf(data, size, true, false);
  // Whatever was read must write back without trouble.
  std::vector<uint8_t> out(size + 1024);
  size_t written = 0;
  list.WriteToBuf(out.data(), out.size(), written);

  TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  list.LoadFromStream(stream);

  TMemoryStream compressed(std::string_view(reinterpret_cast<const char*>(data), size));
  DecompressStream(compressed);
  return 0;
}
