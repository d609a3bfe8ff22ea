// Running compiled programs: the built-in functions' numeric examples, the
// operators, the output list, parameters and the run's failures.
#include <gtest/gtest.h>

#include <cmath>

#include "FormulaTestSupport.h"

namespace {

using Values = std::vector<double>;

// Each case runs on its own engine and is compared value by value, within 1e-9, against the X the
// formula computes.
struct TFunctionCase {
  const char* formula;  // assigns X
  Values input;         // fed as CLOSE (and X0 / X1 when given)
  Values expected;
};

TEST(FormulaRun, FunctionExamples) {
  // Five equal values: FILTER(C,2) keeps bar 0, blanks the two bars after it, then keeps bar 3 and
  // blanks bar 4.
  const Values ones = {1, 1, 1, 1, 1};
  // Early bars use only the bars there so far: MA(C,5) over 1..6 gives 1, 1.5, 2 and so on, and
  // bar 5 averages 2..6 to 4. DMA(C,0.5) blends half the close with half its last result:
  // 0.5*4+0.5*2=3, then 0.5*8+0.5*3=5.5. SMA(C,3,1) starts from 0, so bar 0 is (3+2*0)/3=1.
  // REF(C,-1) reads the next bar and gives 0 where none is left. HHV(C,2) at bar 3 spans bars 1..3
  // and gives 5.
  const TFunctionCase cases[] = {
      {"X:=MA(C,5);", {1, 2, 3, 4, 5, 6}, {1, 1.5, 2, 2.5, 3, 4}},
      {"X:=MA(C,10);", {2, 4}, {2, 3}},
      {"X:=EMA(C,3);", {10, 20, 30, 40}, {10, 20, 80.0 / 3, 33.0 + 1.0 / 3}},
      {"X:=EXPMA(C,3);", {10, 20, 30, 40}, {10, 20, 80.0 / 3, 33.0 + 1.0 / 3}},
      {"X:=SMA(C,3,1);", {3, 6, 9}, {1, (6 + 2 * 1.0) / 3, (9 + 2 * (8.0 / 3)) / 3}},
      {"X:=DMA(C,0.5);", {2, 4, 8}, {2, 3, 5.5}},
      {"X:=WMA(C,3);", {1, 2, 3, 4}, {1, 5.0 / 3, 14.0 / 6, 20.0 / 6}},
      {"X:=XMA(C,3);", {1, 2, 3, 10}, {1.5, 2, 5, 6.5}},
      {"X:=SUM(C,2);", {1, 2, 3, 4}, {1, 3, 5, 7}},
      {"X:=SUM(C,0);", {1, 2, 3, 4}, {1, 3, 6, 10}},
      {"X:=REF(C,2);", {5, 6, 7, 8}, {5, 5, 5, 6}},
      {"X:=REF(C,-1);", {5, 6, 7}, {6, 7, 0}},
      {"X:=HHV(C,2);", {1, 5, 2, 3, 1, 0}, {1, 5, 5, 5, 3, 3}},
      {"X:=HHV(C,0);", {4, 1, 3}, {4, 1, 3}},
      {"X:=HHV(C,2);", {-2e6, -3e6}, {-1e6, -1e6}},
      {"X:=LLV(C,1);", {3, 1, 2, 5}, {3, 1, 1, 2}},
      {"X:=HHVBARS(C,5);", {1, 3, 3, 2}, {0, 1, 1, 1}},
      {"X:=LLVBARS(C,1);", {3, 1, 2, 5}, {0, 1, 1, 2}},
      {"X:=COUNT(C>2,3);", {3, 3, 3, 1, 1}, {1, 2, 3, 2, 1}},
      {"X:=FILTER(C,2);", ones, {1, 0, 0, 1, 0}},
      {"X:=BACKSET(C=1,2);", {0, 1, 0, 0, 0, 1}, {1, 1, 0, 1, 1, 1}},
      {"X:=BARSLAST(C>0);", {0, 1, 0, 0, 1, 0}, {0, 0, 1, 2, 3, 1}},
      {"X:=BARSSINCE(C>0);", {0, 1, 0, 1}, {0, 0, 1, 1}},
      {"X:=BARSLASTCOUNT(C);", {1, 1, 0, 2}, {1, 2, 0, 1}},
      {"X:=BARSCOUNT(C);", {9, 9, 9}, {1, 2, 3}},
      {"X:=SUMBARS(C,4);", {1, 2, 3, 1}, {0, 1, 1, 2}},
      {"X:=EXIST(C>2,2);", {3, 1, 1, 5}, {1, 1, 0, 1}},
      {"X:=EVERY(C>2,2);", {3, 3, 1, 3, 3, 3}, {0, 1, 0, 0, 1, 1}},
      {"X:=LAST(C>2,2,1);", {3, 3, 1, 3, 3}, {0, 0, 1, 0, 0}},
      {"X:=UPNDAY(C,2);", {1, 2, 3, 2, 3, 4}, {0, 0, 1, 0, 0, 1}},
      {"X:=DOWNNDAY(C,1);", {3, 2, 2, 1}, {0, 1, 0, 1}},
      {"X:=NDAY(C,2,2);", {3, 3, 1, 3, 3}, {0, 1, 0, 0, 1}},
      {"X:=CROSS(C,2);", {3, 1, 3, 3}, {0, 0, 1, 0}},
      {"X:=BETWEEN(C,1,3);", {2, 1, 3, 0}, {1, 0, 0, 0}},
      {"X:=IF(C>1,C,-1);", {1, 2}, {-1, 2}},
      {"X:=ABS(C);", {-2, 3}, {2, 3}},
      {"X:=REVERSE(C);", {-2, 3}, {2, -3}},
      {"X:=NOT(C);", {0, 3}, {1, 0}},
      {"X:=SGN(C);", {-2, 0, 3}, {-1, 0, 1}},
      {"X:=SQRT(C);", {4, 9}, {2, 3}},
      {"X:=LN(C);", {100, 1000}, {2, 3}},
      {"X:=LOG(C);", {100}, {2}},
      {"X:=SIN(C);", {90, 0}, {1, 0}},
      {"X:=COS(C);", {0}, {1}},
      {"X:=ASIN(C);", {0}, {0}},
      {"X:=CEILING(C);", {1.2, -1.2}, {2, -1}},
      {"X:=FLOOR(C);", {1.2, -1.2}, {1, -2}},
      {"X:=INTPART(C);", {1.7, -1.7}, {1, -1}},
      {"X:=MAX(C,2);", {1, 3}, {2, 3}},
      {"X:=MIN(C,2);", {1, 3}, {1, 2}},
      {"X:=POW(C,2);", {3, -2}, {9, 4}},
      {"X:=MOD(C,3);", {7, -7, 7.9}, {1, -1, 1}},
      {"X:=SLOPE(C,2);", {1, 2, 3, 5}, {1, 3, 3, 5}},
      {"X:=FORECAST(C,2);", {1, 4}, {1, 3 * 3 - 2 * 2.5}},
      {"X:=1/0;", {1, 2}, {0, 0}},
      {"X:=0.5&1;", {1}, {0}},
      {"X:=2|1;", {1}, {3}},
      {"X:=C&&1;", {3, 2}, {1, 0}},
      {"X:=2^C;", {3, 0.5}, {8, std::sqrt(2.0)}},
      {"X:=1+2*3;", {1}, {7}},
      {"X:=8-2-1;", {1}, {5}},
      {"X:=8/2/2;", {1}, {2}},
      {"X:=1&0|1;", {1}, {1}},
      {"X:=-C;", {1, -2}, {-1, 2}},
      {"X:=-C*2+1;", {1}, {-1}},
      {"X:=C>=2;", {1, 2, 3}, {0, 1, 1}},
      {"X:=C=2;", {1, 2}, {0, 1}},
  };
  // A fresh engine per case keeps one case's series from reaching the next.
  for (const auto& c : cases) {
    TTestEngine e;
    e.Feed("close", c.input);
    // Every failure in this iteration is tagged with the formula.
    SCOPED_TRACE(c.formula);
    ExpectSeries(e.Eval(c.formula), c.expected, 1e-9);
    // Run returns how many program lines it ran, so a run that finishes returns the program's
    // size.
    EXPECT_EQ(e.Gs.Run(), static_cast<int>(e.Gs.Program().size()));
  }
}

// HHV(H,N) looks back over N+1 bars, the current one included. N=0 gives each bar itself.
TEST(FormulaRun, HhvCoversNPlusOneBars) {
  TTestEngine e;
  Values h(12, 0.0);
  h[7] = 9;  // in HHV(H,3)'s window at bar 10 (bars 7..10), not at bar 11
  e.Feed("close", h);
  e.Feed("high", h);
  Values x = e.Eval("X:=HHV(H,3);");
  // Bar 10's window, bars 7..10, holds the 9.
  EXPECT_EQ(x[10], 9);
  // Bar 11's window, bars 8..11, no longer does.
  EXPECT_EQ(x[11], 0);
  ExpectSeries(e.Eval("X:=HHV(H,0);"), h);
}

// STD(C,20) works on 19 values. It takes the mean of bars i-18..i and divides the squared
// deviations by 18. Bars before 19 repeat bar 19's value.
TEST(FormulaRun, StatisticsUseNMinusOneValues) {
  Values c(30);
  // Uneven closes, so no window gives a zero deviation.
  for (int i = 0; i < 30; ++i) c[i] = 100 + std::sin(i) * 3 + i * 0.1;
  TTestEngine e;
  e.Feed("close", c);
  Values std20 = e.Eval("X:=STD(C,20);");
  for (int i = 19; i < 30; ++i) {
    double mean = 0, ss = 0;
    for (int j = i - 18; j <= i; ++j) mean += c[j] / 19;
    for (int j = i - 18; j <= i; ++j) ss += (c[j] - mean) * (c[j] - mean);
    EXPECT_NEAR(std20[i], std::sqrt(ss / 18), 1e-9);
  }
  for (int i = 0; i < 19; ++i) EXPECT_EQ(std20[i], std20[19]);
  Values ad = e.Eval("X:=AVEDEV(C,4);");
  // AVEDEV(C,4) at bar 3 covers only bars 1..3. The absolute deviations are summed and not divided
  // by their count.
  double mean = (c[1] + c[2] + c[3]) / 3;
  EXPECT_NEAR(ad[3], std::fabs(c[1] - mean) + std::fabs(c[2] - mean) + std::fabs(c[3] - mean),
              1e-9);
  Values varp = e.Eval("X:=VARP(C,3);");
  // Two values d apart: VARP(C,3) at bar 5 gives d*d/4, the mean squared deviation of c[4] and
  // c[5].
  EXPECT_NEAR(varp[5], (c[4] - c[5]) * (c[4] - c[5]) / 4, 1e-9);
  Values devsq = e.Eval("X:=DEVSQ(C,3);");
  // DEVSQ sums those squared deviations: 2*(d/2)^2 = d*d/2.
  EXPECT_NEAR(devsq[5], (c[4] - c[5]) * (c[4] - c[5]) / 2, 1e-9);
  TTestEngine shortData;
  shortData.Feed("close", {1, 2});
  // With fewer bars than the window, every STD value is 0.
  ExpectSeries(shortData.Eval("X:=STD(C,5);"), {0, 0});
}

// Each bad formula sits between A:C; and B:C;. Compiling still succeeds and the run stops at the
// call, with LastError holding the exact message. The message is not shown, only A is output, and
// X is never defined. Names are looked up in lower case.
TEST(FormulaRun, InvalidArgumentsFailTheCallNamingTheArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"X:=MA(C,0);", "MA参数0必须大于0!"},
      {"X:=WMA(C,-1);", "WMA参数-1必须大于0!"},
      {"X:=STD(C,2);", "STD参数2必须大于2!"},
      {"X:=VAR(C,1);", "VAR参数1必须大于2!"},
      {"X:=SLOPE(C,1);", "SLOPE参数1必须大于1!"},
      {"X:=MOD(C,0);", "MOD参数0不能为0!"},
      {"X:=LOG(C-5);", "LOG参数@_0_1超出定义域!"},
      {"X:=SQRT(0-C);", "SQRT参数@_0_1超出定义域!"},
      {"X:=ASIN(C*100);", "ASIN参数@_0_1超出定义域!"},
      {"X:=EXP(C*1000);", "EXP参数@_0_1的结果超出范围!"},
      {"X:=INPUT(1,100,2.5,20);", "INPUT参数2.5不是整数!"},
      {"X:=EXIST(C,0);", "EXIST(X,N) N不能小于1!"},
      {"X:=MA(NOSUCH,5);", "nosuch未定义!"},
      {"X:=SMA(NOSUCH,5,1);", "nosuch没有定义!"},
      {"X:=MA(C);", "MA缺少第2个参数!"},
      {"X:=WINNER(C);", "尚不支持: winner函数 !"},
      {"X:=FINANCE(1);", "没有财务数据,不能使用:FINANCE!"},
  };
  for (const auto& [formula, message] : cases) {
    TTestEngine e;
    e.Feed("close", {1, 2, 3});
    EXPECT_TRUE(e.Gs.CompileText(std::string("A:C;") + formula + "B:C;")) << formula;
    EXPECT_EQ(e.Gs.LastError(), message) << formula;
    EXPECT_TRUE(e.Shown.empty()) << formula;
    // The run stops at the call; what came before stays.
    EXPECT_EQ(e.Gs.Outputs().size(), 1u) << formula;
    EXPECT_EQ(e.Gs.FindSeries("x"), nullptr) << formula;
  }
}

