/*
 * Paints one chart pane from a formula engine's output records into a rectangle and returns the
 * layout it used, which is later used to map positions to bars. PaintPane fixes the plot from the
 * margins and the visible bars from the first bar and the scale. It then makes two passes over the
 * records. In the first, each kind's Range function widens one TScaleRange, which becomes the
 * value scale. In the second, the Paint functions draw with that scale. A TJob carries the
 * painter, engine, options, layout, visible bars and messages through both passes. The scale, last
 * price, high/low marks, cursor, date axis, unit box, title legends and the first message are
 * drawn around the plot.
 */
#include "chart/UPaneRenderer.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "Public/UStrings.h"
#include "chart/UChartColors.h"
#include "chart/UChartLayout.h"
#include "formula/UFormulaStyle.h"
#include "formula/UGS.h"

namespace {

// Qt tries the families in the listed order, so a system without the first still gets a font that
// can show the Chinese captions.
QFont ChartFont(int points) {
  QFont f;
  f.setFamilies({"Tahoma", "DejaVu Sans", "Noto Sans CJK SC"});
  f.setPointSize(points);
  return f;
}

Qt::PenStyle QtDash(TPenDash dash) {
  switch (dash) {
    case TPenDash::Dash:
      return Qt::DashLine;
    case TPenDash::Dot:
      return Qt::DotLine;
    case TPenDash::DashDot:
      return Qt::DashDotLine;
    case TPenDash::DashDotDot:
      return Qt::DashDotDotLine;
    case TPenDash::Solid:
      break;
  }
  return Qt::SolidLine;
}

// Each byte goes through unsigned char, because std::tolower is undefined for negative char
// values.
std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// How a syline's style asks it to be drawn.
enum class TLineForm { Line, Stick, ColorStick, VolStick };
// The longer names are tested first because "colorstick" and "volstick" both contain "stick"; a
// style "COLORSTICK" gives ColorStick, not Stick.
TLineForm LineFormOf(const std::string& style) {
  const std::string s = Lower(style);
  if (s.find("colorstick") != std::string::npos) return TLineForm::ColorStick;
  if (s.find("volstick") != std::string::npos) return TLineForm::VolStick;
  if (s.find("stick") != std::string::npos) return TLineForm::Stick;
  return TLineForm::Line;
}

// The state of one pane paint, handed to the record painters.
struct TJob {
  // The job holds references only: it lives for one PaintPane call and must not outlive the
  // painter, engine, options or layout it was built from.
  QPainter& P;
  TGS& Engine;
  const TPaneOptions& O;
  TPaneLayout& L;
  int From = 0, To = 0;  // visible bars [From, To)
  int W = 5;             // body width
  // Every record's Range function widens this before any Paint function runs; Finish then gives
  // the minimum and maximum of the value scale.
  TScaleRange Range;
  // Filled while painting; PaintPane shows only the first message, in red at the plot's top left.
  std::vector<std::string> Messages;

