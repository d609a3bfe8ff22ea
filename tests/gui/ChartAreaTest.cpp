// The chart tabs in the main window against a real dealer: the first chart
// at start-up, the period, style, zoom and crosshair actions, the sell and
// buy buttons and the bar hint following the active chart.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <set>

#include "Public/UFiles.h"
#include "Public/UNumbers.h"

#include "chart/UChartFiles.h"
#include "chart/UChartTools.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"
#include "model/UProducts.h"
#include "net/UTickContainer.h"
#include "app/UExplorer.h"
#include "support/ChartWindowTest.h"

namespace {

using ChartArea = TChartWindowTest;

TEST_F(ChartArea, FirstChartFollowsTheActionsAndTheButtons) {
  // Start-up opens the first product at M30.
  TProductItem* first = dm->Products->Items(0);
  TfrmStockChart* chart = tabs->ActiveChart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Symbol(), first->Symbol);
  EXPECT_EQ(chart->Period(), 30);
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), first->sName + ",M30");
  ASSERT_TRUE(WaitUntil([&] { return chart->Loaded() && chart->Count() > 100; }));
  EXPECT_EQ(form->ActiveChartSymbol(), first->Symbol);
  EXPECT_TRUE(form->Action("actChart_period_M30")->isChecked());

  // The buttons follow the chart's prices.
  auto* sell = form->findChild<QToolButton*>("btnSell");
  auto* buy = form->findChild<QToolButton*>("btnBuy");
  ASSERT_TRUE(sell && buy);
  ASSERT_TRUE(
      WaitUntil([&] { return sell->text().startsWith("卖出 ") && buy->text().startsWith("买入 "); }));
  TTickRecord last;
  ASSERT_TRUE(dm->Ticks->GetLastTick(first->Symbol, last));
  EXPECT_TRUE(WaitUntil([&] {
    dm->Ticks->GetLastTick(first->Symbol, last);
    return sell->text() ==
           QString::fromStdString("卖出 " + FormatPrice(first->Digit, false, "", last.Bid));
  }));

  // Periods, bar style, zoom and crosshair act on the active chart.
  form->Action("actChart_period_H1")->trigger();
  EXPECT_EQ(tabs->tabText(0).toStdString(), first->sName + ",H1");
  ASSERT_TRUE(WaitUntil([&] { return chart->Loaded() && chart->Period() == 60; }));
  EXPECT_EQ(chart->Chart().ZhouQi(), TZhouQi::wsH1);
  form->Action("actChart_StockBar2")->trigger();
  EXPECT_EQ(chart->Chart().KStyle(), TKStyle::ksAmericia);
  const int scale = chart->Chart().Scale();
  form->Action("actChart_Zoomin")->trigger();
  EXPECT_EQ(chart->Chart().Scale(), scale * 2);
  form->Action("actChart_CrossHairs")->trigger();
  EXPECT_TRUE(chart->Chart().ShowCursor());

  // The bar under the cursor goes to the hint line.
  ASSERT_TRUE(WaitUntil([&] { return form->ChartHint()->text().contains("开:<b>"); }));
  EXPECT_TRUE(form->ChartHint()->text().contains("时间:<b>"));

  // The tool actions start their tools on the active chart; a line drawn on
  // the live chart goes again with "删除".
  const std::pair<const char*, int> tools[] = {{"actChart_LineTrend", ctTrendLine},
                                               {"actChart_GannFan", ctGannAngles},
                                               {"actChart_FibonacciArcs", ctFibonacciArcs},
                                               {"actChart_FibonacciRetracements", ctPercentLines},
                                               {"actChart_AddText", ctText}};
  for (const auto& [name, tool] : tools) {
    ASSERT_TRUE(form->Action(name)->isVisible()) << name;
    form->Action(name)->trigger();
    EXPECT_EQ(chart->Chart().ActiveTool(), tool) << name;
  }
  form->Action("actChart_LineTrend")->trigger();
  TGP& gp = chart->Chart();
  gp.Render();
  const QRect plot = gp.PaneLayouts().front().Plot;
  QTest::mousePress(&gp, Qt::LeftButton, {}, plot.center());
  QTest::mouseMove(&gp, plot.center() + QPoint(60, -30));
  QTest::mouseRelease(&gp, Qt::LeftButton, {}, plot.center() + QPoint(60, -30));
  EXPECT_EQ(gp.DrawnObjects().size(), 1u);
  ASSERT_TRUE(form->Action("actChart_Remove")->isVisible());
  form->Action("actChart_Remove")->trigger();
  EXPECT_TRUE(gp.DrawnObjects().empty());
}