// A failing operation is shown as the message context, a colon, a newline and the text. The line
// number counts from 1 across CRLF breaks and is followed by the line without its semicolon. Run
// then returns 1, the lines before the failure. A program whose first line fails returns 0.
TEST(FormulaRun, OperationFailuresShowTheLine) {
  TTestEngine e;
  e.Feed("close", {1, 2});
  e.Gs.MessageContext = "EURUSD";
  ASSERT_TRUE(e.Gs.CompileText("A:C;\r\nX:=NOSUCH+1;\r\nB:C;"));
  ASSERT_EQ(e.Shown.size(), 1u);
  EXPECT_EQ(e.Shown[0], "EURUSD:\n第2行发现错误:X:=NOSUCH+1");
  EXPECT_EQ(e.Gs.Run(), 1);
  EXPECT_EQ(e.Gs.Outputs().size(), 1u);
  EXPECT_TRUE(e.Gs.CompileText("Y:=NOSUCH;"));
  EXPECT_EQ(e.Gs.Run(), 0);
}

// Lines with no colour of their own take colours in turn: white, yellow, magenta, green, gray,
// blue, then white again. A line with its own colour (b, c) takes no turn and loses the trailing
// comma. A line with only LINETHICK keeps the comma before its style. Drawing calls keep their
// arguments as written.
TEST(FormulaRun, OutputListAndDefaultColours) {
  TTestEngine e;
  e.Feed("close", {1, 2, 3});
  ASSERT_TRUE(e.Gs.CompileText(
      "A:C;B:C,COLORRED;C1:C,LINETHICK2;80;C,COLOR00FF00;D:C;E:C;F:C;G:C;H:C;"
      "STICKLINE(C>1,0,C,COLORRED,COLORGREEN),LINETHICK3;DRAWTEXT(C>2,C,'Buy 买');"));
  std::vector<std::string> texts;
  for (const auto& r : e.Gs.Outputs()) texts.push_back(r.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "syline=a::colorwhite,", "syline=b::colorred",
                       "syline=c1::coloryellow,linethick2", "syline=80::colormagenta,",
                       "syline=c::color00ff00", "syline=d::colorgreen,", "syline=e::colorgray,",
                       "syline=f::colorblue,", "syline=g::colorwhite,", "syline=h::coloryellow,",
                       "stickline=l_0_10,0,c,colorred,colorgreen", "drawtext=l_0_12,c,'Buy 买'"}));
  // The style after the STICKLINE call is held apart from its text, and Args holds the call's five
  // arguments.
  EXPECT_EQ(e.Gs.Outputs()[10].Style, "linethick3");
  EXPECT_EQ(e.Gs.Outputs()[10].Args.size(), 5u);
  // A second run rebuilds the same list and restarts the colour turn.
  e.Gs.Run();
  EXPECT_EQ(e.Gs.Outputs().front().Text, "syline=a::colorwhite,");
  EXPECT_EQ(e.Gs.Outputs().size(), texts.size());
}