  // An empty name, an unknown name and an empty series all give null, so the painters test one
  // pointer.
  const Tbian* Series(const std::string& name) {
    const Tbian* s = name.empty() ? nullptr : Engine.FindSeries(name);
    return s && s->Count() > 0 ? s : nullptr;
  }
  // An index outside the series reads as kNoValue, so a series shorter than the view just stops
  // being drawn.
  static double At(const Tbian* s, int i) {
    return i >= 0 && i < s->Count() ? s->Values[static_cast<size_t>(i)] : kNoValue;
  }
  // Only visible bars the series actually has count, since To is cut to the series length.
  void AddRange(const std::string& name) {
    if (const Tbian* s = Series(name)) Range.Add(s->Values.data(), From, std::min(To, s->Count()));
  }
  // The argument goes to ResolveColorArgument together with a lookup of the engine's parameter
  // values; the BGR result becomes a QColor.
  QColor ArgColor(const std::string& argument) {
    return ColorOfBgr(ResolveColorArgument(
        argument, [this](std::string_view n) { return Engine.ParamValue(n); }));
  }
  int Y(double v) const { return L.Values.YOf(v); }
  int Centre(int i) const { return L.CentreOf(i); }
  // The left edge of a body centred on its bar: centre 100 and W 5 give 98, so the body covers
  // 98..102.
  int BodyLeft(int i) const { return Centre(i) - W / 2; }
};

// A missing argument reads as the empty string, which Series turns into null.
const std::string& Arg(const TOutputRecord& r, size_t k) {
  static const std::string kEmpty;
  return k < r.Args.size() ? r.Args[k] : kEmpty;
}

QPen PenOf(const TPenStyle& style) {
  QPen pen(ColorOfBgr(style.Color));
  pen.setWidth(style.Width);
  pen.setStyle(QtDash(style.Dash));
  return pen;
}

// A polyline through the values, broken where a value is missing or a bar
// is skipped by `keep`.
void DrawSeriesLine(TJob& j, const Tbian* s, const std::function<bool(int)>& keep = {}) {
  QPolygonF run;
  // A run of one point becomes a dot, so an isolated value is still visible.
  auto flush = [&] {
    if (run.size() > 1)
      j.P.drawPolyline(run);
    else if (run.size() == 1)
      j.P.drawPoint(run[0]);
    run.clear();
  };
  for (int i = j.From; i < j.To; ++i) {
    double v = TJob::At(s, i);
    // Without keep, a gap ends the current run. With keep, nothing ends a run, so the line joins
    // the kept bars across both gaps and skipped bars.
    if (v == kNoValue || !std::isfinite(v)) {
      if (!keep) flush();
      continue;
    }
    if (keep && !keep(i)) continue;
    run << QPointF(j.Centre(i), j.Y(v));
  }
  flush();
}

// A body or stick of width w, as a gradient strip when shading.
void DrawStrip(TJob& j, int left, int top, int bottom, const QColor& color, bool filled) {
  // The rows may come in either order, because a negative stick lies below the zero row.
  if (bottom < top) std::swap(top, bottom);
  // A body under two pixels wide becomes a single vertical line in the colour.
  if (j.W < 2) {
    j.P.setPen(color);
    j.P.drawLine(left, top, left, bottom);
    return;
  }
  // At least one pixel high, so a body with equal top and bottom still shows.
  QRect r(left, top, j.W, std::max(1, bottom - top + 1));
  // Shading takes precedence over filled: a dark, light, dark horizontal gradient across the
  // strip's width.
  if (j.O.Shaded) {
    QLinearGradient g(r.left(), 0, r.right() + 1, 0);
    g.setColorAt(0, color.darker(220));
    g.setColorAt(0.45, color.lighter(150));
    g.setColorAt(1, color.darker(220));
    j.P.fillRect(r, g);
  } else if (filled) {
    j.P.fillRect(r, color);
  } else {
    // Hollow: the background fill followed by a one-pixel outline drawn inside the strip.
    j.P.fillRect(r, j.O.Background);
    j.P.setPen(color);
    j.P.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

// ---- Record painters ---------------------------------------------------------

struct TRecordPainter {
  // Range runs on every record before Paint runs on any, because the value scale depends on all of
  // them.
  void (*Range)(TJob&, const TOutputRecord&);
  void (*Paint)(TJob&, const TOutputRecord&, const TPenStyle&);
};

// Stick forms mark the range as a stick range, and a colour stick also takes in zero so that bars
// on both sides of it fit.
void RangeSyline(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 0));
  TLineForm form = LineFormOf(r.Style);
  if (form != TLineForm::Line) j.Range.MarkStick();
  if (form == TLineForm::ColorStick) j.Range.Add(0.0);
}

void PaintSyline(TJob& j, const TOutputRecord& r, const TPenStyle& style) {
  const Tbian* s = j.Series(Arg(r, 0));
  j.P.setPen(PenOf(style));
  // An argument that names no series is tried as a number. A constant inside the scale draws a
  // horizontal line across the plot; otherwise nothing is drawn.
  if (!s) {
    double value;
    if (!TryStrToFloat(Arg(r, 0), value) || !j.L.Values.InRange(value)) return;
    const int y = j.Y(value);
    j.P.drawLine(j.L.Plot.left(), y, j.L.Plot.right(), y);
    return;
  }
  // Every stick form grows from the row of value 0.
  const int zero = j.Y(0);
  switch (LineFormOf(r.Style)) {
    case TLineForm::Line:
      DrawSeriesLine(j, s);
      break;
    case TLineForm::Stick:
      for (int i = j.From; i < j.To; ++i)
        if (double v = TJob::At(s, i); v != kNoValue)
          j.P.drawLine(j.Centre(i), zero, j.Centre(i), j.Y(v));
      break;
    case TLineForm::ColorStick:
      for (int i = j.From; i < j.To; ++i) {
        double v = TJob::At(s, i);
        if (v == kNoValue) continue;
        // Only positive values take the up colour; zero and negative values take the down shade.
        j.P.setPen(ColorOfBgr(v > 0 ? ChartColor::UpBar : ChartColor::DownShade));
        j.P.drawLine(j.Centre(i), zero, j.Centre(i), j.Y(v));
      }
      break;
    case TLineForm::VolStick:
      for (int i = j.From; i < j.To; ++i)
        if (double v = TJob::At(s, i); v != kNoValue)
          DrawStrip(j, j.BodyLeft(i), j.Y(v), j.L.Plot.bottom(), ColorOfBgr(style.Color), false);
      break;
  }
}

void RangeFour(TJob& j, const TOutputRecord& r) {
  for (size_t k = 0; k < 4; ++k) j.AddRange(Arg(r, k));
}

// DRAWKLINE(high, low, open, close).
void PaintPriceBars(TJob& j, const TOutputRecord& r, const TPenStyle&) {
  const Tbian* h = j.Series(Arg(r, 0));
  const Tbian* l = j.Series(Arg(r, 1));
  const Tbian* o = j.Series(Arg(r, 2));
  const Tbian* c = j.Series(Arg(r, 3));
  if (!h || !l || !o || !c) return;
  const bool ohlc = j.O.Ohlc;
  for (int i = j.From; i < j.To; ++i) {
    const double vo = TJob::At(o, i), vc = TJob::At(c, i);
    // Equal open and close count as down.
    const bool up = vc > vo;
    // The OHLC colours are dark blues; on a dark background they would
    // vanish, so there the bars keep the candles' red and green.
    const bool darkBlues = ohlc && j.O.Background.lightness() >= 96;
    const QColor pen = ColorOfBgr(darkBlues ? (up ? ChartColor::UpOhlc : ChartColor::DownOhlc)
                                            : (up ? ChartColor::UpBar : ChartColor::DownBar));
    const int x = j.Centre(i), yo = j.Y(vo), yc = j.Y(vc);
    j.P.setPen(pen);
    j.P.drawLine(x, j.Y(TJob::At(h, i)), x, j.Y(TJob::At(l, i)));
    const int left = j.BodyLeft(i), right = left + j.W - 1;
    if (ohlc) {
      j.P.drawLine(left, yc, x, yc);   // close on the left
      j.P.drawLine(x, yo, right, yo);  // open on the right
    } else if (yo == yc) {
      j.P.drawLine(left, yo, right, yo);
    } else if (j.O.Shaded && j.W >= 2) {
      DrawStrip(j, left, std::min(yo, yc), std::max(yo, yc),
                ColorOfBgr(up ? ChartColor::UpBar : ChartColor::DownShade), true);
    } else {
      // Without shading, down candles are filled and up candles are hollow, both in the candle
      // colour.
      DrawStrip(j, left, std::min(yo, yc), std::max(yo, yc), pen, !up);
    }
  }
}

// A price pane with only closes: dots at the closes.
void PaintCloseDots(TJob& j, const Tbian* c) {
  // Dots need a body at least two pixels wide; narrower, nothing is drawn.
  if (j.W <= 1) return;
  j.P.setPen(Qt::NoPen);
  for (int i = j.From; i < j.To; ++i) {
    const double v = TJob::At(c, i);
    // The first bar, and any bar not above the bar before it, is drawn as falling.
    const bool rising = i > 0 && v > TJob::At(c, i - 1);
    j.P.setBrush(ColorOfBgr(rising ? ChartColor::UpBar : ChartColor::DownShade));
    j.P.drawEllipse(QPointF(j.Centre(i), j.Y(v)), j.W / 2.0, j.W / 2.0);
  }
  j.P.setBrush(Qt::NoBrush);
}

void RangeTwo(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 0));
  j.AddRange(Arg(r, 1));
}

