// The drawing tools on a live control: anchors from the mouse, the mouse
// kept inside the price pane while collecting, the objects following
// zooming and scrolling, the text tool's dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ChartSupport.h"
#include "chart/UChartColors.h"
#include "chart/UGP.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "ui/UUserDialogs.h"

namespace {
const int64_t kStart = 1709200800;   // 2024-02-29 10:00
constexpr uint32_t kInk = 0x7F3FFF;  // a colour nothing else in the chart uses

class ChartDrawing : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(definitions.Load(CORVANTA_DIST_DIR "/Chart.ind"));
    chart.AssignDefinitions(&definitions);
    chart.resize(1000, 700);
    chart.SetPaneList({"MACD"});
    FeedBars(chart, HistoryWalk(400, kStart));
    chart.ApplyIndicators();
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.Render();
  }
  const TPaneLayout& Price() const { return chart.PaneLayouts().front(); }
  // Whether the object's colour is within a pixel of `at` in the drawn image.
  bool InkNear(const QPoint& at) const {
    const QImage& image = chart.Image();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QPoint p = at + QPoint(dx, dy);
        if (image.rect().contains(p) && image.pixelColor(p) == ColorOfBgr(kInk)) return true;
      }
    return false;
  }
  void Drag(const QPoint& from, const QPoint& to) {
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  }

  TIndicators definitions;
  TGP chart;
};

TEST_F(ChartDrawing, TrendLineStaysOnItsBarsAfterZoomAndScroll) {
  // Two of the latest bars, at their closes: still in view once zoomed in.
  const Tbian* close = chart.DataEngine().FindSeries("close");
  ASSERT_NE(close, nullptr);
  auto at = [&](int bar) {
    return QPoint(Price().CentreOf(bar), Price().Values.YOf(close->Values[bar]));
  };
  const QPoint from = at(370), to = at(390);
  chart.StartTool(ctTrendLine, kInk);
  Drag(from, to);
  EXPECT_EQ(chart.ActiveTool(), ctNone);  // one object per start
  ASSERT_EQ(chart.DrawnObjects().size(), 1u);
  const TDrawnObject& line = chart.DrawnObjects()[0];
  ASSERT_EQ(line.Anchors.size(), 2u);
  EXPECT_EQ(line.Anchors[0].Bar, 370);
  EXPECT_EQ(line.Anchors[1].Bar, 390);
  EXPECT_NEAR(line.Anchors[0].Price, Price().Values.ValueAt(from.y()), 1e-9);
  EXPECT_NEAR(line.Anchors[1].Price, Price().Values.ValueAt(to.y()), 1e-9);

  chart.Render();
  EXPECT_TRUE(InkNear(from));
  EXPECT_TRUE(InkNear(to));

  // Zoomed in, then scrolled back: the line still passes through its bars at its prices.
  for (int step : {0, 1}) {
    if (step == 0) chart.ZoomIn();
    if (step == 1) chart.SetLeftBar(chart.LeftBar() - 7);
    chart.Render();
    for (const TToolAnchor& a : line.Anchors) {
      const QPoint pixel(Price().CentreOf(a.Bar), Price().Values.YOf(a.Price));
      ASSERT_TRUE(Price().Plot.contains(pixel));
      EXPECT_TRUE(InkNear(pixel)) << "step " << step << " bar " << a.Bar;
    }
  }

  chart.DeleteDrawnObjects();
  chart.Render();
  EXPECT_TRUE(chart.DrawnObjects().empty());
  EXPECT_FALSE(InkNear(
      QPoint(Price().CentreOf(line.Anchors[0].Bar), Price().Values.YOf(line.Anchors[0].Price))));
}

