// The indicator windows and the chart settings: the configuration dialog
// (plain and in edit mode), the formula text check, the formula editor with
// its help, the usage notes, the pane object list, the settings dialog and a
// chart with a gradient background.
#include <QTableView>
#include <QTest>

#include "Public/UAppFolder.h"
#include "Public/UClientConfig.h"
#include "UScreenshots.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UChartObjs.h"
#include "chart/dialogs/UChartOptions.h"
#include "chart/dialogs/UEditFunc1.h"
#include "chart/dialogs/UIndContent.h"
#include "chart/dialogs/UIndicatorsCfg.h"
#include "chart/dialogs/UNotes.h"
#include "formula/UFormulaEditing.h"
#include "formula/UGS.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"

#include <QListWidget>

REGISTER_SHOTS(Indicators, 45, [](TShotContext& shot) {
  auto* tabs = shot.Explorer.findChild<TQvChartXMng*>("ChartXMng");
  // Returns early when no chart is open, since every shot below needs the manager's definitions.
  if (!tabs || !tabs->ActiveChart()) return;
  TSYSResources* resources = shot.DM.Resources.get();
  TIndicators& definitions = tabs->Definitions();
  {
    // The bool picks plain or edit mode; rows are selected by the indicator's index in the
    // definitions.
    TfrmIndicatorsCfg config(definitions, false, resources, &shot.Explorer);
    config.SelectRow(definitions.IndexOf("BOLL"));
    config.show();
    shot.Save(config, "indicators-config");
  }
  {
    TfrmIndicatorsCfg config(definitions, true, resources, &shot.Explorer);
    config.SelectRow(definitions.IndexOf("KDJ"));
    config.show();
    shot.Save(config, "indicators-config-edit");
  }
  {
    const TIndicator* boll = definitions.Find("BOLL");
    // An unknown BOLL leaves the text empty; Compile runs before the shot so its result is
    // captured.
    TfrmIndContent content(QStringLiteral("BOLL"), boll ? boll->FullText() : "", resources,
                           &shot.Explorer);
    content.show();
    content.Compile();
    shot.Save(content, "indicator-text-compiled");
  }

  TfrmStockChart* frame = tabs->ActiveChart();
  WaitUntil([&] { return frame->Loaded(); });
  TGP& chart = frame->Chart();
  chart.SetPaneList({"MA", "MACD", "KDJ"});
  // ApplyIndicators and then Render build the pane engines, so EngineOfPane(1) can be read.
  chart.ApplyIndicators();
  chart.Render();
  {
    TGS& pane = chart.EngineOfPane(1);
    // The editor works on pane 1's source text, function list and formula file.
    TEditFunc1 editor(pane.SourceText(), pane.Funclist(), pane.FormulaFile(), resources,
                      &shot.Explorer);
    editor.show();
    auto* names = editor.findChild<QListWidget*>("lstFunctions");
    // value(0) yields null when EMA is not found, which clears the selection.
    names->setCurrentItem(names->findItems("EMA", Qt::MatchExactly).value(0));
    shot.Save(editor, "formula-editor");
    editor.Compile();
    shot.Save(editor, "formula-editor-compiled");
  }
  {
    const TIndicator* kdj = definitions.Find("KDJ");
    // Without a KDJ definition, the notes start empty.
    TNotes notes(kdj ? CommentLines(kdj->Remark) : std::vector<std::string>{},
                 GetAppPath() + "/KDJ.WFC", resources, &shot.Explorer);
    notes.show();
    shot.Save(notes, "usage-notes");
  }
  {
    TfrmChartObjs objects(chart.PaneList(), &definitions, resources, &shot.Explorer);
    // Unchecks the object in row 1 before the shot.
    objects.Model().setData(objects.Model().index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    objects.show();
    shot.Save(objects, "chart-objects");
  }
  {
    TfrmChartOptions options(chart, resources, &shot.Explorer);
    options.show();
    shot.Save(options, "chart-options");
    // A copy of the dialog's options is changed and applied straight to the chart, the main window
    // is captured, and only then is the dialog rejected.
    TChartOptions look = options.Options();
    look.Board = true;
    look.Left = true;
    look.Fill = TFillStyle::wTop;
    look.FillColor = QColor(0x1B, 0x2A, 0x4A);
    look.Background = QColor(0x05, 0x08, 0x10);
    look.ApplyTo(chart);
    shot.Save(shot.Explorer, "chart-options-applied");
    options.reject();
  }
});