// STICKLINE(A, B, up, down).
void PaintStickLine(TJob& j, const TOutputRecord& r, const TPenStyle& style) {
  const Tbian* a = j.Series(Arg(r, 0));
  const Tbian* b = j.Series(Arg(r, 1));
  if (!a || !b) return;
  const QColor up = j.ArgColor(Arg(r, 2)), down = j.ArgColor(Arg(r, 3));
  QPen pen = PenOf(style);
  for (int i = j.From; i < j.To; ++i) {
    const double va = TJob::At(a, i), vb = TJob::At(b, i);
    if (va == kNoValue || vb == kNoValue) continue;
    // The up colour is used where A lies above B, and the down colour otherwise, including when
    // they are equal.
    pen.setColor(va > vb ? up : down);
    j.P.setPen(pen);
    j.P.drawLine(j.Centre(i), j.Y(va), j.Centre(i), j.Y(vb));
  }
}

void RangeFirstAndZero(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 0));
  j.Range.Add(0.0);
}

// COLORSTICK(X, up, down).
void PaintColorStick(TJob& j, const TOutputRecord& r, const TPenStyle&) {
  const Tbian* x = j.Series(Arg(r, 0));
  if (!x) return;
  const QColor up = j.ArgColor(Arg(r, 1)), down = j.ArgColor(Arg(r, 2));
  const int zero = j.Y(0);
  // COLORSTICK also draws its own zero line across the whole plot.
  j.P.setPen(ColorOfBgr(ChartColor::White));
  j.P.drawLine(j.L.Plot.left(), zero, j.L.Plot.right(), zero);
  for (int i = j.From; i < j.To; ++i) {
    const double v = TJob::At(x, i);
    if (v == kNoValue) continue;
    const QColor c = v > 0 ? up : down;
    if (j.O.Shaded && j.W >= 2) {
      DrawStrip(j, j.BodyLeft(i), j.Y(v), zero, c, true);
    } else {
      j.P.setPen(c);
      j.P.drawLine(j.Centre(i), zero, j.Centre(i), j.Y(v));
    }
  }
}

