// Feeds arbitrary bytes to the distribution-profile reader and to everything
// the windows ask of a profile.
#include <cstdint>
#include <string_view>

#include "Public/ULog.h"
#include "Public/USoftDistribution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TSoftDistribution profile;
  profile.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  profile.Statement();
  for (int n = 1; n <= 5; ++n) profile.Site(n).HostFor(n % 3);
  profile.FirstPayAction("ab12");
  profile.SecondPayAction("ab12");
  // What was read must write back: it came from at most 8192 record bytes.
  std::string bytes;
  if (!profile.SaveToBytes(bytes)) __builtin_trap();
  return 0;
}
