// Indicator definitions, Chart.ind and chartind.dat.
#include <gtest/gtest.h>

#include "Public/UTextCodec.h"
#include "formula/UIndicators.h"
#include "support/TestSupport.h"

namespace {

// The header lines, the two INPUT lines, the program line and the star-prefixed remark lines all
// end in CRLF, because FullText must give this text back byte for byte.
const char* const kMacdText =
    "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同;\r\nTECHGROUP:=趋向类指标;\r\nTECHWIN:=1;\r\n"
    "SHORT:=INPUT(2,200,12,12);\r\nLONG:=INPUT(2,200,26,26);\r\n"
    "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n*用法\r\n*金叉买入\r\n";

TEST(Indicator, ParseAndFullTextRoundTrip) {
  TIndicator ind;
  // Blank and whitespace-only lines are appended so the test shows that Parse drops them: Remark
  // still ends at the last star line, and FullText still equals kMacdText.
  ind.Parse(std::string(kMacdText) + "\r\n   \r\n");
  EXPECT_EQ(ind.SName, "MACD");
  EXPECT_EQ(ind.STitle, "平滑异同");
  EXPECT_EQ(ind.GroupName, "趋向类指标");
  EXPECT_FALSE(ind.MainWin);
  ASSERT_EQ(ind.Parameters.Count(), 2);
  const TIndPara& p = *ind.Parameters.Items(0);
  EXPECT_EQ(p.SName, "SHORT");
  // A parameter that has no title of its own takes its name as its title.
  EXPECT_EQ(p.STitle, "SHORT");
  // INPUT(2,200,12,12) fills range start, range end, default and current value, in that order.
  EXPECT_EQ(std::vector<std::string>({p.VRangeS, p.VRangeE, p.VDefault, p.Value}),
            std::vector<std::string>({"2", "200", "12", "12"}));
  EXPECT_EQ(ind.SProgram, "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n");
  EXPECT_EQ(ind.Remark, "*用法\r\n*金叉买入\r\n");
  EXPECT_EQ(ind.FullText(), kMacdText);
  // ProgramText keeps the name, title and INPUT lines and the program, and leaves out TECHGROUP,
  // TECHWIN and the remark.
  EXPECT_EQ(ind.ProgramText(),
            "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同;\r\nSHORT:=INPUT(2,200,12,12);\r\n"
            "LONG:=INPUT(2,200,26,26);\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n");
}

TEST(Indicator, TechWinDecidesThePane) {
  const std::pair<const char*, bool> cases[] = {
      {"TECHWIN:=1;", false}, {"TECHWIN:=0;", true}, {"TECHWIN:=x;", true}, {"TECHWIN:=2", false}};
  for (const auto& [line, mainWin] : cases) {
    TIndicator ind;
    // MainWin starts at the opposite of the expected value, so each case proves that Parse set it
    // rather than left it alone.
    ind.MainWin = !mainWin;
    ind.Parse(line);
    EXPECT_EQ(ind.MainWin, mainWin) << line;
  }
}

TEST(Indicators, FindIndexOfAddAndCopy) {
  TIndicators list;
  list.AddIndicator("MACD", kMacdText);
  list.AddIndicator("TEST", "");
  // Name lookups ignore letter case; an unknown name gives -1.
  EXPECT_EQ(list.IndexOf("test"), 1);
  EXPECT_EQ(list.IndexOf("none"), -1);
  EXPECT_EQ(list.Find("macd")->Parameters.Count(), 2);
  // An empty definition text leaves the title empty.
  EXPECT_EQ(list.Find("TEST")->STitle, "");
  TIndicators copy;
  copy.Assign(list);
  // The source is changed after Assign, and the copy still gives the original text, so Assign
  // copies the parameters rather than sharing them.
  list.Find("MACD")->Parameters.Items(0)->Value = "5";
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Find("MACD")->FullText(), kMacdText);
}