void RangeVolStick(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 0));
  j.Range.MarkStick();
}

// VOLSTICK(V, O, C, up, down).
void PaintVolStick(TJob& j, const TOutputRecord& r, const TPenStyle&) {
  const Tbian* v = j.Series(Arg(r, 0));
  const Tbian* o = j.Series(Arg(r, 1));
  const Tbian* c = j.Series(Arg(r, 2));
  if (!v || !o || !c) return;
  const QColor up = j.ArgColor(Arg(r, 3)), down = j.ArgColor(Arg(r, 4));
  for (int i = j.From; i < j.To; ++i) {
    const double value = TJob::At(v, i);
    if (value == kNoValue) continue;
    const bool rising = TJob::At(c, i) > TJob::At(o, i);
    // A bar whose close is above its open takes the up colour and is hollow; any other bar takes
    // the down colour and is filled.
    DrawStrip(j, j.BodyLeft(i), j.Y(value), j.L.Plot.bottom(), rising ? up : down, !rising);
  }
}

void RangeFirst(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 0));
}

// PARTLINE(X, up, down).
void PaintPartLine(TJob& j, const TOutputRecord& r, const TPenStyle& style) {
  const Tbian* x = j.Series(Arg(r, 0));
  if (!x) return;
  QPen up = PenOf(style), down = PenOf(style);
  up.setColor(j.ArgColor(Arg(r, 1)));
  down.setColor(j.ArgColor(Arg(r, 2)));
  // Each segment needs the bar before it, so the loop starts at bar 1 or later. The segment into
  // From starts off-screen and is clipped.
  for (int i = std::max(j.From, 1); i < j.To; ++i) {
    const double a = TJob::At(x, i - 1), b = TJob::At(x, i);
    if (a == kNoValue || b == kNoValue) continue;
    j.P.setPen(b > a ? up : down);
    j.P.drawLine(j.Centre(i - 1), j.Y(a), j.Centre(i), j.Y(b));
  }
}

void RangeSecond(TJob& j, const TOutputRecord& r) {
  j.AddRange(Arg(r, 1));
}

// PLOYLINE(COND, PRICE).
void PaintPolyLine(TJob& j, const TOutputRecord& r, const TPenStyle& style) {
  const Tbian* cond = j.Series(Arg(r, 0));
  const Tbian* price = j.Series(Arg(r, 1));
  if (!cond || !price) return;
  j.P.setPen(PenOf(style));
  // Only bars where COND is nonzero feed the line, and the filter joins them without breaks.
  DrawSeriesLine(j, price, [&](int i) { return TJob::At(cond, i) != 0; });
}

// Icons of our own for DRAWICON: a shape and a colour per type.
void DrawIcon(QPainter& p, QPointF at, int type) {
  static const uint32_t kColors[] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF00FF,
                                     0xFFFF00, 0xFFFFFF, 0x0080FF};
  // Types below 1 count as 1. Colours cycle every seven types and shapes every six, so type 8 gets
  // the first colour with the second shape, the down arrow.
  const QColor color = ColorOfBgr(kColors[static_cast<size_t>(std::max(0, type - 1)) % 7]);
  const double r = 5;
  QPainterPath path;
  switch ((std::max(1, type) - 1) % 6) {
    case 0:  // up arrow
      path.moveTo(at + QPointF(0, -r));
      path.lineTo(at + QPointF(r, 0));
      path.lineTo(at + QPointF(r / 2.5, 0));
      path.lineTo(at + QPointF(r / 2.5, r));
      path.lineTo(at + QPointF(-r / 2.5, r));
      path.lineTo(at + QPointF(-r / 2.5, 0));
      path.lineTo(at + QPointF(-r, 0));
      break;
    case 1:  // down arrow
      path.moveTo(at + QPointF(0, r));
      path.lineTo(at + QPointF(r, 0));
      path.lineTo(at + QPointF(r / 2.5, 0));
      path.lineTo(at + QPointF(r / 2.5, -r));
      path.lineTo(at + QPointF(-r / 2.5, -r));
      path.lineTo(at + QPointF(-r / 2.5, 0));
      path.lineTo(at + QPointF(-r, 0));
      break;
    case 2:
      path.addEllipse(at, r, r);
      break;
    case 3:  // diamond
      path.moveTo(at + QPointF(0, -r));
      path.lineTo(at + QPointF(r, 0));
      path.lineTo(at + QPointF(0, r));
      path.lineTo(at + QPointF(-r, 0));
      break;
    case 4:
      path.addRect(QRectF(at - QPointF(r * 0.8, r * 0.8), QSizeF(r * 1.6, r * 1.6)));
      break;
    default:  // triangle
      path.moveTo(at + QPointF(0, -r));
      path.lineTo(at + QPointF(r, r));
      path.lineTo(at + QPointF(-r, r));
      break;
  }
  path.closeSubpath();
  // Saved and restored so that the antialiasing and the brush do not carry over into the later
  // records.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(color.darker(150));
  p.setBrush(color);
  p.drawPath(path);
  p.restore();
}

