/*
 * Tests TClientConfig loading from user.cfg and CntConfig.ini in a temporary folder: its defaults,
 * the language taken from the desktop locale, and saving user.cfg. The fixture clears the debug
 * switch after each test, since that switch decides whether the server section of CntConfig.ini is
 * read. Saves are checked by reading the file back with TIniFile. This covers what is kept in
 * place, how accounts are remembered and which values are refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include "Public/UClientConfig.h"
#include "Public/UIniFile.h"
#include "Public/UStrings.h"
#include "support/TestSupport.h"

namespace {

class ClientConfig : public ::testing::Test {
 protected:
  // The debug switch is global state; resetting it keeps one test's setting from leaking into the
  // next.
  void TearDown() override { SetDebugSwitch(false); }
  std::string Cfg() const { return dir.File("user.cfg"); }
  TempDir dir;
};

TEST_F(ClientConfig, DefaultsWithoutAnyFile) {
  TClientConfig config;
  config.Load(dir.Path());
  EXPECT_EQ(config.SYSResourceFile, "Simplified");
  EXPECT_TRUE(config.UserList.empty());
  EXPECT_EQ(config.ProxyIs, kProxyNone);
  EXPECT_EQ(config.ProxyPort, 1080);
  EXPECT_EQ(config.CVT_Host, "127.0.0.1");
  EXPECT_EQ(config.Trade_Port, 4791);
  EXPECT_EQ(config.Tick_Port, 4792);
  EXPECT_EQ(config.Tick_Interval, 500);
  EXPECT_EQ(config.TickCenter_Host, "127.0.0.1");
  EXPECT_EQ(config.TickCenter_Port, 4792);
  EXPECT_FALSE(config.Debug);
  EXPECT_FALSE(config.SavePassword);
}

TEST(DesktopLanguage, LocaleNamesMapToTheThreeLanguages) {
  // Chinese locales split by region or script: mainland, Singapore and bare zh give Simplified,
  // while Taiwan, Hong Kong, Macau and Hant give Traditional. Everything else gives English,
  // including C, POSIX and an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN.UTF-8", "Simplified"},
      {"zh_SG", "Simplified"},
      {"zh", "Simplified"},
      {"zh_TW.UTF-8", "Traditional"},
      {"zh_HK.Big5", "Traditional"},
      {"zh_MO", "Traditional"},
      {"zh_Hant", "Traditional"},
      {"en_US.UTF-8", "English"},
      {"de_DE@euro", "English"},
      {"C", "English"},
      {"POSIX", "English"},
      {"zu_ZA", "English"},
      {"", "English"},
  };
  // The locale is streamed into the failure message so a failing case is named.
  for (const auto& [locale, word] : cases) EXPECT_EQ(LanguageOfLocale(locale), word) << locale;
}

// A first start takes the desktop's language; a remembered one always wins.
TEST(DesktopLanguage, FirstStartFollowsTheLocaleARememberedChoiceWins) {
  // Saves each environment variable on construction and restores it, or unsets it, on destruction.
  // This leaves the process environment as the test found it.
  struct TRestore {
    std::string name;
    std::optional<std::string> value;
    explicit TRestore(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) value = v;
    }
    ~TRestore() {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  } chosen("CORVANTA_LANGUAGE"), all("LC_ALL"), messages("LC_MESSAGES"), lang("LANG");
  // Clears the variables that rank above LANG so that LANG alone decides the first start.
  unsetenv("CORVANTA_LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "zh_TW.UTF-8", 1);
  TempDir dir;
  TClientConfig first;
  first.Load(dir.Path());
  EXPECT_EQ(first.SYSResourceFile, "Traditional");
  setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
  EXPECT_EQ(DesktopLanguage(), "English") << "LC_MESSAGES comes before LANG";
  // The explicit language variable outranks the locale variables and also accepts a native-script
  // name.
  setenv("CORVANTA_LANGUAGE", "简体中文", 1);
  EXPECT_EQ(DesktopLanguage(), "Simplified");

  // Once user.cfg remembers a language, Load takes it even over the explicit variable.
  WriteAll(dir.File("user.cfg"), "[userConfig]\r\nSYSResourceFile=English\r\n");
  setenv("CORVANTA_LANGUAGE", "Traditional", 1);
  TClientConfig remembered;
  remembered.Load(dir.Path());
  EXPECT_EQ(remembered.SYSResourceFile, "English");
}

TEST_F(ClientConfig, ServerSettingsComeFromCntConfigOnlyWithTheDebugSwitch) {
  // CntConfig.ini sets a host, a tick port, a zero tick-center port, a proxy and Debug; user.cfg
  // sets only a proxy host.
  WriteAll(dir.File("CntConfig.ini"),
           "[SvrConfig]\r\nCVT_Host=10.1.2.3\r\nTick_Port=5000\r\nTickCenter_Port=0\r\n"
           "ProxyHost=from-cnt\r\nProxyIs=2\r\n[Client]\r\nDebug=1\r\n");
  WriteAll(Cfg(), "[NetSetting]\r\nFirewallHost=from-user\r\n");

  struct {
    bool debugSwitch;
    std::string host;
    int32_t tickPort;
  } cases[] = {{true, "10.1.2.3", 5000}, {false, "127.0.0.1", 4792}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debugSwitch ? "DEBUG" : "no DEBUG");
    SetDebugSwitch(c.debugSwitch);
    TClientConfig config;
    config.Load(dir.Path());
    EXPECT_TRUE(config.Debug) << "the Client section is read whenever the file exists";
    EXPECT_EQ(config.CVT_Host, c.host);
    EXPECT_EQ(config.Tick_Port, c.tickPort);
    EXPECT_EQ(config.Trade_Port, 4791) << "absent key falls back, not 0";
    // TickCenter_Port=0 in the file still gives 4792, so a zero port also falls back.
    EXPECT_EQ(config.TickCenter_Port, 4792);
    EXPECT_EQ(config.ProxyHost, "from-user") << "user.cfg's proxy overrides CntConfig.ini";
    // The ProxyIs=2 from CntConfig.ini does not apply.
    EXPECT_EQ(config.ProxyIs, kProxyNone);
  }
}

TEST_F(ClientConfig, ReadsUserCfgInGbk) {
  // Non-ASCII values are written as GBK bytes and expected back as the UTF-8 strings checked
  // below. The account list section is spelled userlisg as the code reads it.
  WriteAll(Cfg(),
           "[userConfig]\r\nSYSResourceFile=\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4\r\nlastuser=8001\r\n"
           "LastUserType=1\r\nLastServer=3\r\nLastNet=2\r\nsavepassword=1\r\nuserpassword=pw\r\n"
           "[userlisg]\r\n8003=8003\r\n8001=8001\r\n"
           "[NetSetting]\r\nFirewallTypes=3\r\nFirewallHost=proxy.local\r\nFirewallPort=9050\r\n"
           "FirewallUser=\xD5\xC5\xC8\xFD\r\nFirewallPassword=secret\r\n");
  TClientConfig config;
  config.Load(dir.Path());
  EXPECT_EQ(config.SYSResourceFile, "简体中文");
  EXPECT_EQ(config.LastUser, "8001");
  EXPECT_EQ(config.LastUserType, 1);
  EXPECT_EQ(config.LastServer, 3);
  EXPECT_EQ(config.LastNet, 2);
  EXPECT_TRUE(config.SavePassword);
  EXPECT_EQ(config.UserPassword, "pw");
  EXPECT_EQ(config.UserList, (TStrings{"8003", "8001"})) << "key names in file order";
  // FirewallTypes=3 is read as the SOCKS5 proxy kind.
  EXPECT_EQ(config.ProxyIs, kProxySocks5);
  EXPECT_EQ(config.ProxyHost, "proxy.local");
  EXPECT_EQ(config.ProxyPort, 9050);
  EXPECT_EQ(config.ProxyUser, "张三");
  EXPECT_EQ(config.ProxyPassword, "secret");
}

TEST_F(ClientConfig, SaveKeepsWhatItDoesNotOwnInPlace) {
  // The hand-written file has a comment, sections the config does not own, an extra key in
  // userConfig and a savepassword value other than 1.
  WriteAll(Cfg(),
           "; written by hand\r\n[Window]\r\nLeft=10\r\n[userConfig]\r\nTheme=dark\r\n"
           "savepassword=yes\r\n[userlisg]\r\n8001=8001\r\n[Other]\r\nKeep=me\r\n");
  TClientConfig config;
  config.Load(dir.Path());
  EXPECT_FALSE(config.SavePassword) << "only \"1\" is true";
  config.LastUser = "8002";
  config.ProxyIs = kProxyHttp;
  config.ProxyHost = "gate";
  config.ProxyPort = 3128;
  // ASSERT stops the test here if the save fails, since every check below reads the saved file.
  ASSERT_TRUE(config.SaveUserConfig(dir.Path()));

  const std::string text = ReadAll(Cfg());
  EXPECT_NE(text.find("; written by hand"), std::string::npos);
  // Sections keep the order they had in the original file.
  EXPECT_LT(text.find("[Window]"), text.find("[userConfig]"));
  EXPECT_LT(text.find("[userConfig]"), text.find("[userlisg]"));
  EXPECT_LT(text.find("[userlisg]"), text.find("[Other]"));
  TIniFile ini(Cfg());
  EXPECT_EQ(ini.ReadString("Window", "Left", ""), "10");
  EXPECT_EQ(ini.ReadString("userConfig", "Theme", ""), "dark");
  EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "me");
  EXPECT_TRUE(ini.ValueExists("userConfig", "savepassword"));
  EXPECT_EQ(ini.ReadString("userConfig", "savepassword", "?"), "") << "\"yes\" goes back empty";
  // Load filled in the default language, and Save wrote it back even though the file had none.
  EXPECT_EQ(ini.ReadString("userConfig", "SYSResourceFile", ""), "Simplified");
  // The new last user joins the remembered list after the existing one.
  EXPECT_EQ(ini.ReadSection("userlisg"), (TStrings{"8001", "8002"}));
  EXPECT_EQ(ini.ReadString("userlisg", "8002", ""), "8002");
  // kProxyHttp is written as FirewallTypes 1.
  EXPECT_EQ(ini.ReadInteger("NetSetting", "FirewallTypes", 0), 1);
  EXPECT_EQ(ini.ReadString("NetSetting", "FirewallHost", ""), "gate");
  EXPECT_EQ(ini.ReadInteger("NetSetting", "FirewallPort", 0), 3128);
  // The saved text contains no temporary file name.
  EXPECT_EQ(ReadAll(Cfg()).find(".tmp"), std::string::npos);
}

TEST_F(ClientConfig, RemembersEachUserOnceAndForgetsNoneWhenNotRemembered) {
  TClientConfig config;
  config.Load(dir.Path());
  // Saves a repeat, a case variant and an empty account in turn, reloading the list after each
  // save.
  for (const char* user : {"8001", "8001", "a100", "A100", ""}) {
    config.LastUser = user;
    ASSERT_TRUE(config.SaveUserConfig(dir.Path()));
    TClientConfig reloaded;
    reloaded.Load(dir.Path());
    config.UserList = reloaded.UserList;
  }
  // Accounts compare without regard to case, so A100 adds no row, and the empty account adds none.
  EXPECT_EQ(config.UserList, (TStrings{"8001", "a100"}));
  TIniFile ini(Cfg());
  EXPECT_TRUE(ini.ValueExists("userConfig", "lastuser"));
  // An empty last user is written as an empty value rather than dropped.
  EXPECT_EQ(ini.ReadString("userConfig", "lastuser", "?"), "");
}

TEST_F(ClientConfig, AnAccountThatWouldBreakTheFileIsNotRemembered) {
  TClientConfig config;
  config.Load(dir.Path());
  // An account containing line breaks would start a Client section if it were written as is.
  config.LastUser = "8001\r\n[Client]\r\nDebug=1";
  ASSERT_TRUE(config.SaveUserConfig(dir.Path()));
  config.LastUser = "a=b";
  ASSERT_TRUE(config.SaveUserConfig(dir.Path()));

  TIniFile ini(Cfg());
  EXPECT_FALSE(ini.SectionExists("Client"));
  EXPECT_TRUE(ini.ReadSection("userlisg").empty());
  // An account that cannot be remembered is still stored as the last user, just not listed.
  EXPECT_EQ(ini.ReadString("userConfig", "lastuser", ""), "a=b");
  // Refused: empty, leading or trailing whitespace, a comment or section mark at the start, an
  // equals sign, and a tab.
  for (const char* bad : {"", " 8001", "8001 ", ";1", "#1", "[1", "a=b", "8\t1"})
    EXPECT_FALSE(TClientConfig::IsRememberableAccount(bad)) << bad;
  EXPECT_TRUE(TClientConfig::IsRememberableAccount("8001"));
}

TEST_F(ClientConfig, SaveReportsAFolderItCannotWrite) {
  TClientConfig config;
  std::string error;
  // A folder that does not exist makes the save fail, and the error names user.cfg.
  EXPECT_FALSE(config.SaveUserConfig(dir.File("missing-folder"), &error));
  EXPECT_NE(error.find("user.cfg"), std::string::npos) << error;
}

TEST_F(ClientConfig, PortsThatCannotBeTcpPortsFallBack) {
  // -1 and 70000 cannot be TCP ports and fall back to the defaults; 4800 is kept.
  WriteAll(dir.File("CntConfig.ini"),
           "[SvrConfig]\r\nTrade_Port=-1\r\nTick_Port=70000\r\nTickCenter_Port=4800\r\n");
  SetDebugSwitch(true);
  TClientConfig config;
  config.Load(dir.Path());
  EXPECT_EQ(config.Trade_Port, 4791);
  EXPECT_EQ(config.Tick_Port, 4792);
  EXPECT_EQ(config.TickCenter_Port, 4800);
}

}  // namespace
