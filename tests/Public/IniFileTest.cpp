/*
 * Tests TIniFile reading a GBK file with case-blind section and key names, and typed reads that
 * fall back on malformed values. It also checks that writes keep comments and foreign sections in
 * place. A second test checks that line breaks in written names and values cannot create new
 * entries.
 */
#include <gtest/gtest.h>

#include "Public/UFiles.h"
#include "Public/UIniFile.h"
#include "support/TestSupport.h"

namespace {

TEST(IniFile, ReadsGbkAndKeepsWhatItDoesNotOwn) {
  TempDir dir;
  std::string f = dir.File("user.cfg");
  WriteAll(f, "; kept comment\r\n[Client]\r\nDebug=1\r\nName=\xBB\xC6\xBD\xF0\r\nHex=$10\r\n"
              "Rate=1.25\r\n[Other]\r\nKeep=me\r\n");
  TIniFile ini(f);
  EXPECT_TRUE(ini.ReadBool("client", "debug", false));
  EXPECT_EQ(ini.ReadString("Client", "Name", ""), "黄金");
  // A $ prefix reads as hexadecimal, so $10 gives 16.
  EXPECT_EQ(ini.ReadInteger("Client", "Hex", 0), 16);
  EXPECT_EQ(ini.ReadInteger("Client", "Name", 7), 7) << "malformed gives the default";
  EXPECT_EQ(ini.ReadFloat("Client", "Rate", 0), 1.25);
  EXPECT_EQ(ini.ReadString("Missing", "Key", "dflt"), "dflt");
  EXPECT_TRUE(IniReadBool(f, "Client", "Debug", false));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Client", "Other"}));

  ini.WriteString("Client", "Name", "白银");
  ini.WriteFloat("Client", "Rate", 0.1);
  ini.WriteInteger("New", "Port", 4791);
  ASSERT_TRUE(ini.UpdateFile());
  std::string text = ReadAll(f);
  EXPECT_NE(text.find("; kept comment"), std::string::npos);
  // Written entries put spaces around the equals sign and are stored back in GBK.
  EXPECT_NE(text.find("Name = \xB0\xD7\xD2\xF8"), std::string::npos);
  EXPECT_NE(text.find("Rate = 0.1"), std::string::npos);
  EXPECT_LT(text.find("[Client]"), text.find("[Other]"));
  EXPECT_NE(text.find("Keep = me"), std::string::npos);
  TIniFile back(f);
  EXPECT_EQ(back.ReadInteger("New", "Port", 0), 4791);
}

}  // namespace

namespace {

TEST(IniFile, ALineBreakCannotStartANewEntry) {
  TempDir dir;
  TIniFile ini(dir.File("user.cfg"));
  ini.WriteString("userConfig", "lastuser", "8001\r\n[Client]\r\nDebug=1");
  ini.WriteString("userlisg", "a\nb", "c");
  ASSERT_TRUE(ini.UpdateFile());
  TIniFile back(dir.File("user.cfg"));
  EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"userConfig", "userlisg"}));
  // Each CR and each LF becomes a space, so every CRLF pair turns into two spaces.
  EXPECT_EQ(back.ReadString("userConfig", "lastuser", ""), "8001  [Client]  Debug=1");
  EXPECT_EQ(back.ReadSection("userlisg"), (std::vector<std::string>{"a b"}));
}

}  // namespace
