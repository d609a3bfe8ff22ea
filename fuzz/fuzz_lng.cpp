// Feeds arbitrary bytes to the language-file reader, then looks texts up and
// writes the table back.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Public/ULog.h"
#include "Public/USYSResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TSYSResources table;
  table.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  // Loading always completes the table with the built-in texts.
  for (const auto& builtIn : BuiltInTexts())
    if (!table.Find("", builtIn.ResID)) __builtin_trap();
  table.GetText("TfrmLogin", "Caption", "登录");
  table.GetCodeText("", 10002, "");
  std::vector<uint8_t> out(2 * size + 16384);
  size_t written = 0;
  table.WriteToBuf(out.data(), out.size(), written);
  return 0;
}
