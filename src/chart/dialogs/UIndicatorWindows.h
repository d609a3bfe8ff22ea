#pragma once
// The chart's windows as the chart's menu and the main window open them:
// each acts on one chart (and pane), modal, translated through `resources`
// (null: the design captions).
#include <string>

class QWidget;
class TGP;
class TSYSResources;

// "对象列表" on the chart's pane list: true when an indicator was removed
// (the chart then applies its indicators again).
bool EditPaneIndicators(TGP& chart, TSYSResources* resources, QWidget* parent);
// "公式编辑器" on a pane's formula (0: the price pane); on confirmation the
// text is compiled into that pane and the chart repaints. True when done.
bool EditPaneFormula(TGP& chart, int pane, TSYSResources* resources, QWidget* parent);
// "指标用法" of a pane: its comment lines (or, for a pane applied from a
// definition, that definition's notes); "保存" writes the pane's source
// with the edited notes as a formula file into `appFolder` and compiles
// that file into the pane.
void ShowPaneNotes(TGP& chart, int pane, const std::string& appFolder, TSYSResources* resources,
                   QWidget* parent);
// The formula file the notes of a pane are saved to: the pane's formula
// file's name, or its indicator's name with ".WFC", in `appFolder`.
std::string PaneNotesPath(TGP& chart, int pane, const std::string& appFolder);
// "图表设置" for the chart: true when kept.
bool EditChartOptions(TGP& chart, TSYSResources* resources, QWidget* parent);
