#pragma once
// A pane's vertical scale and the texts of its labels: price labels with
// their unit, and the date axis.
#include <cstdint>
#include <string>

#include "chart/UChartPeriods.h"

// The value formulas use for "no value"; it never widens a scale.
inline constexpr double kNoValue = -10000000.0;

// Collects the range of the series a pane draws.
class TScaleRange {
 public:
  // In the price pane a set previous close starts the range, so it is always
  // in view.
  explicit TScaleRange(bool pricePane = false, double prevClose = kNoValue);
  void Add(double value);
  void Add(const double* values, int from, int to);
  // A pane of sticks or volume bars keeps 0 in range.
  void MarkStick() { stick_ = true; }
  bool Empty() const { return max_ < min_; }
  // The final range: sticks from 0, the price pane's minimum x 0.995, every
  // maximum x 1.005, and a range around 0 kept open.
  void Finish(double& minimum, double& maximum) const;

 private:
  bool pricePane_;
  bool stick_ = false;
  double min_, max_;
};

// Maps values to pixel rows of a plot and back.
class TValueScale {
 public:
  TValueScale() = default;
  // `top` and `bottom` are the plot's first and last pixel rows.
  TValueScale(double minimum, double maximum, int top, int bottom);
  double Minimum() const { return min_; }
  double Maximum() const { return max_; }
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  int YOf(double value) const;
  double ValueAt(int y) const;
  bool InRange(double value) const { return value >= min_ && value <= max_; }

 private:
  double min_ = 0, max_ = 1;
  int top_ = 0, bottom_ = 1;
  double pixelsPerUnit_ = 1;
};

// How a pane labels its values, decided by the width of its maximum.
struct TLabelFormat {
  int Width = 7;
  int Decimals = 2;
  int64_t Unit = 1;  // labels show value / Unit
  // "%7.2f" and the like.
  std::string Pattern() const;
  // The value divided by the unit, in the pattern; a negative value keeps
  // its sign (a scale below zero must read as such).
  std::string Format(double value) const;
  // "×100", "×1万" and so on; empty when the unit is 1.
  std::string UnitCaption() const;
};
// `minDecimals` lets the price pane show the product's decimals where the
// rule would give fewer.
TLabelFormat LabelFormatFor(double maximum, int minDecimals = 0);

// Rows of price labels in a plot of `plotHeight` pixels.
int LabelRowCount(int plotHeight, int textHeight);

// The date axis label of a bar from its date (YYYYMMDD) and time (HHMM).
std::string DateAxisLabel(TZhouQi style, int date, int time);