// A DRAWICON or DRAWTEXT whose price series is missing says so in the pane.
bool PriceSeriesOrMessage(TJob& j, const TOutputRecord& r, const Tbian*& price) {
  price = j.Series(Arg(r, 1));
  // The message names the missing series, and the record draws nothing.
  if (!price) j.Messages.push_back("变量名: " + Arg(r, 1) + " 没有定义!");
  return price != nullptr;
}

// DRAWICON(COND, PRICE, TYPE).
void PaintIcon(TJob& j, const TOutputRecord& r, const TPenStyle&) {
  const Tbian* price;
  if (!PriceSeriesOrMessage(j, r, price)) return;
  const Tbian* cond = j.Series(Arg(r, 0));
  // Set to 1 before TryStrToInt parses the third argument into it.
  int64_t type = 1;
  TryStrToInt(Arg(r, 2), type);
  for (int i = j.From; i < j.To; ++i) {
    const double v = TJob::At(price, i);
    // An icon needs COND to equal exactly 1 at the bar; with no COND series, no icon is drawn.
    if ((cond ? TJob::At(cond, i) : 0) == 1 && v != kNoValue)
      DrawIcon(j.P, QPointF(j.Centre(i), j.Y(v)), static_cast<int>(type));
  }
}

// DRAWTEXT(COND, PRICE, 'text').
void PaintText(TJob& j, const TOutputRecord& r, const TPenStyle& style) {
  const Tbian* price;
  if (!PriceSeriesOrMessage(j, r, price)) return;
  const Tbian* cond = j.Series(Arg(r, 0));
  std::string text = Arg(r, 2);
  // The quotes around a literal are stripped, so 'BUY' is shown as BUY.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    text = text.substr(1, text.size() - 2);
  const QString caption = QString::fromStdString(text);
  j.P.setPen(ColorOfBgr(style.Color));
  for (int i = j.From; i < j.To; ++i) {
    const double v = TJob::At(price, i);
    // Text needs COND to be nonzero; its baseline starts at the bar's centre on the price row.
    if ((cond ? TJob::At(cond, i) : 0) != 0 && v != kNoValue)
      j.P.drawText(j.Centre(i), j.Y(v), caption);
  }
}

// BTX(X), TWR(X): tower bars between consecutive values, red when a value
// rises above the three bars before it, green when it falls below them, and
// otherwise in the colour of the bar before.
void PaintTower(TJob& j, const TOutputRecord& r, const TPenStyle&) {
  const Tbian* x = j.Series(Arg(r, 0));
  if (!x) return;
  // The colour carries over from bar to bar, so the loop starts at bar 1 rather than From and only
  // skips drawing before From. Starting at From would lose the colour set by earlier bars.
  bool rising = true;
  for (int i = 1; i < j.To; ++i) {
    const double v = TJob::At(x, i);
    double hi = -1e300, lo = 1e300;
    // The window is up to three bars before i: at i = 5 it is bars 2..4, and at i = 1 only bar 0.
    for (int k = std::max(0, i - 3); k < i; ++k) {
      hi = std::max(hi, TJob::At(x, k));
      lo = std::min(lo, TJob::At(x, k));
    }
    if (v > hi)
      rising = true;
    else if (v < lo)
      rising = false;
    if (i < j.From) continue;
    const QColor c = ColorOfBgr(rising ? ChartColor::UpBar : ChartColor::DownShade);
    // The strip runs from the previous value to this one. Rising strips are hollow and falling
    // strips are filled.
    DrawStrip(j, j.BodyLeft(i), j.Y(TJob::At(x, i - 1)), j.Y(v), c, !rising);
  }
}

// Looked up by the record's lower-case Kind; a kind not in the table gets neither a range nor a
// paint.
const std::unordered_map<std::string, TRecordPainter>& RecordPainters() {
  static const std::unordered_map<std::string, TRecordPainter> table = {
      {"syline", {RangeSyline, PaintSyline}},
      {"drawkline", {RangeFour, PaintPriceBars}},
      {"stickline", {RangeTwo, PaintStickLine}},
      {"colorstick", {RangeFirstAndZero, PaintColorStick}},
      {"volstick", {RangeVolStick, PaintVolStick}},
      {"partline", {RangeFirst, PaintPartLine}},
      {"ployline", {RangeSecond, PaintPolyLine}},
      {"drawicon", {RangeSecond, PaintIcon}},
      {"drawtext", {RangeSecond, PaintText}},
      {"btx", {RangeFirst, PaintTower}},
      {"twr", {RangeFirst, PaintTower}},
  };
  return table;
}

// ---- Pane furniture ----------------------------------------------------------