TEST(Indicators, ChartIndRoundTripAndStructure) {
  TempDir dir;
  TIndicators list;
  // The DIF series on MACD is there to check that series are written under Serieses.
  list.AddIndicator("MACD", kMacdText)->Serieses.Add()->SName = "DIF";
  list.AddIndicator("MA", "TECHWIN:=0;\r\nMA5:MA(C,5);");
  ASSERT_TRUE(list.Save(dir.File("Chart.ind")));
  std::string xml = ReadAll(dir.File("Chart.ind"));
  // rfind with position 0 only matches at the start, so the declaration must be the very first
  // bytes.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  // Each nesting level is indented by two spaces, and elements are written in a fixed order,
  // starting with GroupName.
  EXPECT_NE(xml.find("<StyleSheets>\n  <ChartIndicators>\n    <TIndicator>\n"
                     "      <GroupName>趋向类指标</GroupName>"),
            std::string::npos);
  // Booleans are written as False and True.
  EXPECT_NE(xml.find("<MainWin>False</MainWin>"), std::string::npos);
  EXPECT_NE(xml.find("<Serieses>\n        <TIndSerie>\n          <SName>DIF</SName>"),
            std::string::npos);

  TIndicators loaded;
  ASSERT_TRUE(loaded.Load(dir.File("Chart.ind")));
  // Load remembers the path, which lets the argument-free Save further down write back to the same
  // file.
  EXPECT_EQ(loaded.FileName, dir.File("Chart.ind"));
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Items(0)->FullText(), kMacdText);
  EXPECT_EQ(loaded.Items(0)->Serieses.Count(), 1);
  EXPECT_TRUE(loaded.Items(1)->MainWin);
  EXPECT_EQ(loaded.Items(1)->SProgram, "MA5:MA(C,5);\r\n");
  loaded.Items(1)->STitle = "均线";
  ASSERT_TRUE(loaded.Save());  // the remembered path
  TIndicators again;
  ASSERT_TRUE(again.Load(dir.File("Chart.ind")));
  EXPECT_EQ(again.Items(1)->STitle, "均线");
}

TEST(Indicators, LoadingRules) {
  TempDir dir;
  TIndicators list;
  list.AddIndicator("KEEP", "");
  // A missing file fails and leaves the current list untouched.
  EXPECT_FALSE(list.Load(dir.File("missing.ind")));
  EXPECT_EQ(list.Count(), 1);

  // A GBK declaration is honoured; nameless parameters and series are dropped.
  std::string gbk = Utf8ToGbk(
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<StyleSheets><ChartIndicators><TIndicator>"
      "<GroupName>其他指标</GroupName><SName>X</SName><MainWin>True</MainWin>"
      "<Parameters><TIndPara><STitle>无名</STitle></TIndPara>"
      "<TIndPara><SName>N</SName><Value>5</Value></TIndPara></Parameters>"
      "<Serieses><TIndSerie><STitle>t</STitle></TIndSerie></Serieses>"
      "</TIndicator></ChartIndicators></StyleSheets>");
  WriteAll(dir.File("gbk.ind"), gbk);
  // A successful load replaces the list: KEEP is gone, and only the file's one indicator is left.
  ASSERT_TRUE(list.Load(dir.File("gbk.ind")));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->GroupName, "其他指标");
  ASSERT_EQ(list.Items(0)->Parameters.Count(), 1);
  EXPECT_EQ(list.Items(0)->Parameters.Items(0)->Value, "5");
  EXPECT_EQ(list.Items(0)->Serieses.Count(), 0);

  WriteAll(dir.File("bad.ind"), "<StyleSheets><ChartIndicators><TIndicator>");
  // Truncated XML fails and keeps what the previous load gave.
  EXPECT_FALSE(list.Load(dir.File("bad.ind")));
  EXPECT_EQ(list.Items(0)->SName, "X");
}

TEST(PaneTemplate, RoundTrip) {
  TempDir dir;
  // Names are trimmed and upper-cased, and each is written on its own CRLF-ended line; W&R passes
  // through unchanged.
  ASSERT_TRUE(SavePaneTemplate(dir.File("chartind.dat"), {"ma", "W&R", " kdj "}));
  EXPECT_EQ(ReadAll(dir.File("chartind.dat")), "MA\r\nW&R\r\nKDJ\r\n");
  std::vector<std::string> names;
  ASSERT_TRUE(LoadPaneTemplate(dir.File("chartind.dat"), names));
  EXPECT_EQ(names, (std::vector<std::string>{"MA", "W&R", "KDJ"}));
  // A missing file returns false.
  EXPECT_FALSE(LoadPaneTemplate(dir.File("none.dat"), names));
}

}  // namespace
