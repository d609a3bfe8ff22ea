/*
 * Tests the shared helpers: path joining and the rule that picks the application folder, seeding
 * that folder, log lines, password hashing, stream compression, number and date formatting,
 * quantity lists, text cutting, input checks, URL opening and process lookup by name. It also
 * covers file version text and atomic file writes. Several tests set CORVANTA_HOME, XDG_DATA_HOME
 * or PATH and restore them afterwards, because GetAppPath and OpenUrl read them. The process tests
 * fork children and read /proc through ChildCount, so they depend on Linux.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Public/UAppFolder.h"
#include "Public/UCompression.h"
#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UHashing.h"
#include "Public/ULog.h"
#include "Public/UMemoryStream.h"
#include "Public/UNumbers.h"
#include "Public/UProcesses.h"
#include "Public/UQtyLists.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace {

TEST(Files, Paths) {
  // Runs of slashes collapse, backslashes become forward slashes, and a trailing separator on one
  // part is not doubled.
  EXPECT_EQ(JoinPath({"C:/a//b", "c.ini"}), "C:/a/b/c.ini");
  EXPECT_EQ(JoinPath({"C:\\a\\\\b\\", "c.ini"}), "C:/a/b/c.ini");
  EXPECT_EQ(NormalizePath("a\\\\b//c"), "a/b/c");
  EXPECT_EQ(JoinPath({"/"}), "/");

  TempDir dir;
  // The trailing slash given here is dropped by GetAppPath.
  setenv("CORVANTA_HOME", (dir.Path() + "/").c_str(), 1);
  EXPECT_EQ(GetAppPath(), dir.Path());
  EXPECT_EQ(LogFileName(), dir.Path() + "/test_public.log");
  // Unset so later tests fall back to the normal folder rule.
  unsetenv("CORVANTA_HOME");
}

TEST(AppFolder, ApplicationFolderRule) {
  using K = TAppFolderKind;
  // The inputs are, in order: the CORVANTA_HOME value, the executable folder, the flag that makes
  // the executable folder portable, XDG_DATA_HOME and the home folder. A non-empty environment
  // value wins even when the flag is set.
  struct {
    TAppFolderInputs in;
    std::string folder;
    K kind;
  } cases[] = {
      {{"/opt/demo/", "/usr/bin", true, "/x", "/home/u"}, "/opt/demo", K::Environment},
      {{"", "/opt/cvt", true, "/x", "/home/u"}, "/opt/cvt", K::Portable},
      {{"", "/usr/bin", false, "/data", "/home/u"}, "/data/corvanta", K::PerUser},
      {{"", "/usr/bin", false, "", "/home/u"}, "/home/u/.local/share/corvanta", K::PerUser},
      {{"", "/usr/bin", false, "rel", "/home/u"}, "/home/u/.local/share/corvanta", K::PerUser},
  };
  for (const auto& c : cases) {
    K kind{};
    EXPECT_EQ(ResolveAppFolder(c.in, &kind), c.folder) << c.in.ExeFolder;
    EXPECT_EQ(kind, c.kind) << c.folder;
  }

  // The real rule: an executable folder without a profile is not portable,
  // so the per-user folder under $XDG_DATA_HOME is chosen and created.
  TempDir data;
  const std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  EXPECT_EQ(GetAppPath(), data.Path() + "/corvanta");
  EXPECT_TRUE(std::filesystem::is_directory(data.Path() + "/corvanta"));
  setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
}

TEST(AppFolder, SeedingTheUserFolderKeepsTheUsersFiles) {
  TempDir shared, user;
  WriteAll(shared.File("Chart.ind"), "installed");
  WriteAll(shared.File("English.lng"), "installed");
  std::filesystem::create_directories(shared.File("pictures"));
  WriteAll(shared.File("pictures/login.png"), "png");
  std::filesystem::create_directories(user.File("app"));
  WriteAll(user.File("app/Chart.ind"), "edited by the user");

  std::string error;
  // Copies the shared files into the user folder, subfolders included, but never overwrites a file
  // that already exists there.
  ASSERT_TRUE(SeedAppFolder(user.File("app"), shared.Path(), &error)) << error;
  EXPECT_EQ(ReadAll(user.File("app/Chart.ind")), "edited by the user");
  EXPECT_EQ(ReadAll(user.File("app/English.lng")), "installed");
  EXPECT_EQ(ReadAll(user.File("app/pictures/login.png")), "png");
  // No shared folder at all: the user folder is still made.
  EXPECT_TRUE(SeedAppFolder(user.File("other"), user.File("none"), &error));
  EXPECT_TRUE(std::filesystem::is_directory(user.File("other")));
  // A folder that cannot be made is an error.
  WriteAll(user.File("file"), "x");
  // A path under a regular file cannot be made into a folder.
  EXPECT_FALSE(SeedAppFolder(user.File("file/sub"), shared.Path(), &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(Log, LogWritesGbkLinesAndSkipsUnwritableFile) {
  TempDir dir;
  SetLogFileName(dir.File("x.log"));
  // Each line gets a 20-character "yyyy-mm-dd hh:nn:ss;" prefix, is written in GBK and ends with
  // CRLF.
  Log("信息 one");
  LogFmt("%s=%d", "two", 2);
  std::string text = ReadAll(dir.File("x.log"));
  EXPECT_NE(text.find(";\xD0\xC5\xCF\xA2 one\r\n"), std::string::npos);  // GBK
  EXPECT_NE(text.find(";two=2\r\n"), std::string::npos);
  // The first text is 8 GBK bytes plus CRLF, 10 in all, and "two=2" is 5 bytes plus CRLF, 7 in
  // all.
  EXPECT_EQ(text.size(), 2 * std::string("2026-01-01 00:00:00;").size() + 10 + 7);
  SetLogFileName(dir.File("no/such/folder/x.log"));
  // A file that cannot be opened is passed over without an error.
  Log("lost");  // must not throw or crash
  SetLogFileName("");
}

TEST(Hashing, HashPassword) {
  // MD5("ABC") = 902fbdd2b1df0c4f70b4a5d23525e932
  EXPECT_EQ(HashPassword(" abc "), "90dcf1446edca2eb");
  EXPECT_EQ(HashPassword("8001"), Md5Hex("8001").substr(0, 16));
  // Chinese text is hashed as its GBK bytes, not as UTF-8.
  EXPECT_EQ(HashPassword("密码"), Md5Hex("\xC3\xDC\xC2\xEB").substr(0, 16));
}

TEST(Compression, CompressedStream) {
  TMemoryStream empty;
  // An empty stream gives -1 and is left empty.
  EXPECT_EQ(CompressStream(empty, 2), -1);
  EXPECT_EQ(empty.Size(), 0u);

  std::string payload(5000, 'x');
  TMemoryStream s(payload);
  // For 5000 repeated bytes the returned value lies between 0 and 0.1.
  double ratio = CompressStream(s, 2);
  EXPECT_GT(ratio, 0);
  EXPECT_LT(ratio, 0.1);
  // The output starts with the original size as a little-endian 32-bit value, 0x1388 = 5000,
  // followed by the zlib header 78 9C.
  EXPECT_EQ(ToHex(s.View().substr(0, 6)), "88130000789c");  // length 5000, zlib header
  // On success the stream holds the original bytes and is rewound to position 0.
  ASSERT_TRUE(DecompressStream(s));
  EXPECT_EQ(s.View(), payload);
  EXPECT_EQ(s.Position(), 0u);

  // Refused: too short, above the cap, wrong stated length, not zlib.
  TMemoryStream good(payload);
  CompressStream(good, 2);
  std::string bytes(good.View());
  struct Case {
    std::string input;
    const char* why;
  } cases[] = {
      {"\x01\x02", "too short"},
      {std::string("\x01\x00\x00\x05", 4) + bytes.substr(4), "above the cap"},
      {std::string("\x87\x13\x00\x00", 4) + bytes.substr(4), "inflates to more"},
      {std::string("\x89\x13\x00\x00", 4) + bytes.substr(4), "inflates to less"},
      {std::string("\x05\x00\x00\x00", 4) + "hello", "not zlib"},
      {bytes.substr(0, bytes.size() - 3), "truncated"},
  };
  for (const auto& c : cases) {
    TMemoryStream bad(c.input);
    std::string error;
    EXPECT_FALSE(DecompressStream(bad, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    // A refused stream is left byte for byte as it was.
    EXPECT_EQ(bad.View(), c.input) << "left unchanged: " << c.why;
  }
}

TEST(Numbers, FormatNumbers) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatAmount(2, false, "", 1234567.891), "1,234,567.89"},
      {FormatAmount(2, true, "", 0), ""},
      {FormatAmount(2, false, "", 0), "0.00"},
      {FormatAmount(2, false, "$", -1234.5), "$-1,234.50"},
      {FormatAmount(0, false, "", 999999.5), "1,000,000"},
      {FormatAmount(2, false, "", 0.125), "0.12"},  // half to even
      {FormatAmount(2, false, "", 0.375), "0.38"},
      {FormatAmount(2, false, "", 2.675), "2.68"},  // the decimal value is a half
      {FormatAmount(2, false, "", -0.001), "0.00"},
      {FormatAmount(9, false, "", 1.5), "1.5000000"},  // at most 7 decimals
      {FormatPrice(4, false, "", 1234.56789), "1234.5679"},
      {FormatPrice(0, false, "", 1234.4), "1234"},
      {FormatPrice(2, true, "", 0), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  EXPECT_EQ(DigitsOfPip(0.01), 2);
  EXPECT_EQ(DigitsOfPip(1), 0);
  // 0.00001 gives 4, not 5.
  EXPECT_EQ(DigitsOfPip(0.00001), 4);
  EXPECT_EQ(DigitsOfPip(0.1), 1);
  EXPECT_TRUE(SameValue6(1.0000001, 1.0000004));
  EXPECT_FALSE(SameValue6(1.000001, 1.000002));
  // Both values round to 1.2345 at four decimals, so they compare as equal.
  EXPECT_EQ(CompareValue4(1.23451, 1.23449), 0);
  EXPECT_EQ(CompareValue4(1.2346, 1.2345), 1);
  EXPECT_EQ(CompareValue4(-1, 1), -1);
  EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
}

TEST(Numbers, RoundToHalvesToEven) {
  struct Case {
    double value;
    int digit;
    double want;
  } cases[] = {
      {1.23455, -4, 1.2346}, {1.23465, -4, 1.2346}, {(1.2345 + 1.2346) / 2, -4, 1.2346},
      {0.125, -2, 0.12},     {0.135, -2, 0.14},     {-2.5, 0, -2},
      {3.5, 0, 4},           {1.23456, -4, 1.2346}, {125, 1, 120},
      {1 / 1.3, -4, 0.7692}, {948.0, -2, 948.0},    {-1.005, -2, -1.0},
      {1.5, -15, 1.5},       {1.25, -16, 1.25},     {1.25, INT32_MIN, 1.25},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTo(c.value, c.digit), c.want) << c.value << " " << c.digit;
}

TEST(DateTime, DatesAndTimes) {
  // TDateTime counts days from 1899-12-30, and the fraction is the time of day.
  EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDateTime(1970, 1, 1), kUnixEpochDays);
  EXPECT_EQ(UnixToDateTime(86400 + 43200), kUnixEpochDays + 1.5);
  EXPECT_EQ(DateTimeToUnix(kUnixEpochDays + 1.5), 86400 + 43200);
  // 25 hours wrap to 01, so only the time of day is shown.
  EXPECT_EQ(UnixTimeToStr(3600 * 25 + 61), "01:01:01");
  TDateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.MSec, 999);
  // 2024-02-29 was a Thursday, so Sunday counts as 1.
  EXPECT_EQ(p.DayOfWeek, 5);  // a Thursday
  // Moving from a +8 hour zone to zone 0 subtracts 8/24 of a day.
  EXPECT_EQ(ShiftHours(8, 0, 1.5), 1.5 - 8 / 24.0);

  TDateTime dt = EncodeDateTime(2010, 3, 31, 14, 5, 9);
  struct Case {
    std::string got, want;
  } cases[] = {
      {DateTimeToText("yyyy/mm/dd hh:nn:ss", '-', dt), "2010-03-31 14:05:09"},
      {DateTimeToText("yy/m/d h:mm", '.', dt), "10.3.31 14:05"},
      {DateTimeToText("anything", '-', 0.5), "12:00:00"},
      {DateTimeToText("yyyy", '-', 0), ""},
      {DateTimeToTextShort("yyyy", '-', 0.75), "18:00"},
      {DateTimeToText("dd mmm yyyy 'at' hh am/pm", '-', dt), "31 Mar 2010 at 02 pm"},
      {UnixTimeToText(0, "yyyy/mm/dd", '/'), "1970/01/01"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  TDateTime parsed = 0;
  EXPECT_TRUE(TryParseDateTime("2010-03-31 12:00:00", parsed));
  // 40268 is the day number of 2010-03-31, and .5 is noon.
  EXPECT_EQ(parsed, 40268.5);
  EXPECT_FALSE(TryParseDateTime("2010-13-01", parsed));
  EXPECT_LE(std::abs(LocalTimeZoneHours()), 14);
  EXPECT_NEAR(static_cast<double>(UnixNow()), (Now() - kUnixEpochDays) * 86400, 2);
}

TEST(QtyLists, QuantityLists) {
  TStrings list;
  // The last argument keeps empty items: false drops them and true keeps the inner one, but never
  // the one after the last separator.
  SplitString("1,,2,", ",", list, false);
  EXPECT_EQ(list, (TStrings{"1", "2"}));
  SplitString("1,,2,", ",", list, true);
  EXPECT_EQ(list, (TStrings{"1", "", "2"}));
  // With a limit of 8, values above it are dropped and the limit is put first. With 5, which is
  // already listed, nothing is added, and 0 means no limit.
  SplitIntList("1,2,5,10,20", ",", list, 8, false);
  EXPECT_EQ(list, (TStrings{"8", "1", "2", "5"}));
  SplitIntList("1,2,5", ",", list, 5, false);
  EXPECT_EQ(list, (TStrings{"1", "2", "5"}));
  SplitIntList("1,2,5,10", ",", list, 0, false);
  EXPECT_EQ(list.size(), 4u);
  FillIntList({1, 2, 5, 10}, list, 5);
  EXPECT_EQ(list, (TStrings{"1", "2", "5"}));
  // Each value is multiplied by the step 0.01, and a whole number keeps one decimal, as in "1.0".
  FillQtyList({1, 5, 10, 100}, list, 0.01, 0);
  EXPECT_EQ(list, (TStrings{"0.01", "0.05", "0.1", "1.0"}));
  FillQtyListFromText("1,10,2000", ",", list, 1, 0, false);
  // Values of 1000 and above get thousands separators.
  EXPECT_EQ(list, (TStrings{"1.0", "10", "2,000"}));
  EXPECT_EQ(IndexOfValue(list, 2000), 2);
  // The test expects 0 for a value missing from a non-empty list and -1 for an empty list.
  EXPECT_EQ(IndexOfValue(list, 7), 0);
  EXPECT_EQ(IndexOfValue({}, 7), -1);
}

TEST(Strings, TextPieces) {
  std::string t = " MA5 , MA10 ,MA20";
  // Returns the trimmed text before the separator and leaves the trimmed rest after it.
  EXPECT_EQ(CutFirst(t, ','), "MA5");
  EXPECT_EQ(t, "MA10 ,MA20");
  std::string none = " alone ";
  EXPECT_EQ(CutFirst(none, ','), "alone");
  // Without a separator the whole trimmed text is returned and nothing is left.
  EXPECT_EQ(none, "");
  std::string b = "x (N, 2, 100) rest ";
  EXPECT_EQ(CutBetween(b, "(", ")"), "N, 2, 100");
  // Takes the text between the delimiters, and everything from the closing delimiter onward,
  // trimmed, remains.
  EXPECT_EQ(b, "rest");
  std::string a = " head := tail ";
  EXPECT_EQ(CutAt(a, ":="), "head");
  EXPECT_EQ(a, "tail");
  std::string e = " := tail ";
  EXPECT_EQ(CutAt(e, ":="), "tail");
  // With nothing before ":=", the tail is returned and nothing is left.
  EXPECT_EQ(e, "");
}

TEST(Strings, FormatTextAndShortestText) {
  EXPECT_EQ(FormatText("%s #%s 于价位: %s", {"市价订单", "100200", "1.2"}), "市价订单 #100200 于价位: 1.2");
  // A format from a file with too many, too few or odd placeholders is safe.
  EXPECT_EQ(FormatText("%s-%s-%s", {"a"}), "a--");
  EXPECT_EQ(FormatText("%s", {"a", "b"}), "a");
  // "%%" becomes "%", while "%d" and a lone "%" stay as they are.
  EXPECT_EQ(FormatText("100%% %d %", {}), "100% %d %");
  EXPECT_EQ(ShortestText(2035.25), "2035.25");
  EXPECT_EQ(ShortestText(1.2), "1.2");
  // Gives the shortest text that reads back as the same double, so floating-point error stays
  // visible.
  EXPECT_EQ(ShortestText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(ShortestText(150), "150");
}

TEST(Strings, InputChecks) {
  EXPECT_TRUE(IsIdCardNo("11010119900307123X"));
  EXPECT_TRUE(IsIdCardNo("11010119900307123x"));
  // The value must have 18 characters, and only X or x may stand in the last place.
  EXPECT_FALSE(IsIdCardNo("11010119900307123Y"));
  EXPECT_FALSE(IsIdCardNo("1101011990030712Z3"));
  EXPECT_FALSE(IsIdCardNo("1101011990030712"));
  EXPECT_TRUE(IsPhoneNo("010-1234"));
  EXPECT_FALSE(IsPhoneNo("123456"));
  EXPECT_FALSE(IsPhoneNo("1234567a"));
}

// Children of this process, zombies included.
int ChildCount() {
  int count = 0;
  std::error_code ec;
  // The error_code overload leaves the count at zero instead of throwing when /proc cannot be
  // read.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    std::string stat;
    // Skips entries that are not process numbers, such as "self", and stat files that cannot be
    // read.
    if (pid.find_first_not_of("0123456789") != std::string::npos ||
        !ReadFileBytes(entry.path().string() + "/stat", stat))
      continue;
    // The command name inside parentheses may hold spaces or ')', so parsing starts after the last
    // ')', where the state and then the parent pid follow.
    const size_t close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close != std::string::npos &&
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
      ++count;
  }
  return count;
}

TEST(UserInteraction, UrlHandlerIsReaped) {
  TempDir bin;
  // A fake xdg-open placed first on PATH stands in as the URL handler and exits at once.
  WriteAll(bin.File("xdg-open"), "#!/bin/sh\nexit 0\n");
  // owner_all gives the script execute permission.
  std::filesystem::permissions(bin.File("xdg-open"), std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.Path() + ":" + path).c_str(), 1);
  for (int i = 0; i < 3; ++i) OpenUrl("http://example.test/");  // the default handler
  setenv("PATH", path.c_str(), 1);
  // A handler left unreaped would stay as a zombie child, so the count must drop to zero.
  EXPECT_TRUE(WaitUntil([] { return ChildCount() == 0; })) << ChildCount() << " children left";
}

TEST(UserInteraction, InteractionHooksAndUrls) {
  std::vector<std::string> opened;
  SetUserInteraction({nullptr, nullptr, [&](const std::string& url) {
                        opened.push_back(url);
                        return true;
                      }});
  // An empty URL never reaches the hook, so only the five URLs below are recorded.
  OpenUrl("");
  for (const char* url : {"www.example.test/fund", "https://example.test/", "HTTP://example.test/",
                          "/tmp/http-helper.desktop", "file:///tmp/http.sh"})
    OpenUrl(url);
  EXPECT_EQ(opened, (TStrings{"http://www.example.test/fund", "https://example.test/",
                              "HTTP://example.test/", "http:///tmp/http-helper.desktop",
                              "http://file:///tmp/http.sh"}));
  TempDir dir;
  SetLogFileName(dir.File("x.log"));
  // The log goes to a temporary file so any line written here stays out of the usual log.
  EXPECT_FALSE(AskYesNo(nullptr, "Quit?"));  // headless default answers No
  SetLogFileName("");
}

TEST(Processes, ProcessesAndVersion) {
  std::string self = std::filesystem::path(GetAppFileName()).filename().string();
  // The name lookup ignores case and returns a pid, or 0 when nothing matches.
  EXPECT_NE(FindProcessByName(UpperCase(self)), 0);
  EXPECT_EQ(FindProcessByName("no-such-process-name"), 0);
  EXPECT_FALSE(KillProcessByName("no-such-process-name"));

  pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  // kill(pid, 0) still succeeds for a zombie, so its failure on the next line shows the child was
  // also reaped.
  EXPECT_TRUE(KillProcess(child));
  EXPECT_NE(kill(child, 0), 0) << "the child is gone";

  // By name only what runs from the application folder: a copy of sleep
  // there, never the system's sleep.
  TempDir home;
  std::filesystem::copy_file("/bin/sleep", home.File("cvtsleep"));
  setenv("CORVANTA_HOME", home.Path().c_str(), 1);
  pid_t ours = fork();
  if (ours == 0) {
    execl(home.File("cvtsleep").c_str(), "cvtsleep", "30", nullptr);
    // If exec fails, the child exits at once instead of running the rest of the test.
    _exit(127);
  }
  pid_t system = fork();
  if (system == 0) {
    execl("/bin/sleep", "sleep", "30", nullptr);
    _exit(127);
  }
  // Waits until the exec has run, because before that the child still carries the test's own name.
  ASSERT_TRUE(WaitUntil([&] { return FindProcessByName("cvtsleep") == ours; }));
  // Only processes started from the application folder match, so the system sleep is not touched.
  EXPECT_FALSE(KillProcessByName("sleep"));
  EXPECT_EQ(kill(system, 0), 0) << "a process outside the folder lives on";
  EXPECT_TRUE(KillProcessByName("cvtsleep"));
  EXPECT_NE(kill(ours, 0), 0);
  KillProcess(system);
  unsetenv("CORVANTA_HOME");

  EXPECT_EQ(GetFileVersionText(GetAppFileName()), CORVANTA_VERSION_TEXT);
  TempDir dir;
  WriteAll(dir.File("plain.bin"), "no version here");
  EXPECT_EQ(GetFileVersionText(dir.File("plain.bin")), "");
  // A file without version text gives an empty string, and a missing file gives "-1".
  EXPECT_EQ(GetFileVersionText(dir.File("missing.bin")), "-1");
}

TEST(Files, WriteFileAtomicReplacesWholeFile) {
  TempDir dir;
  std::string f = dir.File("a.cfg");
  ASSERT_TRUE(WriteFileAtomic(f, "first version, long"));
  ASSERT_TRUE(WriteFileAtomic(f, "second"));
  // The shorter second text replaces the whole file and leaves no tail of the first.
  EXPECT_EQ(ReadAll(f), "second");
  // Only the target file remains, with no temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(dir.File("no/such/dir/a.cfg"), "x", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
