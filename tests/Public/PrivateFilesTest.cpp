// The terminal's files are its user's alone, and the proxy password goes to
// the secret store when one takes it, else into a user.cfg only its owner reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "Public/UFiles.h"
#include "Public/UAppFolder.h"
#include "Public/UAppFolder.h"
#include "Public/UClientConfig.h"
#include "Public/UIniFile.h"
#include "Public/UPrivateFiles.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

unsigned Mode(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 0777u;
}

// A secret store in memory; `usable` false answers as a desktop without a
// secret service does.
class TMemorySecretStore : public TSecretStore {
 public:
  bool usable = true;
  std::map<std::string, std::string> entries;
  bool Read(const std::string& key, std::string& secret) override {
    if (!usable || !entries.count(key)) return false;
    secret = entries[key];
    return true;
  }
  bool Write(const std::string& key, const std::string& secret) override {
    if (!usable) return false;
    if (secret.empty())
      entries.erase(key);
    else
      entries[key] = secret;
    return true;
  }
};

TEST(PrivateFiles, TheUserFolderIsMadeAndKeptPrivate) {
  TempDir user, shared;
  WriteAll(shared.File("English.lng"), "installed");
  std::string error;
  ASSERT_TRUE(SeedAppFolder(user.File("corvanta"), shared.Path(), &error)) << error;
  EXPECT_EQ(Mode(user.File("corvanta")), 0700u);
  EXPECT_EQ(Mode(user.File("corvanta/English.lng")), 0600u);

  // A folder an earlier version made open to all is restricted.
  fs::permissions(user.File("corvanta"), fs::perms(0755), fs::perm_options::replace);
  ASSERT_TRUE(SeedAppFolder(user.File("corvanta"), shared.Path(), &error)) << error;
  EXPECT_EQ(Mode(user.File("corvanta")), 0700u);
}

TEST(PrivateFiles, UnderThePrivateMaskNewFilesAndFoldersAreTheUsersAlone) {
  TempDir dir;
  const mode_t before = ::umask(022);
  UsePrivateFileModes();
  ASSERT_TRUE(WriteFileAtomic(dir.File("Chart.ind"), "<x/>"));
  fs::create_directories(dir.File("exports"));
  ::umask(before);
  EXPECT_EQ(Mode(dir.File("Chart.ind")), 0600u);
  EXPECT_EQ(Mode(dir.File("exports")), 0700u);
}

TEST(PrivateFiles, ProxyPasswordGoesToTheSecretStoreWhenItTakesIt) {
  TempDir dir;
  const std::string cfg = dir.File("user.cfg");
  // An earlier version's file: the password in plain text, readable by all.
  WriteAll(cfg, "[NetSetting]\r\nFirewallUser=trader\r\nFirewallPassword=s3cret\r\n");
  fs::permissions(cfg, fs::perms(0644), fs::perm_options::replace);

  TMemorySecretStore store;
  TClientConfig config;
  config.Secrets = &store;
  config.Load(dir.Path());
  EXPECT_EQ(config.ProxyPassword, "s3cret");
  ASSERT_TRUE(config.SaveUserConfig(dir.Path()));
  EXPECT_EQ(ReadAll(cfg).find("s3cret"), std::string::npos) << ReadAll(cfg);
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries.begin()->second, "s3cret");

  TClientConfig again;
  again.Secrets = &store;
  again.Load(dir.Path());
  EXPECT_EQ(again.ProxyPassword, "s3cret");
  EXPECT_EQ(again.ProxyUser, "trader");

  // An emptied password leaves nothing behind in the store either.
  again.ProxyPassword = "";
  ASSERT_TRUE(again.SaveUserConfig(dir.Path()));
  EXPECT_TRUE(store.entries.empty());
}

TEST(PrivateFiles, WithoutASecretServiceThePasswordStaysInAPrivateFile) {
  TempDir dir;
  TMemorySecretStore store;
  store.usable = false;
  for (TSecretStore* secrets : {static_cast<TSecretStore*>(&store), static_cast<TSecretStore*>(nullptr)}) {
    const std::string cfg = dir.File("user.cfg");
    WriteAll(cfg, "");
    fs::permissions(cfg, fs::perms(0644), fs::perm_options::replace);
    TClientConfig config;
    config.Secrets = secrets;
    config.Load(dir.Path());
    config.ProxyPassword = "pa55";
    ASSERT_TRUE(config.SaveUserConfig(dir.Path()));
    EXPECT_EQ(Mode(cfg), 0600u);
    EXPECT_EQ(TIniFile(cfg).ReadString("NetSetting", "FirewallPassword", ""), "pa55");

    TClientConfig again;
    again.Secrets = secrets;
    again.Load(dir.Path());
    EXPECT_EQ(again.ProxyPassword, "pa55");
  }
}

}  // namespace
