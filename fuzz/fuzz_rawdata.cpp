// Reads arbitrary bytes as a raw-data file and loads what is accepted into
// an engine, which compiles and runs the stored formula.
#include <cstdint>
#include <string>

#include "Public/ULog.h"
#include "formula/UGS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TRawDataFile file;
  if (!ParseRawDataFile(std::string_view(reinterpret_cast<const char*>(data), size), file))
    return 0;
  TGS gs;
  gs.OnShowMessage = [](const std::string&) {};
  for (const auto& [name, values] : file.Series)
    gs.AddSeriesValues(name, values.data(), static_cast<int>(values.size()));
  gs.PrevClose = file.PrevClose;
  gs.CompileText(file.Text);
  return 0;
}
