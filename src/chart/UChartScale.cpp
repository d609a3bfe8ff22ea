/*
 * Turns data into the value axis and its labels. TScaleRange collects the finite values of the
 * bars, and Finish widens them into a drawable minimum and maximum. TValueScale maps that range
 * onto pixel rows. LabelFormatFor and TLabelFormat pick the printf pattern and the unit of the
 * scale labels, and DateAxisLabel formats the date axis.
 */
#include "chart/UChartScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// The range starts inverted, with min above max, so the first value added sets both ends.
constexpr double kRangeStart = 10000000000.0;

template <typename... Args>
std::string Printf(const char* pattern, Args... args) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // Output longer than 63 characters is cut, and a negative snprintf result gives an empty string.
  return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, int{sizeof buffer} - 1)));
}
}  // namespace

TScaleRange::TScaleRange(bool pricePane, double prevClose)
    : pricePane_(pricePane), min_(kRangeStart), max_(-kRangeStart) {
  // A price pane's range always includes the previous close.
  if (pricePane && prevClose != kNoValue) min_ = max_ = prevClose;
}

void TScaleRange::Add(double value) {
  if (value == kNoValue || !std::isfinite(value)) return;
  min_ = std::min(min_, value);
  max_ = std::max(max_, value);
}

void TScaleRange::Add(const double* values, int from, int to) {
  for (int i = from; i < to; ++i) Add(values[i]);
}

void TScaleRange::Finish(double& minimum, double& maximum) const {
  minimum = min_;
  maximum = max_;
  if (Empty()) minimum = maximum = 0;
  if (stick_ && minimum > 0) minimum = 0;
  // E.g. a price pane spanning 100..110 becomes 99.5..110.55. A flat negative series at -5 in
  // another pane becomes -5 and -5.025, which is still closed, so the last line opens it to
  // -5.07525.
  if (pricePane_) minimum *= 0.995;
  maximum *= 1.005;
  if (std::abs(maximum) < 0.0001) maximum = 0;
  if (std::abs(minimum) < 0.0001) minimum = -0.001;
  // A range that is still closed (a flat negative series) is opened below.
  if (maximum <= minimum) minimum = maximum - std::max(0.001, std::abs(maximum) * 0.01);
}

TValueScale::TValueScale(double minimum, double maximum, int top, int bottom)
    : min_(minimum), max_(maximum), top_(top), bottom_(std::max(bottom, top + 1)) {
  // bottom is at least top + 1, and an empty range uses 1 pixel per unit, so there is no division
  // by zero.
  pixelsPerUnit_ = max_ > min_ ? (bottom_ - top_) / (max_ - min_) : 1;
}

int TValueScale::YOf(double value) const {
  double offset = (value - min_) * pixelsPerUnit_;
  // Far-off values (a formula's huge intermediate) are clipped, not wrapped.
  offset = std::clamp(offset, -1.0e6, 1.0e6);
  // Truncation runs toward zero, and the clamp keeps the product within int range.
  return bottom_ - static_cast<int>(std::trunc(offset));
}

double TValueScale::ValueAt(int y) const {
  return min_ + (bottom_ - y) / pixelsPerUnit_;
}

std::string TLabelFormat::Pattern() const {
  return Printf("%%%d.%df", Width, Decimals);
}

std::string TLabelFormat::Format(double value) const {
  return Printf(Pattern().c_str(), value / static_cast<double>(Unit));
}

std::string TLabelFormat::UnitCaption() const {
  if (Unit <= 1) return {};
  // E.g. Unit 100000 gives "×10万" and Unit 100 gives "×100".
  if (Unit > 9999) return Printf("×%d万", static_cast<int>(Unit / 10000));
  return Printf("×%d", static_cast<int>(Unit));
}

TLabelFormat LabelFormatFor(double maximum, int minDecimals) {
  TLabelFormat f;
  // d counts the characters of the rounded maximum, a minus sign included. E.g. 123456789 gives d
  // 9, so width 7, 0 decimals and Unit 100; the labels then read about 1234568 with "×100".
  const int d = static_cast<int>(Printf("%.0f", maximum).size());
  if (d <= 5) {
    f.Width = d;
    f.Decimals = std::max(2, std::min(minDecimals, 8));
  } else {
    f.Width = 7;
    f.Decimals = 0;
  }
  for (int k = 7; k < d && k < 25; ++k) f.Unit *= 10;
  return f;
}

int LabelRowCount(int plotHeight, int textHeight) {
  int rows = plotHeight / 35;
  // Under 35 pixels, the rows are fitted by text height instead, at most 8; e.g. height 30 with
  // text 12 gives 2.
  if (rows == 0) rows = std::min(8, plotHeight / (textHeight + 8) + 1);
  return rows;
}

std::string DateAxisLabel(TZhouQi style, int date, int time) {
  const int year = date / 10000, month = date / 100 % 100, day = date % 100;
  switch (style) {
    case TZhouQi::wsDay:
    case TZhouQi::wsWeek:
      return Printf("%d.%.2d.%.2d", year, month, day);
    case TZhouQi::wsMonth:
      return Printf("%d.%.2d", year, month);
    default:
      // Intraday labels show day/month and hh:mm and drop the year; time is read as hhmm.
      return Printf("%d/%d %.2d:%.2d", day, month, time / 100, time % 100);
  }
}
