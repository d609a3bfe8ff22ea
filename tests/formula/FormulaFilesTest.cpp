// The engine's files: raw data (.bin), the data export and formula files;
// the style attributes the renderer reads.
#include <gtest/gtest.h>

#include <cstring>

#include "FormulaTestSupport.h"
#include "Public/UFiles.h"
#include "Public/UTextCodec.h"
#include "formula/UFormulaStyle.h"
#include "support/TestSupport.h"

namespace {

// Host-byte-order bytes of a 32-bit integer and, below, of a double, for building raw files by
// hand.
std::string U32(uint32_t v) {
  return std::string(reinterpret_cast<const char*>(&v), 4);
}
std::string F64(double v) {
  return std::string(reinterpret_cast<const char*>(&v), 8);
}

// Lays out a raw file: the magic, the text length and text, the number 1, a name length that may
// disagree with the name, the name, a value count, the values, and an optional previous close of
// 1.25.
std::string RawFile(const std::string& magic, const std::string& text, const std::string& name,
                    uint32_t nameLength, const std::vector<double>& values, bool prevClose) {
  std::string bytes = magic + U32(static_cast<uint32_t>(text.size())) + text + U32(1) +
                      U32(nameLength) + name + U32(static_cast<uint32_t>(values.size()));
  for (double v : values) bytes += F64(v);
  if (prevClose) bytes += F64(1.25);
  return bytes;
}

TEST(RawDataFile, SaveAndLoadRoundTrip) {
  TempDir dir;
  TTestEngine e;
  EXPECT_FALSE(e.Gs.SaveRawData(dir.File("empty.bin")));  // no raw series: nothing written
  EXPECT_FALSE(FileExists(dir.File("empty.bin")));
  e.Feed("date", {20120101, 20120102});
  e.Feed("close", {1.5, 2.5});
  e.Gs.PrevClose = 1.25;
  ASSERT_TRUE(e.Gs.CompileText("TECHNAME:=中文;\r\nX:C*2;"));
  ASSERT_TRUE(e.Gs.SaveRawData(dir.File("a.bin")));
  std::string bytes = ReadAll(dir.File("a.bin"));
  std::string text = Utf8ToGbk("TECHNAME:=中文;\r\nX:C*2;");
  // Nine magic bytes plus the 32-bit text length make the 13-byte header, and the text is stored
  // in GBK.
  EXPECT_EQ(bytes.substr(0, 13), "MORVALINE" + U32(static_cast<uint32_t>(text.size())));
  EXPECT_EQ(bytes.substr(13, text.size()), text);

  TTestEngine loaded;
  ASSERT_TRUE(loaded.Gs.LoadRawData(dir.File("a.bin")));
  // Loading gives back the UTF-8 source, the previous close and both raw series, and recomputes X
  // as C*2, so 1.5 and 2.5 become 3 and 5.
  EXPECT_EQ(loaded.Gs.SourceText(), "TECHNAME:=中文;\r\nX:C*2;");
  EXPECT_EQ(loaded.Gs.PrevClose, 1.25);
  EXPECT_EQ(loaded.Gs.RawSeries().size(), 2u);
  ExpectSeries(loaded.Series("x"), {3, 5});
  EXPECT_EQ(loaded.Gs.TechName(), "中文");
}

TEST(RawDataFile, AcceptedAndRefusedFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  };
  // The 40-byte cut keeps the 34 bytes up to the value count plus 6 bytes of the first 8-byte
  // value: 9 magic, 4 + 4 text, 4 for the 1, 4 + 5 name, and 4 count.
  const Case cases[] = {
      {"lower-case magic", RawFile("morvaline", "X:C;", "close", 5, {1, 2}, true), true},
      {"no previous close", RawFile("MORVALINE", "X:C;", "close", 5, {1, 2}, false), true},
      {"wrong magic", RawFile("MORVALINX", "X:C;", "close", 5, {1, 2}, true), false},
      {"empty text", RawFile("MORVALINE", "", "close", 5, {1, 2}, true), false},
      {"name too long", RawFile("MORVALINE", "X:C;", std::string(2001, 'n'), 2001, {1}, true),
       false},
      {"name past the end", RawFile("MORVALINE", "X:C;", "close", 500, {1}, true), false},
      {"values past the end", RawFile("MORVALINE", "X:C;", "close", 5, {1, 2}, false).substr(0, 40),
       false},
      {"short file", "MORVAL", false},
  };
  for (const auto& c : cases) {
    WriteAll(dir.File("f.bin"), c.bytes);
    TTestEngine e;
    // Each engine starts with three close values and program Y:C, the state a refused file must
    // leave untouched.
    e.Feed("close", {7, 8, 9});
    ASSERT_TRUE(e.Gs.CompileText("Y:C;"));
    EXPECT_EQ(e.Gs.LoadRawData(dir.File("f.bin")), c.accepted) << c.what;
    if (c.accepted) {
      ExpectSeries(e.Series("x"), {1, 2});
      // strcmp is non-zero for every case except the one without a previous close, which keeps
      // kUnsetPrevClose instead of 1.25.
      EXPECT_EQ(e.Gs.PrevClose, std::strcmp(c.what, "no previous close") ? 1.25 : kUnsetPrevClose);
    } else {
      // Nothing changed.
      EXPECT_EQ(e.Gs.DataLength(), 3) << c.what;
      EXPECT_EQ(e.Gs.Program(), std::vector<std::string>{"Y:C"}) << c.what;
    }
  }
  // A series without values is a valid (empty) series.
  WriteAll(dir.File("empty.bin"), RawFile("MORVALINE", "X:C;", "close", 5, {}, true));
  TTestEngine empty;
  EXPECT_TRUE(empty.Gs.LoadRawData(dir.File("empty.bin")));
  EXPECT_EQ(empty.Gs.DataLength(), 0);
  // A value count above the series room is refused before anything is read.
  std::string huge = "MORVALINE" + U32(4) + "X:C;" + U32(1) + U32(5) + "close" + U32(0xFFFFFFFF);
  WriteAll(dir.File("huge.bin"), huge);
  TTestEngine e;
  EXPECT_FALSE(e.Gs.LoadRawData(dir.File("huge.bin")));
}

