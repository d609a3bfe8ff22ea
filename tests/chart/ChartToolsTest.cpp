// The drawing tools' geometry from their anchors, and the names of the
// files the chart writes.
#include <gtest/gtest.h>

#include "chart/UChartFiles.h"
#include "chart/UChartTools.h"

namespace {

// The edges read as left 10, top 20, right 410, bottom 320: every clamped end point below lies on
// one of them.
constexpr TPlotEdges kPlot{10, 20, 410, 320};

// No prices or row mapping are set, so this helper only serves tools drawn from pixel anchors
// alone.
TToolShape Shape(int tool, TPixel first, TPixel second) {
  TToolInput in;
  in.Tool = tool;
  in.First = first;
  in.Second = second;
  in.Plot = kPlot;
  return ToolShape(in);
}

// The third field is the dotted flag: false here and true in Dotted.
TToolSegment Solid(TPixel a, TPixel b) {
  return {a, b, false};
}
TToolSegment Dotted(TPixel a, TPixel b) {
  return {a, b, true};
}

}  // namespace

TEST(ChartTools, TrendLineCrossesThePaneAndClampsToItsSides) {
  // In the first case, (100,200) to (200,100) has slope -1, so the line meets the top at x 280 and
  // L at row 290. In the second, with slope -0.1, it meets R at row 200 - 31 = 169 and L at row
  // 209.
  struct Case {
    const char* What;
    TPixel A, B;
    std::vector<TToolSegment> Lines;
  } cases[] = {
      {"top edge inside, bottom end clamped to L",
       {100, 200},
       {200, 100},
       {Solid({280, 20}, {10, 290})}},
      {"both ends past the sides", {100, 200}, {300, 180}, {Solid({410, 169}, {10, 209})}},
      {"anchors in either order give the same line",
       {200, 100},
       {100, 200},
       {Solid({280, 20}, {10, 290})}},
      {"vertical: nothing", {100, 200}, {100, 50}, {}},
      {"horizontal: nothing", {100, 200}, {300, 200}, {}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the expected segments alone look alike.
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Shape(ctTrendLine, c.A, c.B).Lines, c.Lines);
  }
}

TEST(ChartTools, ExtendedLinesEndOnTheEdgeTheyRiseOrFallTo) {
  // In the third case, from (100,200) through (160,170) the slope is -0.5. The top would be
  // reached at x 460, beyond R, so the end moves to x 410 at row 200 - 155 = 45.
  struct Case {
    TPixel From, Through;
    bool Drawn;
    TToolSegment Line;
  } cases[] = {
      {{100, 200}, {160, 140}, true, Solid({100, 200}, {280, 20})},   // rising: top edge
      {{100, 200}, {160, 260}, true, Solid({100, 200}, {220, 320})},  // falling: bottom edge
      {{100, 200}, {160, 170}, true, Solid({100, 200}, {410, 45})},   // past R: row recomputed
      {{100, 200}, {40, 140}, true, Solid({100, 200}, {10, 110})},    // leftwards past L
      {{100, 200}, {100, 100}, false, {}},                            // vertical
      {{100, 200}, {300, 200}, false, {}},                            // horizontal
  };
  for (const Case& c : cases) {
    TToolSegment line;
    // On false the line is left unchecked; vertical and horizontal directions are refused.
    ASSERT_EQ(ExtendedLine(c.From, c.Through, kPlot, line), c.Drawn);
    if (c.Drawn) {
      EXPECT_EQ(line, c.Line) << c.Through.X << "," << c.Through.Y;
    }
  }
}

TEST(ChartTools, SpeedResistanceLinesAtTruncatedThirds) {
  // (109 - 200) / 3 truncates to -30: the 3:1 point is row 170, not 169.
  const TToolShape shape = Shape(ctSpeedResistance, {100, 200}, {160, 109});
  // The rise of -91 over 60 columns is cut at the second anchor's column into thirds, (160,170)
  // and (160,140). The full-rise line reaches the top after 180 * 60 / 91 ≈ 118.7 columns, so it
  // ends at x 219.
  ASSERT_EQ(shape.Lines.size(), 3u);
  EXPECT_EQ(shape.Lines[0], Dotted({100, 200}, {410, 45}));
  EXPECT_EQ(shape.Lines[1], Dotted({100, 200}, {280, 20}));
  EXPECT_EQ(shape.Lines[2], Solid({100, 200}, {219, 20}));
  const std::vector<TToolLabel> labels{{{160, 170}, "3:1"}, {{160, 140}, "3:2"}};
  EXPECT_EQ(shape.Labels, labels);
  // Only drawn left to right.
  EXPECT_TRUE(Shape(ctSpeedResistance, {160, 109}, {100, 200}).Empty());
  // A second anchor in the same column also gives no shape.
  EXPECT_TRUE(Shape(ctSpeedResistance, {100, 200}, {100, 109}).Empty());
}

