/*
 * Tests how TSoftDistribution reads and writes a profile whose bytes are a property record
 * followed by two pictures, each given as a 32-bit length and then its bytes. Record() saves a
 * profile and removes the two zero lengths at the end, so each test can add its own picture bytes
 * built with Le32. The tests cover the property order, how picture class names and lengths are
 * handled, the result and partial state after damaged input, the record size cap, placeholder
 * replacement, the trading-site and payment accessors, and the shipped demo profile.
 */
#include <gtest/gtest.h>

#include "Public/USoftDistribution.h"
#include "support/TestSupport.h"

namespace {

// Starts with the GIF89a signature and adds 10 filler bytes, 16 bytes in all.
const std::string kGif = std::string("GIF89a") + std::string(10, '\x01');
// Starts with the JPEG start-of-image marker bytes FF D8 FF E0.
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg-bytes";

// Writes the value as four little-endian bytes: Le32(16) gives 10 00 00 00. A negative value goes
// through uint32_t, so Le32(-5) gives FB FF FF FF.
std::string Le32(int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// The record of a profile with a few properties set.
std::string Record(const std::string& softClass = "TGIFImage",
                   const std::string& compClass = "TJPEGImage") {
  TSoftDistribution p;
  p.SoftName = "Corvanta";
  p.CompShortName = "Demo";
  p.TradeHost = "127.0.0.1";
  p.TradePort = 4791;
  p.ImgSoftTitleClassName = softClass;
  p.ImgCompTitleClassName = compClass;
  std::string bytes;
  // A failed save inside this helper is reported in whichever test called it.
  EXPECT_TRUE(p.SaveToBytes(bytes));
  return bytes.substr(0, bytes.size() - 8);  // without the two zero lengths
}

// Keeps the table order, so the comparison below checks both the order and the count.
std::vector<std::string> Names(const TPropertyTable& t) {
  std::vector<std::string> out;
  for (const auto& p : t.Properties()) out.push_back(p.Name);
  return out;
}

TEST(SoftDistribution, WireOrderIsTheFileOrder) {
  // The names are in case-insensitive alphabetical order, so CompanyName comes before
  // CompHomepage, which plain byte order would swap.
  const std::vector<std::string> expected = {
      "AdminUpdateFile", "ClientUpdateFile", "CompanyName", "CompHomepage", "CompShortName",
      "CustPayType", "CustPayUrl", "DataHost", "DataHost2", "DataPort", "DataPort2",
      "ImgCompTitleClassName", "ImgSoftTitleClassName", "ManageUpdateFile", "SoftHelpUrl",
      "SoftName", "SoftStatement", "TickHPort", "TickHPort2", "TickHPort3", "TickHPort4",
      "TickHPort5", "TickPort", "TickPort2", "TickPort3", "TickPort4", "TickPort5", "TradeHost",
      "TradeHost2", "TradeHost2B", "TradeHost3", "TradeHost3B", "TradeHost4", "TradeHost4B",
      "TradeHost5", "TradeHost5B", "TradeHostB", "TradeHostName", "TradeHostName2",
      "TradeHostName3", "TradeHostName4", "TradeHostName5", "TradePort", "TradePort2",
      "TradePort3", "TradePort4", "TradePort5", "UpdateHost", "UpdatePort", "UserRegType",
      "UserRegUrl"};
  EXPECT_EQ(Names(TSoftDistribution::PropertyTable()), expected);
}

TEST(SoftDistribution, LoadsRecordAndBothPictures) {
  TempDir dir;
  const std::string file = dir.File("Distribution.dst");
  // The bytes after the second picture must not stop the load from being Complete.
  WriteAll(file, Record() + Le32(static_cast<int32_t>(kGif.size())) + kGif +
                     Le32(static_cast<int32_t>(kJpeg.size())) + kJpeg + "trailing");
  TSoftDistribution p;
  ASSERT_EQ(p.LoadFromFile(file), TDstLoadResult::Complete);
  EXPECT_EQ(p.SoftName, "Corvanta");
  EXPECT_EQ(p.TradePort, 4791);
  EXPECT_EQ(p.SoftTitleImage.Format, TImageFormat::Gif);
  EXPECT_EQ(p.SoftTitleImage.Bytes, kGif);
  EXPECT_EQ(p.CompTitleImage.Format, TImageFormat::Jpeg);
  EXPECT_EQ(p.CompTitleImage.Bytes, kJpeg);

  // Loading again starts afresh.
  WriteAll(file, Record() + Le32(0) + Le32(0));
  ASSERT_EQ(p.LoadFromFile(file), TDstLoadResult::Complete);
  EXPECT_TRUE(p.SoftTitleImage.Empty());
  EXPECT_TRUE(p.CompTitleImage.Empty());
  // This holds because the same record is written again, not because old properties survive the
  // reload.
  EXPECT_EQ(p.SoftName, "Corvanta");
}

TEST(SoftDistribution, PictureClassNamesAndLengths) {
  // The class names in the record choose each picture's format, and the lengths decide whether
  // bytes follow.
  struct Case {
    const char* what;
    std::string softClass, compClass;
    std::string tail;
    TImageFormat soft, comp;
  } cases[] = {
      {"zero lengths", "TGIFImage", "TJPEGImage", Le32(0) + Le32(0), TImageFormat::None,
       TImageFormat::None},
      {"negative length means absent", "TGIFImage", "TJPEGImage",
       Le32(-5) + Le32(static_cast<int32_t>(kJpeg.size())) + kJpeg, TImageFormat::None,
       TImageFormat::Jpeg},
      {"class names in any case", "tgifimage", "tjpegimage",
       Le32(static_cast<int32_t>(kGif.size())) + kGif + Le32(static_cast<int32_t>(kJpeg.size())) +
           kJpeg,
       TImageFormat::Gif, TImageFormat::Jpeg},
      {"unknown class skips its bytes", "TPngImage", "TBitmap",
       Le32(3) + "png" + Le32(4) + "BMxx", TImageFormat::None, TImageFormat::Bitmap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSoftDistribution p;
    ASSERT_EQ(p.LoadFromBytes(Record(c.softClass, c.compClass) + c.tail), TDstLoadResult::Complete);
    EXPECT_EQ(p.SoftTitleImage.Format, c.soft);
    // Empty() must agree with the format, so an absent or skipped picture keeps no bytes either.
    EXPECT_EQ(p.SoftTitleImage.Empty(), c.soft == TImageFormat::None);
    EXPECT_EQ(p.CompTitleImage.Format, c.comp);
    EXPECT_EQ(p.CompTitleImage.Empty(), c.comp == TImageFormat::None);
  }
}

TEST(SoftDistribution, DamagedFilesKeepWhatWasReadAndSaySo) {
  const std::string gif = Le32(static_cast<int32_t>(kGif.size())) + kGif;
  struct Case {
    const char* what;
    std::string bytes;
    TDstLoadResult result;
    bool haveRecord, haveSoft;
  } cases[] = {
      {"empty file", "", TDstLoadResult::BadRecord, false, false},
      {"record only", Record(), TDstLoadResult::Truncated, true, false},
      {"ends inside the first length", Record() + "\x05\x00", TDstLoadResult::Truncated, true,
       false},
      {"ends before the second length", Record() + gif, TDstLoadResult::Truncated, true, true},
      {"ends inside the second picture", Record() + gif + Le32(100) + "\xFF\xD8",
       TDstLoadResult::Truncated, true, true},
      {"picture length above the cap", Record() + Le32(TSoftDistribution::kMaxDistImageSize + 1),
       TDstLoadResult::ImageTooLarge, true, false},
      {"garbage", std::string(64, '\x7F'), TDstLoadResult::BadRecord, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSoftDistribution p;
    std::string error;
    EXPECT_EQ(p.LoadFromBytes(c.bytes, &error), c.result);
    // Every failure is expected to set an error text.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(p.SoftName == "Corvanta", c.haveRecord);
    EXPECT_EQ(p.SoftTitleImage.Bytes == kGif, c.haveSoft);
    // No case here reaches a complete second picture.
    EXPECT_TRUE(p.CompTitleImage.Empty());
  }
}

TEST(SoftDistribution, ARecordBrokenHalfWayKeepsTheEarlierProperties) {
  // AdminUpdateFile "ab", ClientUpdateFile "x", then a count far beyond the file.
  const std::string bytes = Le32(2) + "ab" + Le32(1) + "x" + Le32(0x7FFFFFFF) + "rest";
  TSoftDistribution p;
  EXPECT_EQ(p.LoadFromBytes(bytes), TDstLoadResult::BadRecord);
  EXPECT_EQ(p.AdminUpdateFile, "ab");
  EXPECT_EQ(p.ClientUpdateFile, "x");
  // CompanyName is the third property, the one whose length was impossible, so it stays unset.
  EXPECT_TRUE(p.CompanyName.empty());
}

TEST(SoftDistribution, MissingFileCannotOpen) {
  TempDir dir;
  TSoftDistribution p;
  std::string error;
  EXPECT_EQ(p.LoadFromFile(dir.File("none.dst"), &error), TDstLoadResult::CannotOpen);
  // The error text names the file that could not be opened.
  EXPECT_NE(error.find("none.dst"), std::string::npos);
}

TEST(SoftDistribution, SaveRefusesARecordTheReaderCouldNotRead) {
  TSoftDistribution p;
  // The statement alone is kMaxRecordSize bytes, so the length fields of all properties push the
  // record past the cap.
  p.SoftStatement.assign(TSoftDistribution::kMaxRecordSize, 'x');
  std::string bytes, error;
  EXPECT_FALSE(p.SaveToBytes(bytes, &error));
  EXPECT_NE(error.find("8192"), std::string::npos);
}

TEST(SoftDistribution, StatementReplacesThePlaceholderInAnyCase) {
  TSoftDistribution p;
  p.CompShortName = "Gold <CompShortName> Ltd";
  p.SoftStatement = "<b><CompShortName></b> 贵金属 <compshortname>.";
  // The match ignores case, and each match is replaced once without scanning the inserted text
  // again. The inserted text holds "<CompShortName>" itself and that stays in the result.
  EXPECT_EQ(p.Statement(), "<b>Gold <CompShortName> Ltd</b> 贵金属 Gold <CompShortName> Ltd.");
}

TEST(SoftDistribution, TradingSitesAndLines) {
  TSoftDistribution p;
  p.TradeHostName = "One";
  p.TradeHost = "10.0.0.1";
  p.TradeHostB = "10.0.1.1";
  p.TradePort = 4791;
  p.TickPort = 4792;
  p.TradeHostName3 = "";
  p.TradeHost3 = "10.0.0.3";
  p.TradeHost3B = "10.0.1.3";
  p.TradePort3 = 5791;
  p.TickPort3 = 5792;
  p.DataHost = "d1";
  p.DataHost2 = "d2";

  // Site(n) gathers TradeHostName, TradeHost, TradeHostB and the ports carrying suffix n, with no
  // suffix for site 1.
  const TTradeSite one = p.Site(1);
  EXPECT_EQ(one.Name, "One");
  EXPECT_EQ(one.HostFor(1), "10.0.0.1");
  EXPECT_EQ(one.HostFor(2), "10.0.1.1");
  EXPECT_EQ(one.HostFor(0), "10.0.1.1");
  EXPECT_EQ(one.TickPort, 4792);
  const TTradeSite three = p.Site(3);
  EXPECT_EQ(three.Index, 3);
  EXPECT_TRUE(three.Name.empty());
  EXPECT_EQ(three.HostB, "10.0.1.3");
  EXPECT_EQ(three.TradePort, 5791);
  EXPECT_EQ(three.TickPort, 5792);
  EXPECT_TRUE(p.Site(2).Host.empty());
  // A site number past 5 gives a site whose Index is 0.
  EXPECT_EQ(p.Site(6).Index, 0);
  EXPECT_EQ(p.DataHostFor(1), "d1");
  EXPECT_EQ(p.DataHostFor(2), "d2");
}

TEST(SoftDistribution, PaymentActions) {
  struct Case {
    int32_t payType;
    std::string payUrl, host4B, host5B;
    TPayAction first, second;
  } cases[] = {
      {0, "http://pay/%s", "", "", {TPayActionKind::FundDialog, "http://pay/%s"}, {}},
      {1, "http://pay/?a=%s&b=%s", "0", "http://fund",
       {TPayActionKind::OpenUrl, "http://pay/?a=AB12&b=AB12"}, {TPayActionKind::FundDialog, "http://fund"}},
      {2, "pay.exe %S", "1", "http://fund/%s", {TPayActionKind::ShellOpen, "pay.exe %S"},
       {TPayActionKind::OpenUrl, "http://fund/AB12"}},
      {1, "http://pay", "", "fund.exe", {TPayActionKind::OpenUrl, "http://pay"},
       {TPayActionKind::ShellOpen, "fund.exe"}},
      {1, "", "127.0.0.2", "http://fund", {TPayActionKind::OpenUrl, ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payUrl + " | " + c.host4B + " | " + c.host5B);
    TSoftDistribution p;
    p.CustPayType = c.payType;
    p.CustPayUrl = c.payUrl;
    p.TradeHost4B = c.host4B;
    p.TradeHost5B = c.host5B;
    const TPayAction first = p.FirstPayAction("ab12");
    EXPECT_EQ(first.Kind, c.first.Kind);
    EXPECT_EQ(first.Target, c.first.Target);
    // Visibility depends only on TradeHost5B being non-empty, even in the last case where the
    // action itself is empty.
    EXPECT_EQ(p.SecondPayActionVisible(), !c.host5B.empty());
    const TPayAction second = p.SecondPayAction("ab12");
    EXPECT_EQ(second.Kind, c.second.Kind);
    EXPECT_EQ(second.Target, c.second.Target);
  }
}

TEST(SoftDistribution, ShippedDemoProfile) {
  TSoftDistribution p;
  // CORVANTA_DIST_DIR must be defined at build time as the folder holding the shipped profile.
  ASSERT_EQ(p.LoadFromFile(std::string(CORVANTA_DIST_DIR) + "/Distribution.dst"),
            TDstLoadResult::Complete);
  EXPECT_EQ(p.CompShortName, "Corvanta Demo");
  EXPECT_EQ(p.Statement().find("<CompShortName>"), std::string::npos);
  EXPECT_NE(p.Statement().find("Corvanta Demo"), std::string::npos);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(p.Site(n).Name.empty());
    EXPECT_EQ(p.Site(n).HostFor(1), "127.0.0.1");
    EXPECT_EQ(p.Site(n).TradePort, 4791);
    EXPECT_EQ(p.Site(n).TickPort, 4792);
  }
  // Site 1's B host differs from its A host, while all five A hosts are the same.
  EXPECT_EQ(p.Site(1).HostFor(2), "127.0.0.2");
  EXPECT_EQ(p.DataHostFor(1), "127.0.0.1");
  EXPECT_EQ(p.DataPort, 4793);
  EXPECT_EQ(p.UserRegType, 0);
  EXPECT_EQ(p.SoftTitleImage.Format, TImageFormat::Gif);
  EXPECT_EQ(p.CompTitleImage.Format, TImageFormat::Jpeg);
  EXPECT_FALSE(p.SecondPayActionVisible());
}

}  // namespace