TEST(DataExport, TableOfRawAndComputedSeries) {
  TempDir dir;
  TTestEngine e;
  e.Feed("close", {1, 2});
  ASSERT_TRUE(e.Gs.CompileText("X:C*2+1;"));
  // The table lists the raw close, the temporary @_0_0 holding C*2, and the output x; row 1 reads
  // 1, 2, 3 and row 2 reads 2, 4, 5.
  ASSERT_TRUE(e.Gs.ExportData(dir.File("x.txt")));
  std::string header = Utf8ToGbk("序号") +
                       "  |               close|               @_0_0|"
                       "                   x|";
  // The dash rule is as many bytes long as the GBK header.
  std::string expected =
      header + "\r\n" + std::string(header.size(), '-') + "\r\n" +
      "1     |            1.000000|            2.000000|            3.000000|\r\n"
      "2     |            2.000000|            4.000000|            5.000000|\r\n";
  EXPECT_EQ(ReadAll(dir.File("x.txt")), expected);
}

TEST(FormulaFile, CompiledFromGbkOrUtf8AndRemembered) {
  TempDir dir;
  WriteAll(dir.File("a.wfc"), Utf8ToGbk("TECHTITLE:=均线;\r\nX:C;"));
  TTestEngine e;
  e.Feed("close", {1});
  ASSERT_TRUE(e.Gs.CompileFile(dir.File("a.wfc")));
  EXPECT_EQ(e.Gs.TechTitle(), "均线");
  EXPECT_EQ(e.Gs.FormulaFile(), dir.File("a.wfc"));
  ASSERT_TRUE(e.Gs.CompileFile(dir.File("a.wfc")));
  e.Gs.MessageContext = "P";
  // An unknown series still compiles, but the message handler gets a note prefixed with
  // MessageContext and the file path.
  WriteAll(dir.File("b.wfc"), "Y:=NOSUCH*2;");
  ASSERT_TRUE(e.Gs.CompileFile(dir.File("b.wfc")));
  EXPECT_EQ(e.Shown.back(), "P:" + dir.File("b.wfc") + "\n第1行发现错误:Y:=NOSUCH*2");
}

TEST(FormulaStyle, AttributesAndColours) {
  TPenStyle pen = ParseStyle("colorred,linethick3,linedashdot");
  // Colours come out with red in the low byte, so COLORRED is 0x0000FF.
  EXPECT_EQ(pen.Color, 0x0000FFu);
  EXPECT_EQ(pen.Width, 3);
  EXPECT_EQ(pen.Dash, TPenDash::DashDot);
  pen = ParseStyle("LINEDOT,LINETHICK12,COLOR00FF80,other");
  EXPECT_EQ(pen.Dash, TPenDash::Dot);
  // LINETHICK12 gives width 1, and the unknown item "other" leaves the other items' effects in
  // place.
  EXPECT_EQ(pen.Width, 1);
  EXPECT_EQ(pen.Color, 0x00FF80u);
  pen = ParseStyle("");
  EXPECT_EQ(pen.Color, kColorWhite);
  EXPECT_EQ(pen.Dash, TPenDash::Solid);
  EXPECT_EQ(ParseStyle("linedashdotdot").Dash, TPenDash::DashDotDot);
  EXPECT_EQ(ParseStyle("linedash").Dash, TPenDash::Dash);
  // Unknown names, non-hex digits and colorstick all give white, 0xFFFFFF.
  const std::pair<const char*, uint32_t> colours[] = {
      {"COLORYELLOW", 0x00FFFF}, {"colorlightmagenta", 0x800080}, {"COLORBROWN", 0x000080},
      {"COLORXYZ", 0xFFFFFF},    {"COLOR0000GG", 0xFFFFFF},       {"colorstick", 0xFFFFFF}};
  for (const auto& [item, value] : colours) EXPECT_EQ(ColorOfItem(item), value) << item;
  TTestEngine e;
  e.Feed("close", {1});
  ASSERT_TRUE(e.Gs.CompileText("UP:=RGB(255,0,0);"));
  auto params = [&](std::string_view name) { return e.Gs.ParamValue(name); };
  // A name that is a formula parameter resolves through its value, so RGB(255,0,0) gives 0x0000FF.
  // Other names go through the colour items, and unknown ones give kColorWhite.
  EXPECT_EQ(ResolveColorArgument("up", params), 0x0000FFu);
  EXPECT_EQ(ResolveColorArgument("colorgreen", params), 0x00FF00u);
  EXPECT_EQ(ResolveColorArgument("nosuch", params), kColorWhite);
}

}  // namespace
