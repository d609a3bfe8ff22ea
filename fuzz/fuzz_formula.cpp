// Compiles arbitrary text as a formula and runs it over a few bars.
#include <cstdint>
#include <string>

#include "Public/ToolsUtils.h"
#include "chart/formula/UGS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  static const char* const kNames[] = {"date", "time", "open", "high", "low", "close", "vol"};
  TGS gs;
  gs.OnShowMessage = [](const std::string&) {};
  for (int k = 0; k < 7; ++k) {
    double values[40];
    for (int i = 0; i < 40; ++i)
      values[i] = k == 0 ? 20120101 + i : k == 1 ? 900 + i : 100 + (i * (k + 3)) % 17 - k;
    gs.AddSeriesValues(kNames[k], values, k == 6 ? 30 : 40);  // vol shorter on purpose
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  if (gs.CompileText(text)) {
    gs.Run();
    gs.SetValue("close", 1e308, true);
    gs.Run();
    for (const auto& s : gs.ComputedSeries()) (void)s->Count();
  }
  return 0;
}
