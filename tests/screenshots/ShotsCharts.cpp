// The chart area: the main window with its first chart, and a chart with
// four panes (price with MA and BOLL, MACD, KDJ, RSI) in both bar styles,
// with the crosshair and the information board; the drawing tools on a
// live chart, the context menu, the indicator strip.
#include <QApplication>
#include <QTest>

#include "Public/UClientConfig.h"
#include "UScreenshots.h"
#include "chart/UChartTools.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/UQtTranslate.h"

#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

// The lowest low and the highest high between two bars, as anchors.
TToolAnchor Extreme(TfrmStockChart& frame, int from, int to, bool high) {
  // Starts at the range's first bar with a sentinel price that any real bar beats; ties keep the
  // earlier bar, and an empty or out-of-range span returns the sentinel.
  TToolAnchor best{from, high ? -1e300 : 1e300};
  // Stops at the last loaded bar even if to lies beyond it.
  for (int i = from; i <= to && i < frame.Count(); ++i) {
    const double v = high ? frame.Bar(i)->High : frame.Bar(i)->Low;
    if (high ? v > best.Price : v < best.Price) best = {i, v};
  }
  return best;
}

// Builds a drawn object with a fixed 10-point font; only the text tool here passes a text.
TDrawnObject Object(int tool, uint32_t color, std::vector<TToolAnchor> anchors,
                    std::string text = {}) {
  TDrawnObject o;
  o.Tool = tool;
  o.Color = color;
  o.Anchors = std::move(anchors);
  o.Text = std::move(text);
  o.FontSize = 10;
  return o;
}

// Every drawing tool over the bars in view, anchored at swing lows and highs.
void DrawTools(TShotContext& shot, TfrmStockChart& frame) {
  TGP& chart = frame.Chart();
  // Rendering first makes LeftBar and BarsInView reflect the current view.
  chart.Render();
  const int left = chart.LeftBar(), n = chart.BarsInView();
  // Maps a share of the visible bars to a bar index: with left 100 and 80 bars in view, at(0.35)
  // is 100 + 28 = 128.
  auto at = [&](double share) { return left + static_cast<int>(n * share); };
  chart.DeleteDrawnObjects();
  // Three swing points in overlapping windows: a low early in the view, a high near the middle,
  // and a second low later.
  const TToolAnchor low1 = Extreme(frame, at(0.05), at(0.35), false);
  const TToolAnchor high1 = Extreme(frame, at(0.35), at(0.6), true);
  const TToolAnchor low2 = Extreme(frame, at(0.55), at(0.8), false);
  chart.AddDrawnObject(Object(ctTrendLine, 0x00FFFF, {low1, low2}));
  chart.AddDrawnObject(Object(ctSpeedResistance, 0xFFFF00, {low1, high1}));
  // The second Gann anchor lies a fifth of the view after low2, at the price halfway between low2
  // and high1.
  chart.AddDrawnObject(
      Object(ctGannAngles, 0xC0C0C0, {low2, {low2.Bar + n / 5, (low2.Price + high1.Price) / 2}}));
  chart.AddDrawnObject(
      Object(ctText, 0xFFFFFF, {{high1.Bar - 4, high1.Price}}, "前高 / swing high"));
  shot.Save(frame, "chart-tools-lines");

  // Each shot clears the previous objects so only its own tools appear.
  chart.DeleteDrawnObjects();
  chart.AddDrawnObject(Object(ctGoldenSection, 0x0080FF, {low1, high1}));
  chart.AddDrawnObject(Object(ctFibonacciArcs, 0x80FF80, {high1, low2}));
  shot.Save(frame, "chart-tools-golden-arcs");

  chart.DeleteDrawnObjects();
  chart.AddDrawnObject(Object(ctPercentLines, 0xFF80FF, {high1, low2}));
  chart.AddDrawnObject(Object(ctFibonacci8, 0x00FFFF, {low1, {at(0.3), high1.Price}}));
  shot.Save(frame, "chart-tools-percent");
}

}  // namespace

