#pragma once
// The terminal's connection settings and the remembered log-in choices.
//
// Two INI files beside the executable feed it: "CntConfig.ini", a developer's
// file of server addresses honoured only when the program was started with the
// DEBUG switch, and "user.cfg", which remembers the language, the last user,
// the list of users, the chosen server and network line, and the proxy.
// Outside DEBUG the application core copies the server addresses from the
// distribution profile after Load.
#include <cstdint>
#include <string>

#include "Public/UAppFolder.h"
#include "Public/USerializer.h"
#include "Public/UStrings.h"

class TIniFile;

// The DEBUG switch of the command line. The program body sets it once at
// start-up; tests set it as they need.
void SetDebugSwitch(bool on);
bool DebugSwitch();

// A store for secrets outside user.cfg: the desktop's secret service, which
// a Qt layer adapts (this layer stays free of Qt). Both calls are false when
// the store cannot be used now, and the caller keeps the secret in the file.
class TSecretStore {
 public:
  virtual ~TSecretStore() = default;
  // True with `secret` when the store is usable and holds `key`.
  virtual bool Read(const std::string& key, std::string& secret) = 0;
  // Stores `secret` under `key`; an empty secret removes the entry.
  virtual bool Write(const std::string& key, const std::string& secret) = 0;
};

// The language word ("Simplified", "Traditional" or "English") of a POSIX
// locale name: zh_CN and zh_SG Simplified, zh_TW, zh_HK and zh_MO
// Traditional (zh alone, or a Hant/Hans script, as it says), anything else English.
std::string LanguageOfLocale(const std::string& locale);
// The language a first start shows: CORVANTA_LANGUAGE when set (a language
// word; tests and screenshots choose theirs with it), else the desktop's
// locale (LC_ALL, LC_MESSAGES, LANG, the first one set).
std::string DesktopLanguage();

// Proxy types of ProxyIs.
enum : int32_t { kProxyNone = 0, kProxyHttp = 1, kProxySocks4 = 2, kProxySocks5 = 3 };

class TClientConfig : public TRecord<TClientConfig, TCollectionItemEx> {
 public:
  static const TPropertyTable& PropertyTable();

  // Serialisable properties; also the keys of section "SvrConfig" of CntConfig.ini.
  std::string CVT_Host;  // trading server, also the price stream's
  int32_t Trade_Port = 0;
  int32_t Tick_Port = 0;
  int32_t Tick_Interval = 0;  // stored only
  std::string TickCenter_Host;  // chart-data server
  int32_t TickCenter_Port = 0;
  int32_t ProxyIs = kProxyNone;
  std::string ProxyHost;
  int32_t ProxyPort = 0;
  std::string ProxyUser;
  // Kept in Secrets when one is set and usable, else in user.cfg, which is
  // then readable by its owner only (0600).
  std::string ProxyPassword;

  // Remembered in user.cfg.
  std::string SYSResourceFile;  // the language chosen ("English", "简体中文", ...)
  std::string LastUser;         // empty when the user chose not to be remembered
  int32_t LastUserType = 0;     // 0 practice, 1 live
  int32_t LastServer = 0;       // 0 automatic, then the profile's named sites
  int32_t LastNet = 0;          // 0 automatic, 1 main line, 2 alternate line
  bool SavePassword = false;    // carried through unchanged
  std::string UserPassword;     // carried through unchanged
  TStrings UserList;            // remembered account numbers, in file order

  // Key Debug of section "Client" of CntConfig.ini, read whenever the file
  // exists: turns on the report designer, indicator editing and the saving
  // of the resource-string file.
  bool Debug = false;

  // Where the proxy password goes instead of user.cfg; not owned. Null: the file.
  TSecretStore* Secrets = nullptr;

  // The files Load refused (see TIniFile::LoadError); SaveUserConfig
  // leaves a refused user.cfg as it is.
  TStrings RefusedFiles;

  // Section "Link" of CntConfig.ini, read whenever the file exists: how the
  // terminal judges its connections, in milliseconds. A value below 1 keeps
  // the default.
  struct TLinkDeadlines {
    int KeepAliveMs = 5000;       // idle time before the trading link is probed
    int ReplyDeadlineMs = 10000;  // the probe's answer; else the link is stalled
    int PriceDeadlineMs = 30000;  // no price for this long: the price link is stalled
    int PriceStaleMs = 30000;     // a product without a tick for this long is stale
    int OrderDeadlineMs = 30000;  // an order's result; else it is looked up
  } Link;

  // Reads CntConfig.ini (its server settings only with the DEBUG switch) and
  // user.cfg from `folder`, then applies the fallbacks. Missing files or keys
  // are not errors; a file refused for its size or as unreadable is named in
  // RefusedFiles (the log says why) and its settings keep their defaults.
  void Load(const std::string& folder);
  void Load() { Load(GetAppPath()); }

  // Writes the remembered choices and the proxy into user.cfg in `folder`
  // (created when absent), keeping every other section and key in place, and
  // replaces the file atomically. False, with `error` set and a log line,
  // when the file cannot be written.
  bool SaveUserConfig(const std::string& folder, std::string* error = nullptr);
  bool SaveUserConfig(std::string* error = nullptr) { return SaveUserConfig(GetAppPath(), error); }

  // The user.cfg half of Load and of SaveUserConfig, on an INI already open
  // (the proxy password from or to Secrets when it is usable).
  void ReadUserConfig(const TIniFile& ini);
  void WriteUserConfig(TIniFile& ini);

  // An account number that can be remembered as a key of section "userlisg":
  // not blank, no line breaks or control characters, no "=", and not starting
  // with a character an INI reader takes for a section or a comment.
  static bool IsRememberableAccount(const std::string& account);

 private:
  void ApplyFallbacks();
};

extern const char* const kCntConfigFileName;  // "CntConfig.ini"
extern const char* const kUserConfigFileName;  // "user.cfg"
