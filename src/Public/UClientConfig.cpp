/*
 * Loads and saves the terminal's connection settings and remembered log-in choices in
 * TClientConfig, and picks the language for a first start from the environment. Load reads the
 * Client and Link sections of CntConfig.ini whenever that file exists, and its SvrConfig section
 * through the property table only under the DEBUG switch. It then reads user.cfg through
 * ReadUserConfig, and ApplyFallbacks finally fills empty hosts, bad ports and the language.
 * SaveUserConfig goes the other way through WriteUserConfig, then restricts the written file. The
 * proxy password moves between user.cfg and an optional TSecretStore, under a key built from the
 * user.cfg path.
 */
#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include "Public/UIniFile.h"
#include "Public/UPrivateFiles.h"
#include "Public/USYSResources.h"

const char* const kCntConfigFileName = "CntConfig.ini";
const char* const kUserConfigFileName = "user.cfg";

namespace {

// The switch is atomic so any thread can read it after start-up sets it.
std::atomic<bool> debugSwitch{false};

constexpr const char* kUserSection = "userConfig";
constexpr const char* kUserListSection = "userlisg";
constexpr const char* kNetSection = "NetSetting";

constexpr int32_t kDefaultTradePort = 4791;
constexpr int32_t kDefaultTickPort = 4792;
constexpr int32_t kDefaultTickInterval = 500;
constexpr int32_t kDefaultProxyPort = 1080;
constexpr const char* kDefaultHost = "127.0.0.1";

// An integer key that does not fit 32 bits reads as absent.
int32_t ReadInt32(const TIniFile& ini, const char* section, const char* key, int32_t dflt) {
  // The 64-bit result is range-checked: 5000000000 does not fit int32, so the default is returned.
  long long v = ini.ReadInteger(section, key, dflt);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return dflt;
  return static_cast<int32_t>(v);
}

// The proxy password's entry in the secret store: one per user.cfg, so two
// application folders keep their own.
std::string ProxySecretKey(const TIniFile& ini) {
  // The key carries the full user.cfg path, as in <folder>/user.cfg#NetSetting/FirewallPassword.
  return ini.FileName() + "#" + kNetSection + "/FirewallPassword";
}

void FallBackHost(std::string& host) {
  if (host.empty()) host = kDefaultHost;
}

// Zero, and anything that cannot be a TCP port, takes the fallback.
void FallBackPort(int32_t& port, int32_t fallback) {
  // 70000 and -1 both become the fallback; values from 1 to 65535 are kept.
  if (port <= 0 || port > 65535) port = fallback;
}

}  // namespace

void SetDebugSwitch(bool on) { debugSwitch = on; }
bool DebugSwitch() { return debugSwitch; }

const TPropertyTable& TClientConfig::PropertyTable() {
  // The table is built once and chained to TCollectionItemEx's table. The names given here are the
  // keys LoadObjectFromIni matches in section SvrConfig.
  static const TPropertyTable table =
      TPropertyTableBuilder<TClientConfig>("TClientConfig", &TCollectionItemEx::PropertyTable())
          .Add<&TClientConfig::CVT_Host>("CVT_Host")
          .Add<&TClientConfig::Trade_Port>("Trade_Port")
          .Add<&TClientConfig::Tick_Port>("Tick_Port")
          .Add<&TClientConfig::Tick_Interval>("Tick_Interval")
          .Add<&TClientConfig::TickCenter_Host>("TickCenter_Host")
          .Add<&TClientConfig::TickCenter_Port>("TickCenter_Port")
          .Add<&TClientConfig::ProxyIs>("ProxyIs")
          .Add<&TClientConfig::ProxyHost>("ProxyHost")
          .Add<&TClientConfig::ProxyPort>("ProxyPort")
          .Add<&TClientConfig::ProxyUser>("ProxyUser")
          .Add<&TClientConfig::ProxyPassword>("ProxyPassword")
          .Build();
  return table;
}

