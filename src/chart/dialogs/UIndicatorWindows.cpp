/*
 * Entry points that open the chart's dialogs for one chart or pane and push their results back
 * into the chart. The formula editor and the notes window get callbacks that compile the new text
 * into the pane's engine and then call PanesChanged. A failed compile hands the engine's error
 * back and keeps the window open.
 */
#include "chart/dialogs/UIndicatorWindows.h"

#include <QDialog>

#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"
#include "chart/UChartFiles.h"
#include "chart/UChartTexts.h"
#include "chart/UGP.h"
#include "chart/dialogs/UChartObjs.h"
#include "chart/dialogs/UChartOptions.h"
#include "chart/dialogs/UDialogParts.h"
#include "chart/dialogs/UEditFunc1.h"
#include "chart/dialogs/UNotes.h"
#include "formula/UFormulaEditing.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"

bool EditPaneIndicators(TGP& chart, TSYSResources* resources, QWidget* parent) {
  std::vector<std::string> names = chart.PaneList();
  // The pane list is edited on a copy; it is written back and applied only when the dialog is
  // confirmed.
  if (!TfrmChartObjs::Edit(names, chart.Definitions(), resources, parent)) return false;
  chart.SetPaneList(names);
  chart.ApplyIndicators();
  return true;
}

bool EditPaneFormula(TGP& chart, int pane, TSYSResources* resources, QWidget* parent) {
  TGS& engine = chart.EngineOfPane(pane);
  TEditFunc1 editor(engine.SourceText(), engine.Funclist(), engine.FormulaFile(), resources,
                    parent);
  // The callback captures chart and engine by reference; both outlive it, since exec() returns
  // before this function does.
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

std::string PaneNotesPath(TGP& chart, int pane, const std::string& appFolder) {
  TGS& engine = chart.EngineOfPane(pane);
  const std::string& file = engine.FormulaFile();
  std::string name;
  if (!file.empty())
    name = SafeFileNamePart(file.substr(file.find_last_of("/\\") + 1));
  else
    name = SafeFileNamePart(UpperCase(engine.TechName().empty() ? "PANE" + std::to_string(pane)
                                                                : engine.TechName())) +
           ".WFC";
  return JoinPath({appFolder, name});
}

void ShowPaneNotes(TGP& chart, int pane, const std::string& appFolder, TSYSResources* resources,
                   QWidget* parent) {
  TGS& engine = chart.EngineOfPane(pane);
  std::vector<std::string> notes = CommentLines(engine.SourceText());
  // A pane applied from a definition compiles its program text, which
  // leaves the notes out: they are the definition's.
  if (notes.empty() && chart.Definitions())
    if (const TIndicator* d = chart.Definitions()->Find(engine.TechName()))
      notes = CommentLines(d->Remark);
  const std::string path = PaneNotesPath(chart, pane, appFolder);
  TNotes window(notes, path, resources, parent);
  window.OnSave = [&](const std::vector<std::string>& edited, std::string& result) {
    const std::string source = ReplaceCommentLines(engine.SourceText(), edited);
    std::string error;
    // The source is saved as GBK and then compiled back from the path just written; a failure at
    // either step leaves the window open with the reason in `result`.
    if (!WriteFileAtomic(path, Utf8ToGbk(source), &error)) {
      result = ChartText("SaveFailed", "保存:%s 失败!", path);
      Log("TNotes " + error);
      return false;
    }
    if (!engine.CompileFile(path)) {
      result = engine.LastError();
      return false;
    }
    chart.PanesChanged();
    result = ChartText("SavedTo", "保存到:%s", path);
    return true;
  };
  window.exec();
}