TEST_F(ChartArea, EveryMenuCommandOnALiveChart) {
  TfrmStockChart* frame = tabs->ActiveChart();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return frame->Loaded() && frame->Count() > 100; }));
  TGP& chart = frame->Chart();
  chart.Render();
  const std::string folder = chart.AppFolder();
  // The windows of the definitions are wired (their own tests drive them).
  std::unique_ptr<QMenu> menu(chart.BuildMenu(nullptr));
  std::vector<QAction*> entries;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && !a->menu()) entries.push_back(a);
  const std::set<std::string> windows{"mnuDeleteIndicators", "mnuEditFormula", "mnuUsageNotes",
                                      "mnuChartOptions"};
  for (QAction* a : entries)
    if (windows.count(a->objectName().toStdString()))
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  EXPECT_EQ(windows.size(), 4u);

  const std::string raw = RawDataPath(folder, frame->Symbol(), chart.Week());
  // "加载指标公式" then "加载原始数据" ask for a file; the image dialogs are cancelled.
  const std::string formula = JoinPath({folder, "MINE.WFC"});
  ASSERT_TRUE(WriteFileAtomic(formula, "TECHNAME:=MINE;\r\nM:MA(CLOSE,7);\r\n"));
  dialogs->FileNames = {QString::fromStdString(formula), QString::fromStdString(raw)};
  const int bars = chart.DataLength();
  for (QAction* a : entries) {
    if (windows.count(a->objectName().toStdString()) || !a->isEnabled()) continue;
    const bool checked = a->isChecked();
    a->trigger();
    const bool style = a->objectName() == "mnuCandles" || a->objectName() == "mnuOhlc";
    if (a->isCheckable() && !style) {
      a->trigger();  // every switch back as it was
      EXPECT_EQ(a->isChecked(), checked) << a->text().toStdString();
    }
    chart.Render();
  }
  EXPECT_EQ(chart.DataLength(), bars);
  EXPECT_EQ(chart.DataEngine().TechName(), "mine");  // the formula loaded, then its raw data
  EXPECT_TRUE(dialogs->FileNames.empty());
  EXPECT_EQ(chart.KStyle(), TKStyle::ksAmericia);  // the last style chosen
  const std::string name = chart.StkName(), symbol = chart.StkLabel();
  for (const std::string& path :
       {raw, DataTablePath(folder, symbol, chart.Week(), "MINE"), PaneImagePath(folder, name, symbol),
        ChartImagePath(folder, name, symbol), JoinPath({folder, "chartind.dat"})})
    EXPECT_TRUE(FileExists(path)) << path;
  for (const std::string& text : dialogs->Shown)
    EXPECT_EQ(text.find("失败"), std::string::npos) << text;
  // Live ticks still reach the chart.
  const double last = chart.DataEngine().FindSeries("close")->Values.back();
  EXPECT_TRUE(WaitUntil([&] {
    return chart.DataEngine().FindSeries("close")->Values.back() != last ||
           chart.DataLength() != bars;
  }));
}

TEST_F(ChartArea, ChartsFromTheQuoteBoardButNeverTheIndexes) {
  ASSERT_GE(dm->Products->Count(), 2);
  TProductItem* second = dm->Products->Items(1);
  form->OpenChart(second->Symbol);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->ActiveChart()->Symbol(), second->Symbol);
  EXPECT_EQ(form->ActiveChartSymbol(), second->Symbol);
  form->OpenChart("USDX");
  form->OpenChart("USDCNY");
  EXPECT_EQ(tabs->count(), 2);
  // Switching tabs moves the buttons to that chart.
  tabs->setCurrentIndex(0);
  EXPECT_EQ(form->ActiveChartSymbol(), dm->Products->Items(0)->Symbol);
}
}  // namespace