void TClientConfig::Load(const std::string& folder) {
  // Cleared first, so a repeated Load reports only its own refusals.
  RefusedFiles.clear();
  const std::string cntConfig = JoinPath({folder, kCntConfigFileName});
  if (FileExists(cntConfig)) {
    TIniFile ini(cntConfig);
    // A non-empty LoadError marks the file as refused. It is recorded here, and the reads below go
    // on.
    if (!ini.LoadError().empty()) RefusedFiles.push_back(cntConfig);
    Debug = ini.ReadBool("Client", "Debug", false);
    for (auto [key, value] : {std::pair{"KeepAliveMs", &Link.KeepAliveMs},
                              std::pair{"ReplyDeadlineMs", &Link.ReplyDeadlineMs},
                              std::pair{"PriceDeadlineMs", &Link.PriceDeadlineMs},
                              std::pair{"PriceStaleMs", &Link.PriceStaleMs},
                              std::pair{"OrderDeadlineMs", &Link.OrderDeadlineMs}}) {
      const int64_t ms = ini.ReadInteger("Link", key, 0);
      // Absent keys read as 0. Any value outside 1 to 3600000 ms (one hour) keeps the default
      // already held in Link.
      if (ms >= 1 && ms <= 3600000) *value = static_cast<int>(ms);
    }
  }
  // Only under the DEBUG switch do the server addresses come from CntConfig.ini.
  if (DebugSwitch()) TIniSerializer::LoadObjectFromIni(cntConfig, this, "SvrConfig");

  // Keys missing from user.cfg take the defaults passed in ReadUserConfig.
  const TIniFile userConfig(JoinPath({folder, kUserConfigFileName}));
  if (!userConfig.LoadError().empty()) RefusedFiles.push_back(userConfig.FileName());
  ReadUserConfig(userConfig);
  // Fallbacks run last, so they apply whether a value came from either file or from neither.
  ApplyFallbacks();
}

void TClientConfig::ReadUserConfig(const TIniFile& ini) {
  SYSResourceFile = ini.ReadString(kUserSection, "SYSResourceFile", "");
  LastUser = ini.ReadString(kUserSection, "lastuser", "");
  LastUserType = ReadInt32(ini, kUserSection, "LastUserType", 0);
  LastServer = ReadInt32(ini, kUserSection, "LastServer", 0);
  LastNet = ReadInt32(ini, kUserSection, "LastNet", 0);
  // Only the exact text "1" counts as saved, which is the value WriteUserConfig writes for true.
  SavePassword = ini.ReadString(kUserSection, "savepassword", "") == "1";
  UserPassword = ini.ReadString(kUserSection, "userpassword", "");

  UserList = ini.ReadSection(kUserListSection);

  ProxyIs = ReadInt32(ini, kNetSection, "FirewallTypes", kProxyNone);
  ProxyHost = ini.ReadString(kNetSection, "FirewallHost", "");
  ProxyPort = ReadInt32(ini, kNetSection, "FirewallPort", kDefaultProxyPort);
  ProxyUser = ini.ReadString(kNetSection, "FirewallUser", "");
  ProxyPassword = ini.ReadString(kNetSection, "FirewallPassword", "");
  std::string stored;
  // A password found in the store overrides any copy still in the file. With no store, or no entry
  // in it, the file's value stays.
  if (Secrets && Secrets->Read(ProxySecretKey(ini), stored)) ProxyPassword = stored;
}

void TClientConfig::ApplyFallbacks() {
  FallBackHost(TickCenter_Host);
  FallBackPort(TickCenter_Port, kDefaultTickPort);
  // Only zero is replaced; a negative interval is kept as read.
  if (Tick_Interval == 0) Tick_Interval = kDefaultTickInterval;
  FallBackHost(CVT_Host);
  FallBackPort(Trade_Port, kDefaultTradePort);
  FallBackPort(Tick_Port, kDefaultTickPort);
  // A remembered choice always wins; a first start follows the desktop.
  if (SYSResourceFile.empty()) SYSResourceFile = DesktopLanguage();
}

std::string LanguageOfLocale(const std::string& locale) {
  // This strips the codeset and modifier: "zh_TW.UTF-8" becomes "zh_TW", and "zh_CN@x" becomes
  // "zh_CN".
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  // The name must start with "zh" and, if longer, continue with "_" or "-". So "zu_ZA" and "zhx"
  // give English, while "zh" alone reaches the Simplified default.
  if (name.rfind("zh", 0) != 0 || (name.size() > 2 && name[2] != '_' && name[2] != '-'))
    return "English";
  // Script tags are checked before regions, so "zh_Hans_HK" gives Simplified.
  if (name.find("Hant") != std::string::npos) return "Traditional";
  if (name.find("Hans") != std::string::npos) return "Simplified";
  for (const char* region : {"_TW", "_HK", "_MO", "-TW", "-HK", "-MO"})
    if (name.find(region) != std::string::npos) return "Traditional";
  return "Simplified";
}

