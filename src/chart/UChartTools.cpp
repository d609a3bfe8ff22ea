#include "chart/UChartTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Pixel rounding of the line maths: to nearest, halves to even.
int RoundPixel(float value) {
  return static_cast<int>(std::lrint(value));
}

// A line y = k x + c in single precision, as every tool line is computed.
struct TLine {
  float K = 0, C = 0;
  TLine(TPixel a, TPixel b)
      : K(static_cast<float>(b.Y - a.Y) / static_cast<float>(b.X - a.X)),
        C(static_cast<float>(a.Y) - static_cast<float>(a.X) * K) {}
  // Where the line meets the row `edge`, moved along the line to L or R
  // when that falls outside the plot.
  TPixel AtRow(int edge, const TPlotEdges& plot) const {
    const int column = RoundPixel((static_cast<float>(edge) - C) / K);
    if (column < plot.L) return {plot.L, RowAt(plot.L)};
    if (column > plot.R) return {plot.R, RowAt(plot.R)};
    return {column, edge};
  }
  int RowAt(int column) const { return RoundPixel(K * static_cast<float>(column) + C); }
};

std::string Format(const char* pattern, auto... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

// "2:1" … : the ratio labels of the speed-resistance and Gann lines.
std::string RatioLabel(int d) {
  return std::to_string(d) + ":1";
}

void AddExtended(TToolShape& shape, TPixel from, TPixel through, const TPlotEdges& plot,
                 bool dotted) {
  TToolSegment line;
  if (!ExtendedLine(from, through, plot, line)) return;
  line.Dotted = dotted;
  shape.Lines.push_back(line);
}

void TrendLine(const TToolInput& in, TToolShape& shape) {
  const TPixel a = in.First, b = in.Second;
  if (a.X == b.X || a.Y == b.Y) return;
  const TLine line(a, b);
  shape.Lines.push_back({line.AtRow(in.Plot.T, in.Plot), line.AtRow(in.Plot.B, in.Plot)});
}

void SpeedResistance(const TToolInput& in, TToolShape& shape) {
  const TPixel a = in.First, b = in.Second;
  if (a.X >= b.X) return;
  const int third = (b.Y - a.Y) / 3;
  const TPixel oneThird{b.X, a.Y + third}, twoThirds{b.X, a.Y + third * 2};
  shape.Labels.push_back({oneThird, "3:1"});
  AddExtended(shape, a, oneThird, in.Plot, true);
  shape.Labels.push_back({twoThirds, "3:2"});
  AddExtended(shape, a, twoThirds, in.Plot, true);
  AddExtended(shape, a, b, in.Plot, false);
}

void GannAngles(const TToolInput& in, TToolShape& shape) {
  const TPixel a = in.First, b = in.Second;
  if (a.X >= b.X) return;
  shape.Lines.push_back({a, {a.X, b.Y < a.Y ? in.Plot.T : in.Plot.B}});
  shape.Lines.push_back({a, {in.Plot.R, a.Y}});
  AddExtended(shape, a, b, in.Plot, false);
  constexpr int kDivisors[] = {2, 3, 4, 8};
  for (int d : kDivisors) {
    const TPixel p{b.X, a.Y + (b.Y - a.Y) / d};
    shape.Labels.push_back({p, RatioLabel(d)});
    AddExtended(shape, a, p, in.Plot, true);
  }
  for (int d : kDivisors) {
    const TPixel p{a.X + (b.X - a.X) / d, b.Y};
    shape.Labels.push_back({p, RatioLabel(d)});
    AddExtended(shape, a, p, in.Plot, true);
  }
}

// Horizontal lines at ratios of the price range between the anchors, from
// the leftmost anchor to the plot's right edge, each labelled with its
// percentage and price; the base line and the full range are always drawn.
void RatioLines(const TToolInput& in, std::initializer_list<double> ratios, TToolShape& shape) {
  if (in.FirstPrice == in.SecondPrice || !in.RowOf) return;
  const int left = std::clamp(std::min(in.First.X, in.Second.X), in.Plot.L, in.Plot.R);
  const double range = in.SecondPrice - in.FirstPrice;
  auto add = [&](double price, std::string label) {
    const int y = in.RowOf(price);
    shape.Lines.push_back({{left, y}, {in.Plot.R, y}});
    shape.Labels.push_back({{left, y}, std::move(label)});
  };
  add(in.FirstPrice, Format("  Base %6.*f", in.Decimals, in.FirstPrice));
  add(in.SecondPrice, Format("100.0%% %6.*f", in.Decimals, in.SecondPrice));
  for (double ratio : ratios) {
    if (ratio == 1.0) continue;  // the full range, labelled above
    const double price = in.FirstPrice + range * ratio;
    add(price, Format("%5.1f%% %6.*f", ratio * 100, in.Decimals, price));
  }
}

// Half circles centred on the second anchor at 38.2 %, 50 % and 61.8 % of
// the anchors' distance, on the side of the first anchor, with the dotted
// line between the anchors.
void FibonacciArcs(const TToolInput& in, TToolShape& shape) {
  const TPixel a = in.First, b = in.Second;
  const double distance = std::hypot(b.X - a.X, b.Y - a.Y);
  if (distance < 1) return;
  shape.Lines.push_back({a, b, true});
  const bool upper = a.Y <= b.Y;
  for (double ratio : {0.382, 0.5, 0.618}) {
    const int radius = static_cast<int>(std::lround(distance * ratio));
    if (radius < 1) continue;
    shape.Arcs.push_back({b, radius, upper});
    const TPixel top{b.X, upper ? b.Y - radius : b.Y + radius};
    shape.Labels.push_back({top, Format("%.1f%%", ratio * 100), !upper});
  }
}

}  // namespace

bool IsChartTool(int tool) {
  switch (tool) {
    case ctTrendLine:
    case ctFibonacciArcs:
    case ctFibonacci8:
    case ctFibonacci9:
    case ctGoldenSection:
    case ctPercentLines:
    case ctSpeedResistance:
    case ctGannAngles:
    case ctText:
      return true;
    default:
      return false;
  }
}

int AnchorCount(int tool) {
  return tool == ctText ? 1 : 2;
}

bool ExtendedLine(TPixel from, TPixel through, const TPlotEdges& plot, TToolSegment& line) {
  if (through.X == from.X || through.Y == from.Y) return false;
  const TLine l(from, through);
  line = {from, l.AtRow(through.Y < from.Y ? plot.T : plot.B, plot)};
  return true;
}

TToolShape ToolShape(const TToolInput& in) {
  TToolShape shape;
  switch (in.Tool) {
    case ctTrendLine:
      TrendLine(in, shape);
      break;
    case ctSpeedResistance:
      SpeedResistance(in, shape);
      break;
    case ctGannAngles:
      GannAngles(in, shape);
      break;
    case ctGoldenSection:
      RatioLines(in, {0.236, 0.382, 0.5, 0.618, 0.809, 1.382, 1.618, 2.0, 2.382, 2.618}, shape);
      break;
    case ctFibonacci8:
    case ctFibonacci9:
      RatioLines(in, {0.191, 0.382, 0.5, 0.618, 0.809, 1.0}, shape);
      break;
    case ctPercentLines:
      RatioLines(in, {0.25, 0.333, 0.5}, shape);
      break;
    case ctFibonacciArcs:
      FibonacciArcs(in, shape);
      break;
    case ctText:
      if (!in.Text.empty()) shape.Labels.push_back({in.First, in.Text, true});
      break;
    default:
      break;
  }
  return shape;
}
