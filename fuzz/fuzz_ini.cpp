// Feeds arbitrary bytes, as a GBK INI file, to the INI reader and to the
// user.cfg half of the configuration; what is written back must read back.
#include <cstdint>
#include <string_view>

#include "Public/UClientConfig.h"
#include "Public/UIniFile.h"
#include "Public/ULog.h"
#include "Public/UTextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TIniFile ini("");
  ini.LoadFromText(GbkToUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (const auto& section : ini.ReadSections())
    for (const auto& key : ini.ReadSection(section)) {
      ini.ReadInteger(section, key, 0);
      ini.ReadFloat(section, key, 0);
    }
  TClientConfig config;
  config.ReadUserConfig(ini);
  config.WriteUserConfig(ini);

  TIniFile again("");
  again.LoadFromText(ini.ToText());
  TClientConfig back;
  back.ReadUserConfig(again);
  // The remembered choices survive the round trip.
  if (back.LastNet != config.LastNet || back.ProxyPort != config.ProxyPort ||
      back.SavePassword != config.SavePassword)
    __builtin_trap();
  return 0;
}