std::string DesktopLanguage() {
  // An explicit language variable wins over the locale variables and is mapped by LanguageWord,
  // not by locale parsing.
  if (const char* chosen = std::getenv("CORVANTA_LANGUAGE"); chosen && *chosen)
    return LanguageWord(chosen);
  // The first non-empty variable in the order LC_ALL, LC_MESSAGES, LANG decides; empty ones are
  // skipped.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value)
      return LanguageOfLocale(value);
  return "English";
}

bool TClientConfig::IsRememberableAccount(const std::string& account) {
  // An account with surrounding whitespace, such as " 123", is refused.
  if (account.empty() || Trim(account) != account) return false;
  const char first = account.front();
  if (first == '[' || first == ';' || first == '#') return false;
  // Control bytes include CR and LF. Bytes from 0x80 upward pass, so UTF-8 text is accepted.
  for (unsigned char c : account)
    if (c < 0x20 || c == 0x7F || c == '=') return false;
  return true;
}

void TClientConfig::WriteUserConfig(TIniFile& ini) {
  ini.WriteString(kUserSection, "SYSResourceFile", SYSResourceFile);
  ini.WriteString(kUserSection, "lastuser", LastUser);
  ini.WriteInteger(kUserSection, "LastUserType", LastUserType);
  ini.WriteInteger(kUserSection, "LastServer", LastServer);
  ini.WriteInteger(kUserSection, "LastNet", LastNet);
  ini.WriteString(kUserSection, "savepassword", SavePassword ? "1" : "");
  ini.WriteString(kUserSection, "userpassword", UserPassword);

  if (!LastUser.empty()) {
    bool known = false;
    // SameText decides whether LastUser is already listed; if it is, nothing is appended.
    for (const auto& user : UserList) known = known || SameText(user, LastUser);
    if (!known) {
      if (IsRememberableAccount(LastUser))
        UserList.push_back(LastUser);
      else
        LogFmt("TClientConfig.SaveUserConfig account \"%s\" cannot be remembered",
               LastUser.c_str());
    }
  }
  // The section keeps its place in the file; only its keys are replaced.
  for (const auto& key : ini.ReadSection(kUserListSection)) ini.DeleteKey(kUserListSection, key);
  // Each account is written as both key and value, and an unrememberable entry already in UserList
  // is skipped.
  for (const auto& user : UserList)
    if (IsRememberableAccount(user)) ini.WriteString(kUserListSection, user, user);

  ini.WriteInteger(kNetSection, "FirewallTypes", ProxyIs);
  ini.WriteString(kNetSection, "FirewallHost", ProxyHost);
  ini.WriteInteger(kNetSection, "FirewallPort", ProxyPort);
  ini.WriteString(kNetSection, "FirewallUser", ProxyUser);
  // In the secret store when it takes it; the file then keeps no copy.
  if (Secrets && Secrets->Write(ProxySecretKey(ini), ProxyPassword))
    ini.DeleteKey(kNetSection, "FirewallPassword");
  else
    ini.WriteString(kNetSection, "FirewallPassword", ProxyPassword);
}

bool TClientConfig::SaveUserConfig(const std::string& folder, std::string* error) {
  // The existing file is loaded first, so sections and keys this class does not write survive the
  // rewrite.
  TIniFile ini(JoinPath({folder, kUserConfigFileName}));
  WriteUserConfig(ini);
  std::string why;
  // When the write fails the call returns before MakeFilePrivate, so nothing is restricted.
  if (!ini.UpdateFile(&why)) {
    LogFmt("TClientConfig.SaveUserConfig %s", why.c_str());
    if (error) *error = why;
    return false;
  }
  // It may hold the proxy password: its owner's alone, whatever the umask.
  MakeFilePrivate(ini.FileName());
  return true;
}
