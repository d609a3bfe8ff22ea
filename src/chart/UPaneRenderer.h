#pragma once
// Draws one pane of the chart from its formula engine: price bars, the
// engine's output records, the vertical scale with its labels, the title row
// with legends, and (bottom pane) the date axis.
#include <QColor>
#include <QRect>

#include <string>

#include "chart/UChartPeriods.h"
#include "chart/UChartScale.h"

class QPainter;
class TGS;

struct TPaneOptions {
  bool Title = true;       // the title row with legends
  bool LeftScale = false;  // price labels left of the plot
  bool RightScale = true;  // price labels right of the plot
  bool DateAxis = false;   // the bottom pane's dates
  bool Shaded = false;     // gradient bodies and sticks
  bool Ohlc = false;       // OHLC bars instead of candles
  bool AntiAlias = false;  // anti-aliased lines
  bool HighLow = false;    // marks of the visible highs and lows
  bool PricePane = false;  // the data engine's pane
  TZhouQi Style = TZhouQi::wsMin30;
  int Digits = 2;  // the product's decimals (price pane labels)
  int FirstBar = 0;
  int Scale = 6;             // bar step in pixels
  int CursorBar = -1;        // the bar legends show; -1: the last bar in view
  bool CursorLines = false;  // the crosshair's lines at the cursor bar
  std::string Caption;       // first text of the title row
  std::string TechName;      // after the caption; the engine's own when empty
  double PrevClose = kNoValue;
  QColor Background = Qt::black;
};

// What a paint leaves for the control: the plot and its scale (to turn
// clicks into bars and prices), and the bars drawn.
struct TPaneLayout {
  QRect Area;  // the whole pane
  QRect Plot;  // inside the margins
  TValueScale Values;
  TLabelFormat Labels;
  int FirstBar = 0;
  int EndBar = 0;  // one past the last bar drawn
  int Scale = 6;
  // Left edge and centre of bar i.
  int XOf(int bar) const { return Plot.left() + Scale * (bar - FirstBar); }
  int CentreOf(int bar) const { return XOf(bar) + Scale / 2; }
  // The bar under x, or -1 outside the bars drawn.
  int BarAt(int x) const;
};

// Paints the pane into `area` of the painter's device.
TPaneLayout PaintPane(QPainter& painter, const QRect& area, TGS& engine,
                      const TPaneOptions& options);