REGISTER_SHOTS(Charts, 40, [](TShotContext& shot) {
  auto* tabs = shot.Explorer.findChild<TQvChartXMng*>("ChartXMng");
  // Without the chart manager or an open chart, the whole group is skipped.
  if (!tabs || !tabs->ActiveChart()) return;
  TfrmStockChart* first = tabs->ActiveChart();
  WaitUntil([&] { return first->Loaded(); });
  first->Chart().SetShowCursor(true);
  // Left key presses go to the chart while its cursor is shown; the cursor is hidden again after
  // the main window is captured.
  for (int i = 0; i < 12; ++i) QTest::keyClick(&first->Chart(), Qt::Key_Left);
  shot.Save(shot.Explorer, "chart-main-window");
  first->Chart().SetShowCursor(false);

  // A second, standalone chart takes its history from the configured tick center and shares the
  // live ticks and the manager's indicator definitions.
  THistoryEndpoint endpoint;
  endpoint.Host = shot.DM.Config->TickCenter_Host;
  endpoint.Port = shot.DM.Config->TickCenter_Port;
  TfrmStockChart frame(endpoint);
  frame.resize(1400, 900);
  frame.Ticks = shot.DM.Ticks.get();
  frame.Chart().AssignDefinitions(&tabs->Definitions());
  frame.Chart().SetPaneList({"MA", "BOLL", "MACD", "KDJ", "RSI"});
  frame.Chart().SetShowBoard(true);
  frame.show();
  const TProductItem* gold = shot.DM.Products->Items(0);
  // Opens the first product with 30 as the period argument and waits until its bars have loaded.
  frame.Open(gold->sName, gold->Symbol, 30, gold->Digit, gold->DSymbol);
  WaitUntil([&] { return frame.Loaded(); });
  frame.Chart().SetShowCursor(true);
  for (int i = 0; i < 20; ++i) QTest::keyClick(&frame.Chart(), Qt::Key_Left);
  shot.Save(frame, "chart-candles");
  // The same chart is captured in three bar styles: candles, then OHLC bars without 3D, then
  // shaded high-low.
  frame.Chart().SetKStyle(TKStyle::ksAmericia);
  frame.Chart().SetShowBar3d(false);
  shot.Save(frame, "chart-ohlc");
  frame.Chart().SetKStyle(TKStyle::ksBar);
  frame.Chart().SetShowBar3d(true);
  frame.Chart().SetShowHighLow(true);
  shot.Save(frame, "chart-shaded-highlow");

  // The drawing tools, the context menu and the indicator strip, on the
  // price pane with MA and a MACD pane.
  frame.Chart().SetShowBar3d(false);
  frame.Chart().SetShowHighLow(false);
  frame.Chart().SetShowCursor(false);
  frame.Chart().SetShowBoard(false);
  frame.Chart().SetPaneList({"MA", "MACD"});
  // The new pane list takes effect through ApplyIndicators, before DrawTools renders.
  frame.Chart().ApplyIndicators();
  DrawTools(shot, frame);

  // The hook translates the menu built next into the resources' language.
  frame.Chart().Services.Translate = [&shot](QWidget& w) {
    TranslateWidget(*shot.DM.Resources, w);
  };
  std::unique_ptr<QMenu> menu(frame.Chart().BuildMenu(&frame));
  menu->popup(frame.mapToGlobal(QPoint(300, 120)));
  shot.Save(*menu, "chart-context-menu");
  // Only the submenu of the action with this object name is opened, captured and hidden.
  for (QAction* a : menu->actions())
    if (a->objectName() == "mnuIndicatorGroup1" && a->menu()) {
      a->menu()->popup(frame.mapToGlobal(QPoint(500, 300)));
      shot.Save(*a->menu(), "chart-context-menu-group");
      a->menu()->hide();
    }
  menu->hide();

  // The add-text dialog is built on its own and translated by hand, with the same label that is
  // drawn on the chart.
  TfrmAddText text(&frame);
  TranslateWidget(*shot.DM.Resources, text);
  text.TextEdit().setText("前高 / swing high");
  text.show();
  shot.Save(text, "chart-add-text");
  text.hide();

  // The strip shot removes the drawn tools and turns on the tab and the board.
  frame.Chart().DeleteDrawnObjects();
  frame.Chart().SetShowTab(true);
  frame.Chart().SetShowBoard(true);
  shot.Save(frame, "chart-indicator-strip");
});