void PaintScaleAndGrid(TJob& j, int textHeight) {
  QPainter& p = j.P;
  const QRect& plot = j.L.Plot;
  const QColor border = ColorOfBgr(ChartColor::Border);
  const QColor label = LabelColorOn(j.O.Background);
  p.setPen(border);
  p.drawLine(plot.left(), plot.top(), plot.right(), plot.top());
  // The left border is drawn only with a left scale or when the plot is inset from the area.
  if (j.O.LeftScale || plot.left() > j.L.Area.left())
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
  p.drawLine(plot.right(), plot.top(), plot.right(), plot.bottom());

  // At least one row, so the divisions below never divide by zero.
  const int rows = std::max(1, LabelRowCount(plot.height(), textHeight));
  p.setFont(ChartFont(8));
  const QFontMetrics fm(p.font());
  int lastLabelY = -1000;
  for (int k = 0; k <= rows; ++k) {
    // With a plot top of 10, a height of 200 and 4 rows, the major ticks fall at rows 10, 60, 110,
    // 160 and 210.
    const int y = plot.top() + plot.height() * k / rows;
    p.setPen(border);
    p.drawLine(plot.right(), y, plot.right() + 8, y);
    if (k < rows)
      for (int minor = 1; minor < 5; ++minor) {
        // Four minor ticks split each row into fifths; with a row height of 50 they fall every 10
        // pixels.
        const int ym = y + plot.height() * minor / (rows * 5);
        p.drawLine(plot.right(), ym, plot.right() + 4, ym);
      }
    // Labels keep a line of space between them.
    if (y - lastLabelY < fm.height()) continue;
    lastLabelY = y;
    const QString text = QString::fromStdString(j.L.Labels.Format(j.L.Values.ValueAt(y)));
    // The label stays inside the pane area even at the top and bottom ticks.
    int top = std::clamp(y - fm.height() / 2, j.L.Area.top(), j.L.Area.bottom() - fm.height());
    p.setPen(label);
    if (j.O.RightScale)
      p.drawText(QRect(plot.right() + 6, top, j.L.Area.right() - plot.right() - 6, fm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, text);
    if (j.O.LeftScale)
      p.drawText(QRect(j.L.Area.left(), top, plot.left() - j.L.Area.left() - 3, fm.height()),
                 Qt::AlignRight | Qt::AlignVCenter, text);
  }
}

void PaintLastPrice(TJob& j, const Tbian* close) {
  // Shows the close of the last visible bar, not the close of the last bar in the data.
  if (!close || j.To <= j.From) return;
  const double v = TJob::At(close, j.To - 1);
  if (v == kNoValue || !j.L.Values.InRange(v)) return;
  QPainter& p = j.P;
  const QRect& plot = j.L.Plot;
  const int y = j.Y(v);
  p.setPen(ColorOfBgr(ChartColor::LastPrice));
  p.drawLine(plot.left(), y, plot.right(), y);
  p.setFont(ChartFont(8));
  const QFontMetrics fm(p.font());
  const QString text = QString::number(v, 'f', j.L.Labels.Decimals);
  const int h = fm.height() + 2;
  const int top = std::clamp(y - h / 2, j.L.Area.top(), j.L.Area.bottom() - h);
  if (j.O.RightScale) {
    QRect box(plot.right() + 1, top, j.L.Area.right() - plot.right(), h);
    p.fillRect(box, ColorOfBgr(ChartColor::Silver));
    p.setPen(Qt::black);
    p.drawText(box.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  if (j.O.LeftScale) {
    QRect box(j.L.Area.left(), top, plot.left() - j.L.Area.left(), h);
    p.fillRect(box, ColorOfBgr(ChartColor::LastPrice));
    p.setPen(Qt::white);
    p.drawText(box.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
  }
}

void PaintHighLowMarks(TJob& j, const Tbian* high, const Tbian* low) {
  if (!high || !low || j.To <= j.From) return;
  // Marks come only from bars where both the high and low series have values.
  const int to = std::min({j.To, high->Count(), low->Count()});
  QPainter& p = j.P;
  p.setFont(ChartFont(8));
  const QFontMetrics fm(p.font());
  for (const TExtremeMark& mark :
       HighLowMarks(high->Values.data(), low->Values.data(), j.From, to)) {
    const double v = mark.High ? high->Values[static_cast<size_t>(mark.Index)]
                               : low->Values[static_cast<size_t>(mark.Index)];
    const int x = j.Centre(mark.Index), y = j.Y(v);
    // The leader runs up and to the right from a high, and down and to the right from a low.
    const int ty = mark.High ? y - 8 : y + 8;
    p.setPen(ColorOfBgr(ChartColor::Leader));
    p.drawLine(x, y, x + 6, ty);
    const QString text = QString::number(v, 'f', j.L.Labels.Decimals);
    p.setPen(ColorOfBgr(mark.High ? ChartColor::HighMark : ChartColor::LowMark));
    // The text moves left when needed to stay inside the plot's right edge.
    int tx = std::min(x + 7, j.L.Plot.right() - fm.horizontalAdvance(text) - 2);
    int baseline = mark.High ? std::max(ty, j.L.Plot.top() + fm.ascent())
                             : std::min(ty + fm.ascent(), j.L.Plot.bottom());
    p.drawText(tx, baseline, text);
  }
}

void PaintDateAxis(TJob& j) {
  const Tbian* date = j.Series("date");
  const Tbian* time = j.Series("time");
  QPainter& p = j.P;
  const QRect& plot = j.L.Plot;
  const int base = plot.bottom() + 1;
  p.setPen(ColorOfBgr(ChartColor::Border));
  p.drawLine(plot.left(), base, plot.right(), base);
  if (!date) return;
  p.setFont(ChartFont(7));
  const QFontMetrics fm(p.font());
  int freeFrom = plot.left();
  for (int i = j.From; i < j.To; ++i) {
    // Ticks go on every fourth bar by absolute index, with longer, labelled ticks every eighth, so
    // they stay on the same bars while scrolling.
    if (i % 4) continue;
    const int x = j.Centre(i);
    p.setPen(ColorOfBgr(ChartColor::Border));
    p.drawLine(x, base, x, base + (i % 8 ? 3 : 5));
    if (i % 8) continue;
    const QString text =
        QString::fromStdString(DateAxisLabel(j.O.Style, static_cast<int>(TJob::At(date, i)),
                                             time ? static_cast<int>(TJob::At(time, i)) : 0));
    const int width = fm.horizontalAdvance(text);
    const int left = x - width / 2;
    // A label that would touch the one before or leave the plot is left out.
    if (left < freeFrom || left + width > plot.right()) continue;
    p.setPen(LabelColorOn(j.O.Background));
    p.drawText(left, base + 5 + fm.ascent(), text);
    // Six pixels of space are required before the next label.
    freeFrom = left + width + 6;
  }
}

void PaintUnitBox(TJob& j) {
  const std::string caption = j.L.Labels.UnitCaption();
  if (caption.empty()) return;
  QPainter& p = j.P;
  p.setFont(ChartFont(8));
  const QFontMetrics fm(p.font());
  const QString text = QString::fromStdString(caption);
  QRect box(j.L.Plot.left() + 2, j.L.Plot.bottom() - fm.height() - 2,
            fm.horizontalAdvance(text) + 6, fm.height() + 1);
  p.fillRect(box, ColorOfBgr(ChartColor::UnitBox));
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// Whole scale steps from the plot's left edge: with a plot left of 50, a scale of 6 and first bar
// 100, x 68 gives bar 103. Left of the plot or past EndBar gives -1.
int TPaneLayout::BarAt(int x) const {
  if (Scale <= 0 || x < Plot.left()) return -1;
  const int bar = FirstBar + (x - Plot.left()) / Scale;
  return bar < EndBar ? bar : -1;
}

TPaneLayout PaintPane(QPainter& painter, const QRect& area, TGS& engine, const TPaneOptions& o) {
  TPaneLayout layout;
  layout.Area = area;
  // The caller's painter state is saved here and restored at the end, with everything clipped to
  // the area.
  painter.save();
  painter.setClipRect(area);
  painter.setFont(ChartFont(9));
  const int textHeight = QFontMetrics(painter.font()).height();
  const TPaneMargins margins =
      PaneMargins(textHeight, o.Title, o.DateAxis, o.LeftScale, o.RightScale);
  layout.Plot = QRect(area.left() + margins.Left, area.top() + margins.Top,
                      std::max(1, area.width() - margins.Left - margins.Right),
                      std::max(1, area.height() - margins.Top - margins.Bottom));
  // At least one pixel per bar, so the divisions by Scale stay valid.
  layout.Scale = std::max(1, o.Scale);
  const int length = engine.DataLength();
  // With a plot width of 600, a scale of 6 and 1000 bars starting at 950, EndBar is min(1050,
  // 1000), which is 1000.
  layout.FirstBar = std::clamp(o.FirstBar, 0, std::max(0, length));
  layout.EndBar = std::min(layout.FirstBar + layout.Plot.width() / layout.Scale, length);

  TJob j{painter,
         engine,
         o,
         layout,
         layout.FirstBar,
         layout.EndBar,
         BodyWidth(layout.Scale),
         TScaleRange(o.PricePane, o.PrevClose),
         {}};

  // The records to draw: price bars first when the pane shows them.
  std::vector<TOutputRecord> records;
  // The engine's DrawK decides; when it is Unset, only the price pane draws price bars.
  const bool priceBars =
      engine.DrawK() == TDrawK::True || (o.PricePane && engine.DrawK() == TDrawK::Unset);
  const Tbian* close = nullptr;
  bool closeOnly = false;
  if (priceBars) {
    auto raw = [&](const char* name) {
      // Open, high and low must be raw series, while close may be any series the engine finds.
      for (const auto& s : engine.RawSeries())
        if (s->Name == name) return true;
      return false;
    };
    close = j.Series("close");
    if (raw("open") && raw("high") && raw("low") && close) {
      TOutputRecord bars;
      bars.Kind = "drawkline";
      bars.Args = {"high", "low", "open", "close"};
      records.push_back(bars);
    } else if (close) {
      // With only a close, the range takes the closes, and dots are drawn after the records.
      closeOnly = true;
      j.AddRange("close");
    }
  }
  // Records before this index are the automatic price bars, which get no legend.
  const size_t automatic = records.size();
  for (const TOutputRecord& r : engine.Outputs()) records.push_back(r);

  const auto& painters = RecordPainters();
  for (const TOutputRecord& r : records)
    if (auto it = painters.find(r.Kind); it != painters.end()) it->second.Range(j, r);
  double minimum, maximum;
  j.Range.Finish(minimum, maximum);
  layout.Values = TValueScale(minimum, maximum, layout.Plot.top(), layout.Plot.bottom());
  // Passes Digits only in the price pane; indicator panes pass 0.
  layout.Labels = LabelFormatFor(maximum, o.PricePane ? o.Digits : 0);

  PaintScaleAndGrid(j, textHeight);

  painter.save();
  painter.setClipRect(layout.Plot.adjusted(0, 0, 1, 1));
  painter.setRenderHint(QPainter::Antialiasing, o.AntiAlias);
  std::vector<std::pair<const TOutputRecord*, TPenStyle>> legends;
  for (size_t k = 0; k < records.size(); ++k) {
    const TOutputRecord& r = records[k];
    auto it = painters.find(r.Kind);
    if (it == painters.end()) continue;
    const TPenStyle style = ParseStyle(r.Style);
    it->second.Paint(j, r, style);
    if (k >= automatic) legends.emplace_back(&r, style);
  }
  if (closeOnly) PaintCloseDots(j, close);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // High/low marks need full price bars and are drawn after antialiasing is switched off.
  if (priceBars && o.HighLow && !closeOnly) PaintHighLowMarks(j, j.Series("high"), j.Series("low"));
  painter.restore();
  // Drawn after the plot clip is restored, so its label box can reach into the scale margins.
  if (o.PricePane) PaintLastPrice(j, close ? close : j.Series("close"));

  // The cursor: a vertical line at its bar, and the close in the price pane.
  if (o.CursorLines && o.CursorBar >= j.From && o.CursorBar < j.To) {
    painter.setPen(InverseOf(o.Background));
    const int x = layout.CentreOf(o.CursorBar);
    painter.drawLine(x, layout.Plot.top(), x, layout.Plot.bottom());
    if (o.PricePane)
      if (const Tbian* c = j.Series("close")) {
        const int y = layout.Values.YOf(TJob::At(c, o.CursorBar));
        // The horizontal cursor line is drawn only when the cursor bar's close lies inside the
        // plot.
        if (y >= layout.Plot.top() && y <= layout.Plot.bottom())
          painter.drawLine(layout.Plot.left(), y, layout.Plot.right(), y);
      }
  }

  if (o.DateAxis) PaintDateAxis(j);
  PaintUnitBox(j);

  if (o.Title) {
    painter.setFont(ChartFont(9));
    const QFontMetrics fm(painter.font());
    const int baseline = area.top() + 1 + fm.ascent();
    int x = layout.Plot.left() + 2;
    auto put = [&](const QString& text, const QColor& color) {
      painter.setPen(color);
      painter.drawText(x, baseline, text);
      x += fm.horizontalAdvance(text) + 3;
    };
    std::string head = o.Caption;
    // A tech name in the options is used before the engine's own.
    const std::string& techName = o.TechName.empty() ? engine.TechName() : o.TechName;
    if (!techName.empty()) head += " " + UpperCase(techName) + " ";
    if (!head.empty()) put(QString::fromStdString(head), InverseOf(o.Background));
    const int legendBar =
        o.CursorBar >= 0 && o.CursorBar < length ? o.CursorBar : std::max(j.From, j.To - 1);
    for (const auto& [r, style] : legends) {
      const Tbian* s = j.Series(Arg(*r, 0));
      // Series shorter than the legend bar are left out of the title.
      if (!s || legendBar >= s->Count()) continue;
      const double v = TJob::At(s, legendBar);
      const std::string value = v == kNoValue ? "-" : Trim(layout.Labels.Format(v));
      put(QString::fromStdString(UpperCase(Arg(*r, 0)) + ":" + value), ColorOfBgr(style.Color));
    }
  }
  // Only the first message is shown, over the plot.
  if (!j.Messages.empty()) {
    painter.setPen(Qt::red);
    painter.drawText(layout.Plot.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(j.Messages.front()));
  }
  painter.restore();
  return layout;
}
