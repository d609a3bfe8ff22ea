#include "chart/dialogs/UIndicatorWindows.h"

#include <QDialog>

#include "chart/UGP.h"
#include "chart/dialogs/UChartObjs.h"
#include "chart/dialogs/UChartOptions.h"
#include "chart/dialogs/UEditFunc1.h"
#include "chart/formula/UGS.h"

bool EditPaneIndicators(TGP& chart, TSYSResources* resources, QWidget* parent) {
  std::vector<std::string> names = chart.PaneList();
  if (!TfrmChartObjs::Edit(names, chart.Definitions(), resources, parent)) return false;
  chart.SetPaneList(names);
  chart.ApplyIndicators();
  return true;
}

bool EditPaneFormula(TGP& chart, int pane, TSYSResources* resources, QWidget* parent) {
  TGS& engine = chart.EngineOfPane(pane);
  TEditFunc1 editor(engine.SourceText(), engine.Funclist(), engine.FormulaFile(), resources,
                    parent);
  editor.OnConfirm = [&chart, &engine](const std::string& text, std::string& error) {
    if (!engine.CompileText(text)) {
      error = engine.LastError();
      return false;
    }
    chart.PanesChanged();
    return true;
  };
  return editor.exec() == QDialog::Accepted;
}

bool EditChartOptions(TGP& chart, TSYSResources* resources, QWidget* parent) {
  return TfrmChartOptions::Edit(chart, resources, parent);
}