// Header lines set engine properties rather than parameters, and TECHNAME is lowercased.
// INPUT(1,100,20,2) gives min, max, default and value. The value 2 is what MA and Z use: X=MA(C,2)
// gives 1, 1.5, 2.5, 3.5, and Z=C+2 gives 3..6. M=3 and K:=N also list as parameters. CONST(C)
// takes the last close, 4, with three decimals. RGB(255,0,16) prints as COLOR1000FF, blue byte
// first. Only INPUT makes a slot.
TEST(FormulaRun, HeadersParametersAndSlots) {
  TTestEngine e;
  e.Feed("close", {1, 2, 3, 4});
  ASSERT_TRUE(e.Gs.CompileText(
      "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同;\r\nDRAWK:=TRUE;\r\nTECHGROUP:=趋向类指标;\r\n"
      "TECHWIN:=1;\r\nN:=INPUT(1,100,20,2);\r\nM=3;\r\nK:=N;\r\nX:MA(C,N);\r\nY:=MA(C,M);\r\n"
      "LC:=CONST(C);\r\nCOL:=RGB(255,0,16);\r\nZ:=C+N;"));
  EXPECT_EQ(e.Gs.LastError(), "");
  EXPECT_EQ(e.Gs.TechName(), "macd");
  EXPECT_EQ(e.Gs.TechTitle(), "平滑异同");
  EXPECT_EQ(e.Gs.DrawK(), TDrawK::True);
  EXPECT_EQ(e.Gs.Params(),
            (std::vector<std::string>{"n=2", "m=3", "k=2", "lc=4.000", "col=COLOR1000FF"}));
  ASSERT_EQ(e.Gs.ParamSlots().size(), 1u);
  const TParamSlot& slot = e.Gs.ParamSlots()[0];
  EXPECT_EQ(slot.Name, "n");
  EXPECT_EQ(std::vector<int>({slot.Min, slot.Max, slot.Default, slot.Value}),
            std::vector<int>({1, 100, 20, 2}));
  ExpectSeries(e.Series("x"), {1, 1.5, 2.5, 3.5});
  ExpectSeries(e.Series("y"), {1, 1.5, 2, 3});
  ExpectSeries(e.Series("z"), {3, 4, 5, 6});
  double n = 0;
  EXPECT_TRUE(e.Gs.NumberOf("N", n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(e.Gs.ParamValue("col"), "COLOR1000FF");
  // A second run clears and refills the slots.
  e.Gs.Run();
  EXPECT_EQ(e.Gs.ParamSlots().size(), 1u);
  EXPECT_EQ(e.Gs.Params().size(), 5u);
  // Recompiling drops the slots and reads the new DRAWK.
  EXPECT_TRUE(e.Gs.CompileText("DRAWK:=FALSE;X:C;"));
  EXPECT_EQ(e.Gs.DrawK(), TDrawK::False);
  EXPECT_TRUE(e.Gs.ParamSlots().empty());
}

// TIME is hhmm, so 1015 gives hour 10 and minute 15. FROMOPEN counts minutes from 9:30: 10:15 is
// 45 and 14:59 is 5*60+29=329. DATETODAY counts up one per calendar day.
TEST(FormulaRun, SeriesNamesAliasesAndDerivedSeries) {
  TTestEngine e;
  e.Feed("date", {20121230, 20121231, 20130101});
  e.Feed("time", {930, 1015, 1459});
  e.Feed("close", {1, 2, 3});
  e.Feed("open", {4, 5, 6});
  ASSERT_TRUE(
      e.Gs.CompileText("A:=O+H;B:=YEAR*10000+MONTH*100+DAY;W:=WEEK;D:=DATETODAY;"
                       "HR:=HOUR;MI:=MINUTE;FO:=FROMOPEN;"));
  EXPECT_EQ(e.Gs.LastError(), "");
  ExpectSeries(e.Series("a"), {5, 7, 9});  // no high: the close stands in
  ExpectSeries(e.Series("b"), {20121230, 20121231, 20130101});
  ExpectSeries(e.Series("w"), {1, 2, 3});  // 2012-12-30 was a Sunday
  ExpectSeries(e.Series("d"), {8047, 8048, 8049});
  ExpectSeries(e.Series("hr"), {9, 10, 14});
  ExpectSeries(e.Series("mi"), {30, 15, 59});
  ExpectSeries(e.Series("fo"), {0, 45, 329});
  // VOL was never fed, so X cannot be computed.
  EXPECT_FALSE(e.Gs.CompileText("X:=VOL+1;") && e.Gs.FindSeries("x"));
  EXPECT_EQ(e.Gs.DataLength(), 3);
}

// SetValue appends up to kMaxSeriesValues. The next append fails with the overflow message and
// leaves the length unchanged. AddSeriesValues has its own, larger limit, kSeriesRoom.
TEST(FormulaRun, DataFeedingAndTheLengthCap) {
  TTestEngine e;
  std::vector<double> many(kMaxSeriesValues - 1, 1.0);
  e.Feed("close", many);
  EXPECT_TRUE(e.Gs.SetValue("close", 2, true));
  EXPECT_FALSE(e.Gs.SetValue("close", 3, true));
  EXPECT_EQ(e.Gs.LastError(), "数据长度大于 15000 溢出!");
  EXPECT_EQ(e.Gs.DataLength(), kMaxSeriesValues);
  EXPECT_TRUE(e.Gs.SetValue("close", 4, false));  // replacing the last value is fine
  EXPECT_EQ(e.Series("close").back(), 4);
  // Bulk feeding may fill the room of 20000 values, never more.
  double one = 1;
  EXPECT_TRUE(e.Gs.AddSeriesValues("close", &one, 1));
  EXPECT_FALSE(e.Gs.AddSeriesValues("close", &one, 1));
  std::vector<double> tooMany(kSeriesRoom + 1, 1.0);
  EXPECT_FALSE(e.Gs.AddSeriesValues("other", tooMany.data(), kSeriesRoom + 1));
  // A run over the full length and a shorter second series.
  e.Feed("open", {7});
  ASSERT_TRUE(e.Gs.CompileText("X:=C+O;"));
  Values x = e.Series("x");
  ASSERT_EQ(x.size(), static_cast<size_t>(kSeriesRoom));
  EXPECT_EQ(x[0], 8);
  // Bar 1 is 1+0: close 1, and open past its single value.
  EXPECT_EQ(x[1], 1);  // OPEN reads as 0 past its end
}

// The pane reads the raw series that `data` owns. After a tick replaces bar 1 with 4 and a new bar
// of 6 arrives, MA(C,2) over 1,4,6 gives 1, 2.5, 5.
TEST(FormulaRun, SharedRawSeriesAndTicks) {
  TGS data;
  TGS pane(&data);
  pane.OnShowMessage = [](const std::string&) {};
  data.SetValue("close", 1, true);
  data.SetValue("close", 2, true);
  ASSERT_TRUE(pane.CompileText("X:MA(C,2);"));
  ExpectSeries(pane.FindSeries("x")->Values, {1, 1.5});
  data.SetValue("close", 4, false);  // a tick replaces the last value
  data.SetValue("close", 6, true);   // a new bar
  pane.Run();
  ExpectSeries(pane.FindSeries("x")->Values, {1, 2.5, 5});
  pane.ClearData();  // a sharer leaves the chart's data alone
  EXPECT_EQ(data.DataLength(), 3);
  data.ClearData();
  EXPECT_EQ(pane.DataLength(), 0);
  // With no bars, Run returns -1.
  EXPECT_EQ(pane.Run(), -1);
}

// Each run starts X from the number 1, not from the previous run's X, so every run gives C+1.
TEST(FormulaRun, ANameDefinedAsANumberThenComputedFromItselfReadsTheNumberEveryRun) {
  TTestEngine e;
  e.Feed("close", {1, 2, 3});
  ExpectSeries(e.Eval("X:=1;X:=X+C;"), {2, 3, 4});
  for (int run = 0; run < 3; ++run) {
    e.Gs.Run();
    ExpectSeries(e.Series("x"), {2, 3, 4});
  }
}

// Each line reads the X of the line before: C*2 gives 2,4,6,8; MA gives 2,3,5,7; REF(X,1) repeats
// bar 0 and shifts the rest, giving 2,2,3,5.
TEST(FormulaRun, AssigningANameThatIsAlsoAnArgument) {
  TTestEngine e;
  e.Feed("close", {1, 2, 3, 4});
  ExpectSeries(e.Eval("X:=C*2;X:=MA(X,2);X:=REF(X,1);"), {2, 2, 3, 5});
}

}  // namespace