TEST_F(ChartDrawing, AnchorsAreCollectedInsideThePricePlotOnly) {
  const QRect plot = Price().Plot;
  const TPaneLayout macd = chart.PaneLayouts()[1];
  chart.StartTool(ctGannAngles, kInk);
  // A press in another pane sets no anchor; it only selects that pane.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, macd.Plot.center());
  EXPECT_EQ(chart.ActiveTool(), ctGannAngles);
  EXPECT_EQ(chart.CurrentPane(), 1);

  // A click without moving leaves the first anchor down and makes the price
  // pane current; the mouse is then held inside the plot.
  const QPoint first(plot.left() + 100, plot.top() + 100);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, first);
  EXPECT_EQ(chart.CurrentPane(), 0);
  EXPECT_TRUE(chart.DrawnObjects().empty());
  const QPoint outside(plot.right() + 200, macd.Plot.center().y());
  QTest::mouseMove(&chart, outside);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, outside);
  ASSERT_EQ(chart.DrawnObjects().size(), 1u);
  const TToolAnchor second = chart.DrawnObjects()[0].Anchors[1];
  EXPECT_EQ(second.Bar, Price().FirstBar + (plot.right() - plot.left()) / Price().Scale);
  EXPECT_NEAR(second.Price, Price().Values.ValueAt(plot.bottom()), 1e-9);
  EXPECT_EQ(chart.PaneList(), std::vector<std::string>{"MACD"});  // the menu never opened
}

TEST_F(ChartDrawing, EscapeOrTheRightButtonDropsTheTool) {
  const QPoint at = Price().Plot.center();
  chart.StartTool(ctSpeedResistance);
  QTest::mousePress(&chart, Qt::LeftButton, {}, at);
  QTest::keyClick(&chart, Qt::Key_Escape);
  EXPECT_EQ(chart.ActiveTool(), ctNone);
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, at + QPoint(40, -40));
  EXPECT_TRUE(chart.DrawnObjects().empty());

  chart.StartTool(ctGoldenSection);
  QTest::mouseClick(&chart, Qt::RightButton, {}, at);
  EXPECT_EQ(chart.ActiveTool(), ctNone);
  // Resetting the data drops the objects.
  chart.AddDrawnObject({ctTrendLine, kInk, {}, 8, {{10, 2000}, {30, 2010}}});
  chart.Reset();
  EXPECT_TRUE(chart.DrawnObjects().empty());
}

TEST_F(ChartDrawing, TextToolAsksForItsText) {
  const QPoint at(Price().Plot.left() + 50, Price().Plot.top() + 40);
  std::vector<bool> answers{true, false};
  chart.AskToolText = [&](TDrawnObject& object) {
    object.Text = "突破";
    object.FontSize = 12;
    const bool ok = answers.front();
    answers.erase(answers.begin());
    return ok;
  };
  chart.StartTool(ctText, kInk);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, at);
  ASSERT_EQ(chart.DrawnObjects().size(), 1u);
  const TDrawnObject& text = chart.DrawnObjects()[0];
  EXPECT_EQ(text.Text, "突破");
  EXPECT_EQ(text.FontSize, 12);
  ASSERT_EQ(text.Anchors.size(), 1u);
  EXPECT_EQ(text.Anchors[0].Bar, Price().BarAt(at.x()));
  chart.StartTool(ctText, kInk);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, at);  // cancelled: nothing added
  EXPECT_EQ(chart.DrawnObjects().size(), 1u);

  // The dialog: size 8 unless changed, silver unless a colour was chosen.
  TfrmAddText dialog;
  EXPECT_EQ(dialog.windowTitle(), "添加文字");
  dialog.TextEdit().setText("  支撑位 ");
  TDrawnObject object;
  object.Tool = ctText;
  dialog.ApplyTo(object);
  EXPECT_EQ(object.Text, "支撑位");
  EXPECT_EQ(object.FontSize, 8);
  EXPECT_EQ(object.Color, kDefaultToolColor);
  dialog.SizeBox().setValue(14);
  TScriptedDialogs dialogs;
  dialogs.Colors.push_back(QColor(255, 0, 0));
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnColor"), Qt::LeftButton);
  dialog.ApplyTo(object);
  EXPECT_EQ(object.FontSize, 14);
  EXPECT_EQ(object.Color, 0x0000FFu);
}

}  // namespace
