/*
 * Keeps the horizontal view and the pane geometry as integer arithmetic. TBarView holds both the
 * chosen step and the fitted step. Every width or step change refits Scale, then moves LeftBar so
 * that the bar at the old right end stays at the right end, and SetLeftBar clamps it to the data.
 * The free functions split heights, move separators, size bar bodies and margins, and pick the
 * local high and low bars.
 */
#include "chart/UChartLayout.h"

#include <algorithm>

int TBarView::BarsInView() const {
  return std::max(0, (plotWidth_ - kRightGap) / scale_);
}

void TBarView::FitScale() {
  // Each fit starts again from the chosen step. E.g. width 100 with chosen step 16: (100-50)/16 is
  // 3 bars, so the step halves to 8, giving 6 bars.
  scale_ = chosenScale_;
  while (scale_ > 1 && BarsInView() < 4) scale_ = std::max(1, scale_ / 2);
}

void TBarView::KeepRightEnd(int oldRightEnd) {
  SetLeftBar(oldRightEnd - BarsInView());
}

void TBarView::SetPlotWidth(int width) {
  // The right end is taken before the width changes, because BarsInView depends on the width.
  int rightEnd = leftBar_ + BarsInView();
  plotWidth_ = std::max(0, width);
  FitScale();
  KeepRightEnd(rightEnd);
}

void TBarView::SetScale(int scale) {
  int rightEnd = leftBar_ + BarsInView();
  chosenScale_ = std::max(1, scale);
  FitScale();
  KeepRightEnd(rightEnd);
}

void TBarView::SetDataLength(int length) {
  length_ = std::max(0, length);
  SetLeftBar(leftBar_);
}

void TBarView::SetLeftBar(int leftBar) {
  // When the data is shorter than the view, length - bars is negative and the left bar becomes 0.
  leftBar_ = std::max(0, std::min(leftBar, length_ - BarsInView()));
}

void TBarView::ScrollToEnd() {
  SetLeftBar(length_);
}

bool TBarView::ZoomIn() {
  if (scale_ * 6 >= plotWidth_) return false;
  const int old = scale_;
  // FitScale can halve the doubled step straight back when fewer than 4 bars would fit.
  SetScale(scale_ * 2);
  if (scale_ != old) return true;
  chosenScale_ = old;  // a step that does not fit is not kept for later
  return false;
}

bool TBarView::ZoomOut() {
  if (scale_ <= 1) return false;
  SetScale(scale_ / 2);
  return true;
}

int TBarView::BarAt(int x) const {
  return leftBar_ + std::max(0, x) / scale_;
}

std::vector<int> PaneHeights(int available, int panes) {
  panes = std::clamp(panes, 1, kMaxTechWindows);
  available = std::max(0, available);
  // E.g. 301 pixels and 2 panes: unit is 100, the heights are 200 and 100, and the 1 pixel left
  // over goes to the bottom pane, making it 101.
  const int unit = available / (panes + 1);
  std::vector<int> heights(static_cast<size_t>(panes), unit);
  heights[0] = 2 * unit;
  heights.back() += available - unit * (panes + 1);
  return heights;
}

int MoveSeparator(std::vector<int>& heights, int below, int dy) {
  if (below < 1 || below >= static_cast<int>(heights.size())) return 0;
  int& upper = heights[static_cast<size_t>(below - 1)];
  int& lower = heights[static_cast<size_t>(below)];
  // The clamp range always contains 0, so a pane already under the minimum is never shrunk
  // further. E.g. upper 100, lower 50 and dy 40 give a range of -80..30, so 30 is moved.
  dy = std::clamp(dy, std::min(0, kMinPaneHeight - upper), std::max(0, lower - kMinPaneHeight));
  upper += dy;
  lower -= dy;
  return dy;
}

int BodyWidth(int m) {
  if (m > 8) return m - 2;
  if (m > 2) return m - 1;
  return m;
}

TPaneMargins PaneMargins(int textHeight, bool title, bool dateAxis, bool leftScale,
                         bool rightScale) {
  TPaneMargins m;
  m.Top = title ? textHeight + 2 : (textHeight + 2) / 2;
  m.Bottom = dateAxis ? kDateAxisHeight : (textHeight + 2) / 2;
  m.Left = leftScale ? kPriceScaleWidth : 0;
  m.Right = rightScale ? kPriceScaleWidth : 0;
  return m;
}

std::vector<TExtremeMark> HighLowMarks(const double* high, const double* low, int from, int to) {
  std::vector<TExtremeMark> marks;
  if (to <= from) return marks;
  // Each bar is compared with up to reach bars on each side, clipped to [from, to); e.g. 400 bars
  // give a reach of 20.
  const int reach = std::max(10, (to - from) / 20);
  for (int i = from; i < to; ++i) {
    const int a = std::max(from, i - reach), b = std::min(to, i + reach + 1);
    bool isHigh = true, isLow = true;
    for (int j = a; j < b && (isHigh || isLow); ++j) {
      // The first of equal extremes carries the mark.
      if (high[j] > high[i] || (j < i && high[j] == high[i])) isHigh = false;
      if (low[j] < low[i] || (j < i && low[j] == low[i])) isLow = false;
    }
    if (isHigh) marks.push_back({i, true});
    if (isLow) marks.push_back({i, false});
  }
  return marks;
}
