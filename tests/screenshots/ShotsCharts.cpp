// The chart area: the main window with its first chart, and a chart with
// four panes (price with MA and BOLL, MACD, KDJ, RSI) in both bar styles,
// with the crosshair and the information board.
#include <QApplication>
#include <QTest>

#include "Public/UClientConfig.h"
#include "UScreenshots.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "model/UProducts.h"
#include "net/UAppDM.h"
#include "net/app/UExplorer.h"
#include "support/TerminalHome.h"

REGISTER_SHOTS(Charts, 40, [](TShotContext& shot) {
  auto* tabs = shot.Explorer.findChild<TQvChartXMng*>("ChartXMng");
  if (!tabs || !tabs->ActiveChart()) return;
  TfrmStockChart* first = tabs->ActiveChart();
  WaitUntil([&] { return first->Loaded(); });
  first->Chart().SetShowCursor(true);
  for (int i = 0; i < 12; ++i) QTest::keyClick(&first->Chart(), Qt::Key_Left);
  shot.Save(shot.Explorer, "chart-main-window");
  first->Chart().SetShowCursor(false);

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
  frame.Open(gold->sName, gold->Symbol, 30, gold->Digit, gold->DSymbol);
  WaitUntil([&] { return frame.Loaded(); });
  frame.Chart().SetShowCursor(true);
  for (int i = 0; i < 20; ++i) QTest::keyClick(&frame.Chart(), Qt::Key_Left);
  shot.Save(frame, "chart-candles");
  frame.Chart().SetKStyle(TKStyle::ksAmericia);
  frame.Chart().SetShowBar3d(false);
  shot.Save(frame, "chart-ohlc");
  frame.Chart().SetKStyle(TKStyle::ksBar);
  frame.Chart().SetShowBar3d(true);
  frame.Chart().SetShowHighLow(true);
  shot.Save(frame, "chart-shaded-highlow");
});
