#pragma once
// "图表设置": the view switches and colours of one chart — margins, the
// information board, shaded bodies, anti-aliasing, high/low marks, the
// current-pane frame, the bar style and the background — applied to the
// chart as they change. "取消" puts back what the chart had.
#include <QColor>
#include <QDialog>

#include "chart/UGP.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TSYSResources;

struct TChartOptions {
  bool Board = false;
  bool Top = true, Bottom = true, Left = false, Right = true;
  bool Bar3d = false;
  bool High = false;
  bool HighLow = false;
  bool CurWindow = true;
  TKStyle KStyle = TKStyle::ksBar;
  TFillStyle Fill = TFillStyle::wNone;
  QColor FillColor = QColor(0, 0, 255);
  QColor Background = Qt::black;

  static TChartOptions Of(const TGP& chart);
  void ApplyTo(TGP& chart) const;
  bool operator==(const TChartOptions&) const = default;
};

class TfrmChartOptions : public QDialog {
 public:
  TfrmChartOptions(TGP& chart, TSYSResources* resources, QWidget* parent = nullptr);

  const TChartOptions& Options() const { return options_; }
  // "背景颜色…" and "渐变颜色…" (through the colour seam); "默认".
  void ChooseBackground();
  void ChooseFillColor();
  void RestoreDefaults();

  // Puts back the options the chart had.
  void reject() override;

  // Modal: true when kept with "确定".
  static bool Edit(TGP& chart, TSYSResources* resources, QWidget* parent);

 private:
  void ShowOptions();
  void ReadControls();
  void Apply();

  TGP& chart_;
  TSYSResources* resources_;
  const TChartOptions original_;
  TChartOptions options_;
  bool showing_ = false;
  QCheckBox *board_, *top_, *bottom_, *left_, *right_, *bar3d_, *high_, *highLow_, *curWindow_;
  QRadioButton *candles_, *ohlc_;
  QComboBox* fill_;
  QPushButton *background_, *fillColor_;
};
