// Every file the terminal reads has a cap: a larger file is refused whole
// with a log line, the reader goes on with its defaults, and nothing writes
// over the refused file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Public/UStrings.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UCappedRead.h"
#include "Public/UClientConfig.h"
#include "Public/UIniFile.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "support/TestSupport.h"

namespace {

class CappedRead : public ::testing::Test {
 protected:
  void SetUp() override { SetLogFileName(dir.File("test.log")); }
  void TearDown() override {
    SetLogFileName("");
    SetDebugSwitch(false);
  }
  // A file of `size` bytes that starts with `head`; sparse, so a huge one
  // costs no disk.
  std::string Sized(const std::string& name, size_t size, std::string_view head = "") {
    const std::string file = dir.File(name);
    WriteAll(file, head);
    std::filesystem::resize_file(file, size);
    return file;
  }
  std::string LogText() { return FileExists(dir.File("test.log")) ? ReadAll(dir.File("test.log")) : ""; }
  TempDir dir;
};

TEST_F(CappedRead, ReadsUpToTheCapAndRefusesOneByteMore) {
  std::string bytes, error;
  const std::string file = Sized("a.bin", 1000, "abc");
  EXPECT_EQ(ReadFileCapped(file, 1000, bytes, &error), TCappedRead::Read);
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 3), "abc");

  EXPECT_EQ(ReadFileCapped(file, 999, bytes, &error), TCappedRead::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_NE(error.find("999 bytes"), std::string::npos) << error;
  EXPECT_NE(LogText().find("a.bin\" is 1000 bytes, above the limit of 999 bytes"), std::string::npos)
      << LogText();

  // An empty file reads; a missing one is no error and logs nothing; a folder is unreadable.
  EXPECT_EQ(ReadFileCapped(Sized("empty", 0), 10, bytes), TCappedRead::Read);
  std::filesystem::remove(dir.File("test.log"));
  EXPECT_EQ(ReadFileCapped(dir.File("none"), 10, bytes, &error), TCappedRead::Missing);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(ReadFileCapped(dir.Path(), 10, bytes, &error), TCappedRead::Unreadable);
  EXPECT_NE(LogText().find("not a regular file"), std::string::npos);
}

TEST_F(CappedRead, SizesReadAsAPersonWouldWriteThem) {
  EXPECT_EQ(ByteSizeText(12), "12 bytes");
  EXPECT_EQ(ByteSizeText(900 << 10), "900 KB");
  EXPECT_EQ(ByteSizeText(file_cap::kConfig), "4 MB");
  EXPECT_EQ(ByteSizeText(438ull * 1024 * 1024 + 200 * 1024), "438.2 MB");
  EXPECT_EQ(ByteSizeText(3ull << 30), "3 GB");
}

// The bulky files of the field reports: each reader goes on with its defaults.
TEST_F(CappedRead, OversizedSettingsAreRefusedAndNeverWrittenOver) {
  SetDebugSwitch(true);
  const std::string cnt = Sized("CntConfig.ini", file_cap::kConfig + 1,
                                "[SvrConfig]\r\nCVT_Host=10.9.9.9\r\n[Client]\r\nDebug=1\r\n");
  const std::string cfg =
      Sized("user.cfg", 438u << 20, "[userConfig]\r\nlastuser=8001\r\nSYSResourceFile=English\r\n");
  TClientConfig config;
  config.Load(dir.Path());
  EXPECT_EQ(config.CVT_Host, "127.0.0.1");
  EXPECT_FALSE(config.Debug);
  EXPECT_EQ(config.LastUser, "");
  EXPECT_EQ(config.SYSResourceFile, "Simplified");
  EXPECT_EQ(config.RefusedFiles, (TStrings{cnt, cfg}));

  config.LastUser = "8002";
  std::string error;
  EXPECT_FALSE(config.SaveUserConfig(dir.Path(), &error));
  EXPECT_NE(error.find("user.cfg"), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size(cfg), 438u << 20);
  std::string head(12, '\0');
  std::ifstream(cfg, std::ios::binary).read(head.data(), 12);
  EXPECT_EQ(head, "[userConfig]");
  EXPECT_NE(LogText().find("438 MB, above the limit of 4 MB"), std::string::npos) << LogText();

  // At the cap the file is read as usual.
  std::filesystem::resize_file(cfg, file_cap::kConfig);
  TIniFile ini(cfg);
  EXPECT_EQ(ini.LoadError(), "");
  EXPECT_EQ(ini.ReadString("userConfig", "lastuser", ""), "8001");
}

TEST_F(CappedRead, OversizedLanguageFileKeepsTheBuiltInTextsAndIsNotSaved) {
  TSYSResources resources;
  resources.FileName = Sized("English.lng", file_cap::kLanguage + 1);
  EXPECT_FALSE(resources.LoadFromFile());
  EXPECT_TRUE(resources.FileRefused());
  EXPECT_EQ(resources.GetText("", "LIVE", "?"), "真实账户");
  EXPECT_FALSE(resources.SaveToFile());
  EXPECT_EQ(std::filesystem::file_size(resources.FileName), file_cap::kLanguage + 1);

  // Another file of the same table saves as usual.
  resources.FileName = dir.File("Simplified.lng");
  EXPECT_FALSE(resources.FileRefused());
  EXPECT_TRUE(resources.SaveToFile());
}

TEST_F(CappedRead, OversizedProfileIsNotRead) {
  TSoftDistribution profile;
  profile.SoftName = "left over";
  std::string error;
  EXPECT_EQ(profile.LoadFromFile(Sized("Distribution.dst", file_cap::kProfile + 1), &error),
            TDstLoadResult::FileTooLarge);
  EXPECT_EQ(profile.SoftName, "");
  EXPECT_NE(error.find("Distribution.dst"), std::string::npos);
}

}  // namespace
