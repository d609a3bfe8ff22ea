// Reads arbitrary bytes as Chart.ind; whatever is accepted must write back
// and read again to the same document, and its formulas must compile.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Public/ULog.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TIndicators list;
  if (!list.FromXml(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  std::string xml = list.ToXml();
  TIndicators again;
  if (!again.FromXml(xml) || again.ToXml() != xml) std::abort();
  TGS gs;
  gs.OnShowMessage = [](const std::string&) {};
  const double close[3] = {1, 2, 3};
  gs.AddSeriesValues("close", close, 3);
  for (int i = 0; i < list.Count() && i < 8; ++i) {
    TIndicator parsed;
    parsed.Parse(list.Items(i)->FullText());
    gs.CompileText(parsed.ProgramText());
  }
  return 0;
}