TEST(ChartTools, GannAnglesFromTheFirstAnchor) {
  // With A (100,200) and B (140,120), the rise of 80 is divided by 2, 3, 4 and 8 at B's column,
  // and the run of 40 likewise at B's row. For example, 2:1 sits at row 160, and its line meets
  // the top at x 280.
  const TToolShape shape = Shape(ctGannAngles, {100, 200}, {140, 120});
  const std::vector<TToolSegment> lines{
      Solid({100, 200}, {100, 20}),   // vertical towards the second anchor's side
      Solid({100, 200}, {410, 200}),  // horizontal to R
      Solid({100, 200}, {190, 20}),   // through the second anchor
      Dotted({100, 200}, {280, 20}),  // 2:1, 3:1, 4:1, 8:1 at the second anchor's column
      Dotted({100, 200}, {377, 20}),  Dotted({100, 200}, {410, 45}),
      Dotted({100, 200}, {410, 122}),  // 122.5 rounds to even
      Dotted({100, 200}, {145, 20}),   // the same ratios at the second anchor's row
      Dotted({100, 200}, {129, 20}),  Dotted({100, 200}, {122, 20}),
      Dotted({100, 200}, {111, 20}),
  };
  EXPECT_EQ(shape.Lines, lines);
  const std::vector<TToolLabel> labels{
      {{140, 160}, "2:1"}, {{140, 174}, "3:1"}, {{140, 180}, "4:1"}, {{140, 190}, "8:1"},
      {{120, 120}, "2:1"}, {{113, 120}, "3:1"}, {{110, 120}, "4:1"}, {{105, 120}, "8:1"}};
  EXPECT_EQ(shape.Labels, labels);

  // Falling: the vertical line goes down to B.
  EXPECT_EQ(Shape(ctGannAngles, {100, 200}, {140, 260}).Lines.front(),
            Solid({100, 200}, {100, 320}));
  // A second anchor left of the first gives no shape.
  EXPECT_TRUE(Shape(ctGannAngles, {140, 120}, {100, 200}).Empty());
}

TEST(ChartTools, RatioLinesAreLabelledWithPercentAndPrice) {
  TToolInput in;
  in.First = {50, 0};
  in.Second = {150, 0};
  in.FirstPrice = 100;
  in.SecondPrice = 110;
  in.Plot = kPlot;
  // Maps price to row so that 100 lies at row 220, 110 at 120 and 105 at 170, the rows checked
  // below.
  in.RowOf = [](double price) { return static_cast<int>(320 - (price - 90) * 10); };

  in.Tool = ctGoldenSection;
  TToolShape shape = ToolShape(in);
  std::vector<std::string> texts;
  for (const TToolLabel& l : shape.Labels) texts.push_back(l.Text);
  // Each level is the base plus its ratio times the 10-point range. For example, 23.6% gives
  // 102.360, printed with three decimals unless Decimals says otherwise.
  const std::vector<std::string> golden{"  Base 100.000", "100.0% 110.000", " 23.6% 102.360",
                                        " 38.2% 103.820", " 50.0% 105.000", " 61.8% 106.180",
                                        " 80.9% 108.090", "138.2% 113.820", "161.8% 116.180",
                                        "200.0% 120.000", "238.2% 123.820", "261.8% 126.180"};
  EXPECT_EQ(texts, golden);
  // Each line runs from the leftmost anchor to R at its price's row.
  EXPECT_EQ(shape.Lines[0], Solid({50, 220}, {410, 220}));
  EXPECT_EQ(shape.Lines[1], Solid({50, 120}, {410, 120}));
  EXPECT_EQ(shape.Labels[4].At, (TPixel{50, 170}));

  in.Tool = ctPercentLines;
  in.Decimals = 5;
  texts.clear();
  for (const TToolLabel& l : ToolShape(in).Labels) texts.push_back(l.Text);
  // 33.3% gives 103.33000, not 103.33333: the ratio applied is 0.333, not a third.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"  Base 100.00000", "100.0% 110.00000", " 25.0% 102.50000",
                                      " 33.3% 103.33000", " 50.0% 105.00000"}));

  in.Tool = ctFibonacci8;  // its 1.0 is the full range, drawn once
  EXPECT_EQ(ToolShape(in).Lines.size(), 7u);

  in.SecondPrice = in.FirstPrice;  // no range: nothing
  EXPECT_TRUE(ToolShape(in).Empty());
}

