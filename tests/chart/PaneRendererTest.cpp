// The pane renderer: every record kind drawn where its values are, in its
// colours, and the scale it chooses.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "ChartSupport.h"
#include "chart/UChartColors.h"
#include "chart/UChartLayout.h"
#include "chart/UPaneRenderer.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"

namespace {
// The value the bars' times start from.
const int64_t kStart = 1709200800;
// ColorOfBgr reads its value in blue-green-red byte order, so 0x0000FF gives kRed and 0xFFFF00
// gives kCyan.
const QColor kRed = ColorOfBgr(0x0000FF), kGreen = ColorOfBgr(0x00FF00),
             kCyan = ColorOfBgr(0xFFFF00);

// Builds an engine from 100 walked bars as six series, with the same date and time on every bar.
// It compiles the program and paints it on a black 800×400 image from bar 20 at scale 8, keeping
// the layout the painter returns.
struct TPane {
  TGS Engine;
  std::vector<THistoryBar> Bars = HistoryWalk(100, kStart);
  QImage Image{800, 400, QImage::Format_ARGB32_Premultiplied};
  TPaneLayout Layout;

  explicit TPane(const char* program) {
    std::vector<double> s[6];
    for (const THistoryBar& b : Bars) {
      const double values[] = {20240229, 1000, b.Open, b.High, b.Low, b.Close};
      for (int k = 0; k < 6; ++k) s[k].push_back(values[k]);
    }
    const char* names[] = {"date", "time", "open", "high", "low", "close"};
    for (int k = 0; k < 6; ++k) Engine.AddSeriesValues(names[k], s[k].data(), 100);
    // The handler discards engine messages.
    Engine.OnShowMessage = [](const std::string&) {};
    EXPECT_TRUE(Engine.CompileText(program)) << Engine.LastError();
    // The black fill means any other colour was drawn by the painter. The VOLSTICK case reads
    // black as a hollow body.
    Image.fill(Qt::black);
    QPainter p(&Image);
    TPaneOptions o;
    o.FirstBar = 20;
    o.Scale = 8;
    Layout = PaintPane(p, Image.rect(), Engine, o);
  }
  // Pixels of `color` in a column between two rows (either order).
  int CountIn(int x, int y1, int y2, const QColor& color) const {
    int n = 0;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      if (Image.pixelColor(x, y) == color) ++n;
    return n;
  }
  // Counts only inside the plot rectangle, both edges included, so axis and border pixels are left
  // out.
  int CountAll(const QColor& color) const {
    int n = 0;
    for (int y = Layout.Plot.top(); y <= Layout.Plot.bottom(); ++y)
      for (int x = Layout.Plot.left(); x <= Layout.Plot.right(); ++x)
        if (Image.pixelColor(x, y) == color) ++n;
    return n;
  }
  const THistoryBar& Bar(int i) const { return Bars[static_cast<size_t>(i)]; }
};

// Each case compiles one drawing program and checks pixels against the bars' values. Every case
// must lay out bars 20 to 99, with EndBar 100.
TEST(PaneRenderer, RecordKindsDrawWhereTheirValuesAre) {
  struct Case {
    const char* Name;
    const char* Program;
    std::function<void(const TPane&)> Check;
  };
  const Case cases[] = {
      {"STICKLINE from A to B, up colour when A > B", "STICKLINE(HIGH,LOW,COLORRED,COLORGREEN);",
       [](const TPane& p) {
         for (int i = 25; i < 60; i += 5) {
           const int x = p.Layout.CentreOf(i);
           const int y1 = p.Layout.Values.YOf(p.Bar(i).High),
                     y2 = p.Layout.Values.YOf(p.Bar(i).Low);
           // HIGH is never below LOW, so every stick takes the up colour. It fills exactly the
           // rows from high to low, for example 31 pixels from y 100 to 130, with no red in the
           // four rows above. Green never appears.
           EXPECT_EQ(p.CountIn(x, y1, y2, kRed), std::abs(y2 - y1) + 1) << i;
           EXPECT_EQ(p.CountIn(x, y1 - 4, y1 - 1, kRed), 0) << i;
         }
         EXPECT_EQ(p.CountAll(kGreen), 0);
       }},
      {"COLORSTICK from the zero line", "X:=CLOSE-OPEN;COLORSTICK(X,COLORRED,COLORCYAN);",
       [](const TPane& p) {
         // A stick runs from the value's row up to, but not including, the zero row. With y 100
         // and zero 150 that is rows 100 to 149, 50 pixels. A value that falls on the zero row
         // draws nothing and is skipped.
         const int zero = p.Layout.Values.YOf(0);
         EXPECT_TRUE(p.Layout.Values.InRange(0));
         for (int i = 25; i < 60; i += 3) {
           const double x = p.Bar(i).Close - p.Bar(i).Open;
           const int y = p.Layout.Values.YOf(x);
           if (y == zero) continue;
           const QColor c = x > 0 ? kRed : kCyan;
           EXPECT_EQ(p.CountIn(p.Layout.CentreOf(i), y, zero + (y < zero ? -1 : 1), c),
                     std::abs(y - zero))
               << i;
         }
       }},
      {"a syline with the COLORSTICK style", "M:CLOSE-OPEN,COLORSTICK;",
       [](const TPane& p) {
         EXPECT_GT(p.CountAll(kRed), 0);
         EXPECT_GT(p.CountAll(kCyan), 0);
         EXPECT_LE(p.Layout.Values.Minimum(), 0);
       }},
      {"VOLSTICK from the bottom, hollow up, filled down",
       "VOLSTICK(HIGH,OPEN,CLOSE,COLORRED,COLORGREEN);",
       [](const TPane& p) {
         // A stick pane keeps 0 in range, so every bar starts at the bottom.
         EXPECT_LE(p.Layout.Values.Minimum(), 0);
         for (int i = 25; i < 60; ++i) {
           const bool up = p.Bar(i).Close > p.Bar(i).Open;
           // The body's left edge is half of BodyWidth(8) left of the bar's centre, and the pixels
           // are read five rows above the plot bottom. An up bar has a red edge around a black,
           // hollow inside. A down bar is green at both points.
           const int left = p.Layout.CentreOf(i) - BodyWidth(8) / 2;
           const QColor body = p.Image.pixelColor(left + 3, p.Layout.Plot.bottom() - 5);
           EXPECT_EQ(body, up ? QColor(Qt::black) : kGreen) << i;
           EXPECT_EQ(p.Image.pixelColor(left, p.Layout.Plot.bottom() - 5), up ? kRed : kGreen) << i;
         }
       }},
      {"PARTLINE in two colours", "PARTLINE(CLOSE,COLORRED,COLORGREEN);",
       [](const TPane& p) {
         EXPECT_GT(p.CountAll(kRed), 50);
         EXPECT_GT(p.CountAll(kGreen), 50);
       }},
      {"DRAWICON where the condition is 1", "DRAWICON(CLOSE>OPEN,HIGH,1);",
       [](const TPane& p) {
         int shown = 0;
         for (int i = 25; i < 60; ++i) {
           const int x = p.Layout.CentreOf(i), y = p.Layout.Values.YOf(p.Bar(i).High);
           // The icon's red is looked for two rows below the HIGH row at the bar's centre.
           const bool red = p.Image.pixelColor(x, y + 2) == kRed;
           if (p.Bar(i).Close > p.Bar(i).Open) {
             EXPECT_TRUE(red) << i;
             ++shown;
           }
         }
         EXPECT_GT(shown, 5);
       }},
      {"DRAWTEXT with a missing price says so", "DRAWTEXT(CLOSE>OPEN,NOSUCH,'B');",
       [](const TPane& p) { EXPECT_GT(p.CountAll(QColor(Qt::red)), 20); }},
      {"a number draws a horizontal line", "C1:CLOSE;2000,COLORGREEN;",
       [](const TPane& p) {
         // The constant must fall inside the scale, and its green row must cover more than nine
         // tenths of the plot width.
         ASSERT_TRUE(p.Layout.Values.InRange(2000));
         const int y = p.Layout.Values.YOf(2000);
         int n = 0;
         for (int x = p.Layout.Plot.left(); x <= p.Layout.Plot.right(); ++x)
           if (p.Image.pixelColor(x, y) == kGreen) ++n;
         EXPECT_GT(n, p.Layout.Plot.width() * 9 / 10);
       }},
      {"BTX towers in the two colours", "BTX(CLOSE);",
       [](const TPane& p) { EXPECT_GT(p.CountAll(kRed) + p.CountAll(kCyan), 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPane pane(c.Program);
    EXPECT_EQ(pane.Layout.FirstBar, 20);
    EXPECT_EQ(pane.Layout.EndBar, 100);
    c.Check(pane);
  }
}

// Only bars 20 to 99 count toward the scale. The top is the highest high times 1.005 and the
// bottom the lowest low, unpadded. The two map exactly to the plot's top and bottom rows.
TEST(PaneRenderer, ScaleFollowsTheVisibleBarsOnly) {
  TPane pane("H1:HIGH;L1:LOW;");
  double hi = -1e9, lo = 1e9;
  for (int i = 20; i < 100; ++i) {
    hi = std::max(hi, pane.Bar(i).High);
    lo = std::min(lo, pane.Bar(i).Low);
  }
  EXPECT_DOUBLE_EQ(pane.Layout.Values.Maximum(), hi * 1.005);
  EXPECT_DOUBLE_EQ(pane.Layout.Values.Minimum(), lo);  // not a price pane: no 0.995
  EXPECT_EQ(pane.Layout.Values.YOf(hi * 1.005), pane.Layout.Plot.top());
  EXPECT_EQ(pane.Layout.Values.YOf(lo), pane.Layout.Plot.bottom());
}
}  // namespace
