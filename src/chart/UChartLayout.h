#pragma once
// The chart's geometry as plain arithmetic: which bars are in view, how the
// panes share the height, where each bar stands and how wide its body is.
#include <vector>

inline constexpr int kPriceScaleWidth = 55;  // a price-scale margin
inline constexpr int kRightGap = 50;         // free pixels right of the last bar
inline constexpr int kDateAxisHeight = 18;
inline constexpr int kMinPaneHeight = 20;
inline constexpr int kMaxTechWindows = 10;

// The horizontal view over the bars: the bar step and the first visible bar.
class TBarView {
 public:
  int Scale() const { return scale_; }
  int LeftBar() const { return leftBar_; }
  int PlotWidth() const { return plotWidth_; }
  int DataLength() const { return length_; }

  // (plot width - free gap) div Scale, never below 0.
  int BarsInView() const;
  // Sets the plot width (the control's width less its price-scale margins);
  // Scale is the chosen step halved while fewer than 4 bars fit, so a plot
  // that widens again returns to the chosen step. The bar at the right end
  // of the view stays there.
  void SetPlotWidth(int width);
  // Chooses the bar step (at least 1), as the width does.
  void SetScale(int scale);
  void SetDataLength(int length);
  // Sets the first visible bar, limited to [0, data length - bars in view].
  void SetLeftBar(int leftBar);
  // Shows the latest bars.
  void ScrollToEnd();
  // Doubles Scale while Scale x 6 is below the plot width; false when the
  // step stays as it was.
  bool ZoomIn();
  // Halves Scale, at least 1; false at 1.
  bool ZoomOut();
  // Index of the bar under pixel x of the plot (x from the plot's left edge).
  int BarAt(int x) const;

 private:
  void FitScale();
  void KeepRightEnd(int oldRightEnd);

  int chosenScale_ = 6;
  int scale_ = 6;
  int leftBar_ = 0;
  int plotWidth_ = 0;
  int length_ = 0;
};

// Heights of `panes` stacked panes in `available` pixels: each indicator pane
// available div (panes + 1), the price pane twice that, the remainder to the
// bottom pane.
std::vector<int> PaneHeights(int available, int panes);

// Moves the separator above pane `below` by dy pixels, as far as both panes
// keep kMinPaneHeight; returns the movement made.
int MoveSeparator(std::vector<int>& heights, int below, int dy);

// The width of a bar body at bar step m.
int BodyWidth(int m);

// Margins of a pane's plot inside its bitmap.
struct TPaneMargins {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};
// From the text height and which of title row, date axis and the two price
// scales the pane shows.
TPaneMargins PaneMargins(int textHeight, bool title, bool dateAxis, bool leftScale,
                         bool rightScale);

// Index of bars that carry a high (or low) mark: the highest high (lowest
// low) within max(10, visible/20) bars on each side, inside [from, to).
struct TExtremeMark {
  int Index;
  bool High;
};
std::vector<TExtremeMark> HighLowMarks(const double* high, const double* low, int from, int to);