TEST(ChartTools, ArcsAndText) {
  const TToolShape arcs = Shape(ctFibonacciArcs, {100, 100}, {200, 200});
  // 141.4 px apart: radii 54, 71, 87 around the second anchor, towards the first.
  const std::vector<TToolArc> expected{
      {{200, 200}, 54, true}, {{200, 200}, 71, true}, {{200, 200}, 87, true}};
  // The radii are 38.2%, 50% and 61.8% of 141.4, rounded from 54.0, 70.7 and 87.4.
  EXPECT_EQ(arcs.Arcs, expected);
  EXPECT_EQ(arcs.Lines, (std::vector<TToolSegment>{Dotted({100, 100}, {200, 200})}));
  EXPECT_EQ(arcs.Labels[1].Text, "50.0%");
  // With the first anchor below the second (row 300 against 200), the arcs are not marked upper.
  EXPECT_FALSE(Shape(ctFibonacciArcs, {100, 300}, {200, 200}).Arcs.front().Upper);
  // Coincident anchors give no shape.
  EXPECT_TRUE(Shape(ctFibonacciArcs, {100, 100}, {100, 100}).Empty());

  TToolInput text;
  text.Tool = ctText;
  text.First = {30, 40};
  text.Text = "突破";
  const TToolShape shape = ToolShape(text);
  ASSERT_EQ(shape.Labels.size(), 1u);
  // The text sits at the single anchor, with the label's third field set.
  EXPECT_EQ(shape.Labels[0], (TToolLabel{{30, 40}, "突破", true}));
  EXPECT_EQ(AnchorCount(ctText), 1);
  EXPECT_EQ(AnchorCount(ctGannAngles), 2);
  EXPECT_FALSE(IsChartTool(3));
}

TEST(ChartFiles, NamesFromServerDataStayInTheFolder) {
  // In these cases, separators, a dot at either end or a doubled dot, control characters, reserved
  // characters and invalid UTF-8 bytes each become one "_" per byte. A single inner dot and spaces
  // survive, as in "1.5 oz", and an empty part becomes "_".
  struct Case {
    std::string Part, Safe;
  } cases[] = {
      {"黄金", "黄金"},
      {"XAUUSD", "XAUUSD"},
      {"EUR/USD", "EUR_USD"},
      {"../../etc/passwd", "______etc_passwd"},
      {"..", "__"},
      {"a..b", "a__b"},
      {".hidden", "_hidden"},
      {"trail.", "trail_"},
      {"C:\\Windows\\x", "C__Windows_x"},
      {"tab\there\nnew", "tab_here_new"},
      {std::string("nul\0x", 5), "nul_x"},
      {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
      {"\xff\xfe"
       "bad",
       "__bad"},
      {"\xc2\x85"
       "c1",
       "__c1"},  // a C1 control character
      {"", "_"},
      {"1.5 oz", "1.5 oz"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileNamePart(c.Part), c.Safe) << c.Part;

  // Parts are sanitised and joined with "_". A trailing slash on the folder is not doubled, as
  // /app/ in the next line shows.
  EXPECT_EQ(PaneImagePath("/app", "黄金", "XAU/USD"), "/app/黄金_XAU_USD.BMP");
  EXPECT_EQ(ChartImagePath("/app/", "../x", "S"), "/app/___x_S_ALL.BMP");
  EXPECT_EQ(RawDataPath("/app", "XAUUSD", "30分钟"), "/app/XAUUSD_30分钟.bin");
  // "../MACD" becomes "___MACD", so with the joining "_" four underscores come before MACD.
  EXPECT_EQ(DataTablePath("/app", "XAUUSD", "日线", "../MACD"), "/app/XAUUSD_日线____MACD.txt");
}
