#pragma once
// The drawing tools of the chart: the objects a user draws over the price
// pane, anchored to bars and prices, and the pixel geometry each tool draws
// from its anchors. Plain C++: the control maps anchors to pixels and paints
// the segments, arcs and labels computed here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Tool numbers as the main window's actions and the chart menu name them.
enum TChartTool : int {
  ctNone = 0,
  ctTrendLine = 2,
  ctFibonacciArcs = 7,
  ctFibonacci8 = 8,
  ctFibonacci9 = 9,
  ctGoldenSection = 10,
  ctPercentLines = 11,
  ctSpeedResistance = 19,
  ctGannAngles = 20,
  ctText = 24,
};

// True for the numbers above other than ctNone.
bool IsChartTool(int tool);
// Anchors a tool collects before its object is complete: one for text, two otherwise.
int AnchorCount(int tool);

struct TToolAnchor {
  int Bar = 0;  // bar index into the chart's series
  double Price = 0;
};

constexpr uint32_t kDefaultToolColor = 0xC0C0C0;  // BBGGRR, silver
constexpr int kDefaultTextSize = 8;

struct TDrawnObject {
  int Tool = ctNone;
  uint32_t Color = kDefaultToolColor;  // BBGGRR
  std::string Text;                    // the text tool's
  int FontSize = kDefaultTextSize;     // points, the text tool's
  std::vector<TToolAnchor> Anchors;    // at most three
};

// ---- Pixel geometry ------------------------------------------------------------

struct TPixel {
  int X = 0, Y = 0;
  bool operator==(const TPixel&) const = default;
};

// The plot of the price pane: left, top, right and bottom pixel edges.
struct TPlotEdges {
  int L = 0, T = 0, R = 0, B = 0;
};

struct TToolSegment {
  TPixel From, To;
  bool Dotted = false;
  bool operator==(const TToolSegment&) const = default;
};

// A half circle around a centre: the upper half when Upper, else the lower.
struct TToolArc {
  TPixel Centre;
  int Radius = 0;
  bool Upper = true;
  bool operator==(const TToolArc&) const = default;
};

// Text drawn with its bottom-left corner at the point (sitting on the line
// it labels), or its top-left corner there (the text tool).
struct TToolLabel {
  TPixel At;
  std::string Text;
  bool TopLeft = false;
  bool operator==(const TToolLabel&) const = default;
};

struct TToolShape {
  std::vector<TToolSegment> Lines;
  std::vector<TToolArc> Arcs;
  std::vector<TToolLabel> Labels;
  bool Empty() const { return Lines.empty() && Arcs.empty() && Labels.empty(); }
};

// The line from `from` through `through`, extended to the plot's top (when
// it rises) or bottom edge; an end left of L or right of R is moved to that
// edge along the line. Nothing when the line is vertical or horizontal.
bool ExtendedLine(TPixel from, TPixel through, const TPlotEdges& plot, TToolSegment& line);

// Everything a tool needs to lay out its object.
struct TToolInput {
  int Tool = ctNone;
  TPixel First, Second;  // the anchors in pixels
  double FirstPrice = 0, SecondPrice = 0;
  TPlotEdges Plot;
  int Decimals = 3;  // of the price labels
  std::string Text;  // the text tool's
  // The pixel row of a price (the pane's scale), for the ratio lines.
  std::function<int(double price)> RowOf;
};

// The segments, arcs and labels of one object; empty when its anchors give
// nothing to draw.
TToolShape ToolShape(const TToolInput& input);
