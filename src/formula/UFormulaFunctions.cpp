// The built-in functions. Each writes every bar of its result (bars its
// definition leaves open are 0) and fails with a message naming the
// offending argument rather than producing a non-finite value.
#include "formula/UFormulaFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "formula/UFormulaText.h"
#include "formula/UGS.h"
#include "formula/UWindowKernels.h"

using formula_text::TruncToInt64;

namespace {

// Converts degrees to radians: each trigonometric handler, the inverse ones included, multiplies
// its argument by this.
constexpr double kDegree = std::numbers::pi / 180.0;

// The message joins the upper-cased function name, the argument's source text and the condition;
// the handler returns whatever Fail returns.
bool BadArgument(TCall& c, size_t k, const char* condition) {
  return c.Fail(UpperCase(c.Name()) + "参数" + c.ArgText(k) + condition);
}

// Three decimals, rounded by printf: 12.34567 gives "12.346".
std::string Format3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// ---- Moving averages and windows ---------------------------------------------
// Every handler writes bars c.From() to c.Length()-1; earlier bars of its
// result and of its kept state hold what the previous run left there.

bool Ma(TCall& c) {
  // Kept(0) is handed to MovingAverage as its state between runs, next to the output.
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  MovingAverage(x, c.From(), c.Length(), n, c.Kept(0), c.Out());
  return true;
}

bool Ema(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  ExponentialAverage(x, c.From(), c.Length(), n, c.Out());
  return true;
}

// Bar 0 is seeded with X/N here, because the recurrence starts at bar 1. SMA(X,3,1) passes weights
// 1/3 and 2/3. N of 0 is refused because both weights divide by it; M is not checked.
bool Sma(TCall& c) {
  const double* x = c.Series(0, "没有定义!");
  int64_t n, m;
  if (!x || !c.Integer(1, n) || !c.Integer(2, m)) return false;
  if (n == 0) return BadArgument(c, 1, "不能为0!");
  double* y = c.Out();
  const double nn = static_cast<double>(n), mm = static_cast<double>(m);
  if (c.From() == 0) y[0] = x[0] / nn;
  FirstOrderRecurrence(x, std::max(c.From(), 1), c.Length(), mm / nn, (nn - mm) / nn, y);
  return true;
}

// A is used as given, and bar 0 is seeded with X itself.
bool Dma(TCall& c) {
  const double* x = c.Series(0);
  double a;
  if (!x || !c.Number(1, a)) return false;
  double* y = c.Out();
  if (c.From() == 0) y[0] = x[0];
  FirstOrderRecurrence(x, std::max(c.From(), 1), c.Length(), a, 1 - a, y);
  return true;
}

bool Wma(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  WeightedAverage(x, c.From(), c.Length(), n, c.Kept(0), c.Kept(1), c.Out());
  return true;
}

// Ignores From() and recomputes every bar, centring the window on each one. With h = N/2+1 the
// window runs from i+h-N to i+N-h, clipped to the series. N=5 gives h=3 and bars i-2..i+2; at bar
// 0 this becomes bars 0..2, divided by 3.
bool Xma(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  const int len = c.Length();
  double* prefix = c.Scratch();  // prefix[i] = sum of x[0..i-1]; prefix has len values
  double run = 0;
  for (int i = 0; i < len; ++i) {
    prefix[i] = run;
    run += x[i];
  }
  auto sumTo = [&](int64_t end) { return end >= len ? run : prefix[end]; };  // sum of x[0..end-1]
  const int64_t h = n / 2 + 1;
  double* y = c.Out();
  for (int64_t i = 0; i < len; ++i) {
    int64_t lo = std::max<int64_t>(0, i + h - n);
    int64_t hi = std::min<int64_t>(len - 1, i + n - h);
    y[i] = (sumTo(hi + 1) - sumTo(lo)) / static_cast<double>(hi - lo + 1);
  }
  return true;
}

// Three times the weighted average minus twice the simple one; the weighted average goes to
// scratch, and each average keeps its own state arrays.
bool Forecast(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  double* w = c.Scratch();
  WeightedAverage(x, c.From(), c.Length(), n, c.Kept(0), c.Kept(1), w);
  double* y = c.Out();
  MovingAverage(x, c.From(), c.Length(), n, c.Kept(2), y);
  for (int i = c.From(); i < c.Length(); ++i) y[i] = 3 * w[i] - 2 * y[i];
  return true;
}

// Sum of (f - j)^2 for j = j0..j1.
double SquaredDistances(double f, double j0, double j1) {
  auto sumJ = [](double k) { return k * (k + 1) / 2; };
  auto sumJ2 = [](double k) { return k * (k + 1) * (2 * k + 1) / 6; };
  double cnt = j1 - j0 + 1;
  double sj = sumJ(j1) - sumJ(j0 - 1);
  double sj2 = sumJ2(j1) - sumJ2(j0 - 1);
  // Expands to cnt·f² − 2f·Σj + Σj² using the closed forms for Σj and Σj²: f=2 with j=1..3 gives
  // 12−24+14 = 2, which is 1+0+1.
  return cnt * f * f - 2 * f * sj + sj2;
}

// Below bar N it uses every bar so far, centred at (i+2)/2; from bar N on it uses the N bars
// before bar i, with centre (N+1)/2 and the fixed denominator.
bool Slope(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 2) return BadArgument(c, 1, "必须大于1!");
  double* y = c.Out();
  // sums[i]: x[0..i] while i < n, then the window x[i-n..i-1].
  double* sums = c.Kept(0);
  // With N=5, f=3 and den = 4+1+0+1+4 = 10.
  const double f = static_cast<double>((n + 1) / 2);
  const double den = SquaredDistances(f, 1, static_cast<double>(n));
  for (int64_t i = c.From(); i < c.Length(); ++i) {
    if (i < n) {
      sums[i] = (i > 0 ? sums[i - 1] : 0) + x[i];
      const double fi = static_cast<double>((i + 2) / 2);
      y[i] = fi * sums[i] / SquaredDistances(fi, 0, static_cast<double>(i));
    } else {
      // Bar N takes the first N bars' total unchanged; each later bar slides the window by one,
      // adding bar i-1 and dropping bar i-1-N.
      sums[i] = i == n ? sums[i - 1] : sums[i - 1] + (x[i - 1] - x[i - 1 - n]);
      y[i] = f * sums[i] / den;
    }
  }
  return true;
}

bool Sum(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  // N <= 0 sums from bar 0: a window longer than any series.
  WindowSum(x, c.From(), c.Length(), n > 0 ? n : int64_t{kSeriesRoom} + 1, c.Out());
  return true;
}

// A negative N fills every bar with the floor. Otherwise SlidingExtreme gets a window of N+1, and
// results are kept at or above -1000000 for HHV and at or below 1000000 for LLV.
bool Extreme(TCall& c, bool highest) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  const double floor = highest ? -1000000.0 : 1000000.0;
  if (n < 0) {
    std::fill(y + c.From(), y + c.Length(), floor);
    return true;
  }
  SlidingExtreme(x, c.From(), c.Length(), n + 1, highest, c.Scratch(), c.Scratch(), y);
  for (int i = c.From(); i < c.Length(); ++i)
    y[i] = highest ? std::max(y[i], floor) : std::min(y[i], floor);
  return true;
}
bool Hhv(TCall& c) {
  return Extreme(c, true);
}
bool Llv(TCall& c) {
  return Extreme(c, false);
}

bool ExtremeBars(TCall& c, bool highest) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  SlidingExtremePosition(x, c.From(), c.Length(), n, highest, c.Kept(0), c.Out());
  return true;
}
bool HhvBars(TCall& c) {
  return ExtremeBars(c, true);
}
bool LlvBars(TCall& c) {
  return ExtremeBars(c, false);
}

bool Ref(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  const int64_t len = c.Length();
  // REF(X,2) gives x[0] on bars 0 and 1, and x[i-2] after that.
  if (n >= 0) {
    for (int64_t i = c.From(); i < len; ++i) y[i] = i < n ? x[0] : x[i - n];
    return true;
  }
  // A negative N looks ahead, and past the end is 0.
  if (!c.AllBars()) return c.RunInFull();
  // A partial run has already been sent to a full one above. REF(X,-1) on four bars gives x1, x2,
  // x3, 0, and an N reaching beyond the series gives all 0.
  const int64_t ahead = std::min(-n, len);
  std::copy(x + ahead, x + len, y);
  std::fill(y + (len - ahead), y + len, 0.0);
  return true;
}

// ---- Statistics -----------------------------------------------------------------

enum class TStat { Std, StdP, Var, VarP, DevSq, AveDev };

// Each window is the m = N-1 bars ending at bar i, so the first result is at bar m and bars 0..m-1
// copy it. STD and VAR divide by m-1 and so need N > 2; the others need N > 1.
bool Statistic(TCall& c, TStat kind) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  const bool sample = kind == TStat::Std || kind == TStat::Var;
  if (sample ? n <= 2 : n <= 1) return BadArgument(c, 1, sample ? "必须大于2!" : "必须大于1!");
  const int64_t from = c.From(), len = c.Length();
  const int64_t m = n - 1;
  // Bars before m repeat bar m, so bar m must be among the bars computed.
  if (from > 0 && from <= m) return c.RunInFull();
  double* y = c.Out();
  // Too few bars for a single window: a partial run asks for a full one, and a full run gives all
  // zeros.
  if (len <= m) {
    if (!c.AllBars()) return c.RunInFull();
    std::fill(y, y + len, 0.0);
    return true;
  }
  const double dm = static_cast<double>(m);
  if (kind == TStat::AveDev) {
    double* sums = c.Kept(0);  // the window x[i-m+1..i], first for i = m
    for (int64_t i = std::max(from, m); i < len; ++i) {
      if (i == m) {
        sums[i] = 0;
        for (int64_t j = 1; j <= m; ++j) sums[i] += x[j];
      } else {
        sums[i] = sums[i - 1] + (x[i] - x[i - m]);
      }
      // y[i] ends as the sum of |x - mean| over the window's m bars.
      const double mean = sums[i] / dm;
      double ad[4] = {0, 0, 0, 0};  // four sums, so the loop is not one long chain
      int64_t j = i - m + 1;
      for (; j + 4 <= i + 1; j += 4)
        for (int k = 0; k < 4; ++k) ad[k] += std::fabs(x[j + k] - mean);
      for (; j <= i; ++j) ad[0] += std::fabs(x[j] - mean);
      y[i] = (ad[0] + ad[1]) + (ad[2] + ad[3]);
    }
  } else {
    double* const state[3] = {c.Kept(0), c.Kept(1), c.Kept(2)};
    WindowSquaredDeviations(x, from, len, m, state, y);  // y[i] = SS of x[i-m+1..i], i >= m
    // Sample kinds divide the sum of squares by m-1, population kinds divide it by m, and DEVSQ
    // keeps it as it is: N=5 gives m=4, so VAR divides by 3 and VARP by 4.
    for (int64_t i = std::max(from, m); i < len; ++i) {
      const double ss = y[i];
      switch (kind) {
        case TStat::Std:
          y[i] = std::sqrt(ss / (dm - 1));
          break;
        case TStat::StdP:
          y[i] = std::sqrt(ss / dm);
          break;
        case TStat::Var:
          y[i] = ss / (dm - 1);
          break;
        case TStat::VarP:
          y[i] = ss / dm;
          break;
        default:
          break;
      }
    }
  }
  // Only a run from bar 0 rewrites the leading bars, which is why a run starting in 1..m is sent
  // to a full run above.
  if (from == 0) std::fill(y, y + m, y[m]);
  return true;
}
bool Std(TCall& c) {
  return Statistic(c, TStat::Std);
}
bool StdP(TCall& c) {
  return Statistic(c, TStat::StdP);
}
bool Var(TCall& c) {
  return Statistic(c, TStat::Var);
}
bool VarP(TCall& c) {
  return Statistic(c, TStat::VarP);
}
bool DevSq(TCall& c) {
  return Statistic(c, TStat::DevSq);
}
bool AveDev(TCall& c) {
  return Statistic(c, TStat::AveDev);
}

// ---- Counting and conditions ------------------------------------------------------

bool Count(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  // Counts are whole numbers, so the running count is exact.
  for (int64_t i = c.From(); i < c.Length(); ++i) {
    // Each bar adds its own X>0 and, once bar i-N exists, takes away that bar's; N ≤ 0 counts from
    // bar 0. With N=2, x = 1,0,1,1 gives 1,1,1,2.
    double count = (i > 0 ? y[i - 1] : 0) + (x[i] > 0);
    if (n > 0 && i >= n) count -= x[i - n] > 0;
    y[i] = count;
  }
  return true;
}

bool Exist(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 1) return c.Fail("EXIST(X,N) N不能小于1!");
  double* y = c.Out();
  for (int64_t i = c.From(); i < c.Length(); ++i) {
    // Each clamped bar of the last N is added as a float, and the result is 1 when the total is
    // positive, so negative bars offset positive ones. Every bar sums its window again from
    // scratch.
    float s = 0;  // the window is summed in single precision
    for (int64_t j = std::max<int64_t>(0, i - n + 1); j <= i; ++j)
      s += static_cast<float>(std::clamp(x[j], -3.0e38, 3.0e38));
    y[i] = s > 0 ? 1.0 : 0.0;
  }
  return true;
}

// runs[i]: the number of consecutive bars up to and including i with x
// exactly 1.
void RunsOfOne(const double* x, int from, int to, double* runs) {
  // x = 1,1,2,1 gives 1,2,0,1.
  for (int i = from; i < to; ++i) runs[i] = x[i] == 1 ? (i > 0 ? runs[i - 1] : 0) + 1 : 0;
}

bool Every(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 1) return c.Fail("EVERY(X,N) N不能小于1!");
  double* runs = c.Kept(0);
  RunsOfOne(x, c.From(), c.Length(), runs);
  double* y = c.Out();
  // 1 once X has been exactly 1 on at least the last N bars.
  for (int i = c.From(); i < c.Length(); ++i) y[i] = runs[i] >= static_cast<double>(n) ? 1.0 : 0.0;
  return true;
}

bool Last(TCall& c) {
  const double* x = c.Series(0);
  int64_t a, b;
  if (!x || !c.Integer(1, a) || !c.Integer(2, b)) return false;
  double* y = c.Out();
  const int64_t len = c.Length();
  if (!(0 < b && b < a)) {
    std::fill(y + c.From(), y + len, 0.0);
    return true;
  }
  double* runs = c.Kept(0, b);
  // LAST(X,5,2) needs the run at bar i-2 to be at least 4, meaning bars i-5 through i-2 are all
  // exactly 1.
  RunsOfOne(x, c.From(), c.Length(), runs);
  // X held on every bar from A bars ago to B bars ago.
  for (int64_t i = c.From(); i < len; ++i)
    y[i] = i >= a && runs[i - b] >= static_cast<double>(a - b + 1) ? 1.0 : 0.0;
  return true;
}

// Counts consecutive bars where A is above B; N of 0 gives 1 on every bar, and a negative N gives
// 0 on every bar.
bool NDay(TCall& c) {
  TValueRef a, b;
  int64_t n;
  if (!c.Value(0, a) || !c.Value(1, b) || !c.Integer(2, n)) return false;
  double* y = c.Out();
  double* runs = c.Kept(0);
  for (int i = c.From(); i < c.Length(); ++i) {
    runs[i] = a.At(i) > b.At(i) ? (i > 0 ? runs[i - 1] : 0) + 1 : 0;
    y[i] = n == 0 || (n > 0 && runs[i] >= static_cast<double>(n)) ? 1.0 : 0.0;
  }
  return true;
}

// Counts consecutive rises, or falls, against the previous bar, and bar 0 is always 0: UPNDAY(X,3)
// on 1,2,3,4 gives 0,0,0,1.
bool Streak(TCall& c, bool up) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  double* runs = c.Kept(0);
  for (int i = c.From(); i < c.Length(); ++i) {
    if (i == 0) {
      runs[0] = y[0] = 0;
      continue;
    }
    runs[i] = (up ? x[i] > x[i - 1] : x[i] < x[i - 1]) ? runs[i - 1] + 1 : 0;
    y[i] = runs[i] >= static_cast<double>(n) ? 1.0 : 0.0;
  }
  return true;
}
bool UpNDay(TCall& c) {
  return Streak(c, true);
}
bool DownNDay(TCall& c) {
  return Streak(c, false);
}

// Builds on its own previous output: x = 1,1,0,1 gives 1,2,0,1.
bool BarsLastCount(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) y[i] = x[i] != 0 ? (i > 0 ? y[i - 1] : 0) + 1 : 0;
  return true;
}

// The distance from the latest earlier bar with X > 0; bar i itself counts only from bar i+1 on. x
// = 0,1,0,0 gives 0,0,1,2.
bool BarsLast(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  double* last = c.Kept(0);  // the latest bar up to i with x > 0, or -1
  for (int i = c.From(); i < c.Length(); ++i) {
    const double before = i > 0 ? last[i - 1] : -1;
    y[i] = before < 0 ? 0.0 : i - before;
    last[i] = x[i] > 0 ? i : before;
  }
  return true;
}

// y is the index of the first earlier bar with X > 0, or 0 while there is none: x = 0,0,1,0,1
// gives 0,0,0,2,2.
bool BarsSince(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  double* first = c.Kept(0);  // the first bar up to i with x > 0, or -1
  for (int i = c.From(); i < c.Length(); ++i) {
    const double before = i > 0 ? first[i - 1] : -1;
    y[i] = before < 0 ? 0.0 : before;
    first[i] = before < 0 && x[i] > 0 ? i : before;
  }
  return true;
}

// X is only checked to be a series; bar i gives i+1.
bool BarsCount(TCall& c) {
  if (!c.Series(0)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) y[i] = i + 1;
  return true;
}

// Adds bars backwards from i until the total exceeds A. y is how many bars back the last added bar
// lies, or i when the total never exceeds A. With x = 1,1,1,1 and A = 2, bar 3 stops at k = 2 with
// a total of 3, so y is 2.
bool SumBars(TCall& c) {
  const double* x = c.Series(0);
  double a;
  if (!x || !c.Number(1, a)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) {
    double s = 0;
    int k = 0;
    for (; k <= i; ++k) {
      s += x[i - k];
      if (s > a) break;
    }
    y[i] = k <= i ? k : i;
  }
  return true;
}

// After a bar that passes, the next N bars are 0: with N = 2, x = 1,1,1,1 gives 1,0,0,1. A
// negative N suppresses nothing.
bool Filter(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  double* suppressed = c.Kept(0);  // bars still suppressed after bar i
  for (int i = c.From(); i < c.Length(); ++i) {
    const double before = i > 0 ? suppressed[i - 1] : 0;
    if (before > 0) {
      y[i] = 0;
      suppressed[i] = before - 1;
    } else if (x[i] > 0) {
      y[i] = 1;
      suppressed[i] = static_cast<double>(std::max<int64_t>(n, 0));
    } else {
      y[i] = 0;
      suppressed[i] = 0;
    }
  }
  return true;
}

// Walks every bar from the last one back, ignoring From(). A bar with X exactly 1 sets itself and
// the N bars before it to 1, so N = 2 with X = 1 only on bar 5 gives 1 on bars 3, 4 and 5.
bool BackSet(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  int64_t remaining = 0;
  for (int i = c.Length(); i-- > 0;) {
    if (x[i] == 1) remaining = std::max<int64_t>(remaining, std::max<int64_t>(n, 0) + 1);
    y[i] = remaining > 0 ? 1.0 : 0.0;
    if (remaining > 0) --remaining;
  }
  return true;
}

// 1 only on the bar where A goes from strictly below B to strictly above it; being equal to B on
// either bar does not count.
bool Cross(TCall& c) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i)
    y[i] = i > 0 && a.At(i - 1) < b.At(i - 1) && a.At(i) > b.At(i) ? 1.0 : 0.0;
  return true;
}

// 1 when A lies strictly between B and C, in either order; being equal to either bound gives 0.
bool Between(TCall& c) {
  TValueRef a, b, d;
  if (!c.Value(0, a) || !c.Value(1, b) || !c.Value(2, d)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) {
    double v = a.At(i), lo = b.At(i), hi = d.At(i);
    y[i] = (lo > v && v > hi) || (lo < v && v < hi) ? 1.0 : 0.0;
  }
  return true;
}

bool If(TCall& c) {
  const double* x = c.Series(0);
  TValueRef a, b;
  if (!x || !c.Value(1, a) || !c.Value(2, b)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) y[i] = x[i] != 0 ? a.At(i) : b.At(i);
  return true;
}

// ---- Arithmetic ----------------------------------------------------------------------

// f(x) per bar; `valid` checks the argument, `finite` the result.
template <class F, class Valid>
bool Unary(TCall& c, F f, Valid valid) {
  TValueRef a;
  if (!c.Value(0, a)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) {
    const double v = a.At(i);
    // The first failing bar ends the handler, and the bars before it are already written.
    if (!valid(v)) return BadArgument(c, 0, "超出定义域!");
    y[i] = f(v);
    if (!std::isfinite(y[i])) return BadArgument(c, 0, "的结果超出范围!");
  }
  return true;
}
auto Always = [](double) { return true; };

bool Abs(TCall& c) {
  return Unary(
      c, [](double v) { return std::fabs(v); }, Always);
}
bool Reverse(TCall& c) {
  return Unary(
      c, [](double v) { return -v; }, Always);
}
bool Not(TCall& c) {
  return Unary(
      c, [](double v) { return v == 0 ? 1.0 : 0.0; }, Always);
}
bool Sgn(TCall& c) {
  return Unary(
      c, [](double v) { return v > 0   ? 1.0
                               : v < 0 ? -1.0
                                       : 0.0; }, Always);
}
bool Sqrt(TCall& c) {
  return Unary(
      c, [](double v) { return std::sqrt(v); }, [](double v) { return v >= 0; });
}
bool Exp(TCall& c) {
  return Unary(
      c, [](double v) { return std::exp(v); }, Always);
}
bool Log(TCall& c) {
  return Unary(
      c, [](double v) { return std::log10(v); }, [](double v) { return v > 0; });
}
bool Sin(TCall& c) {
  return Unary(
      c, [](double v) { return std::sin(v * kDegree); }, Always);
}
bool Cos(TCall& c) {
  return Unary(
      c, [](double v) { return std::cos(v * kDegree); }, Always);
}
bool Tan(TCall& c) {
  return Unary(
      c, [](double v) { return std::tan(v * kDegree); }, Always);
}
// The argument, after scaling by kDegree, must lie in [-1, 1].
auto InUnitRange = [](double v) { return std::fabs(v * kDegree) <= 1; };
bool Asin(TCall& c) {
  return Unary(
      c, [](double v) { return std::asin(v * kDegree); }, InUnitRange);
}
bool Acos(TCall& c) {
  return Unary(
      c, [](double v) { return std::acos(v * kDegree); }, InUnitRange);
}
bool Atan(TCall& c) {
  return Unary(
      c, [](double v) { return std::atan(v * kDegree); }, Always);
}
bool Ceiling(TCall& c) {
  return Unary(
      c, [](double v) { return std::ceil(v); }, Always);
}
bool Floor(TCall& c) {
  return Unary(
      c, [](double v) { return std::floor(v); }, Always);
}
bool IntPart(TCall& c) {
  return Unary(
      c, [](double v) { return std::trunc(v); }, Always);
}

template <class F>
bool Binary(TCall& c, F f) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) y[i] = f(a.At(i), b.At(i));
  return true;
}
bool Max(TCall& c) {
  return Binary(c, [](double a, double b) { return a > b ? a : b; });
}
bool Min(TCall& c) {
  return Binary(c, [](double a, double b) { return a < b ? a : b; });
}

// Results are checked only after every bar is written, and a non-finite one is blamed on the
// exponent.
bool Pow(TCall& c) {
  if (!Binary(c, [](double a, double b) { return std::pow(a, b); })) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i)
    if (!std::isfinite(y[i])) return BadArgument(c, 1, "超出定义域!");
  return true;
}

// Both sides are turned into integers by TruncToInt64 first, and a divisor that becomes 0 fails.
// C++ % takes the sign of the dividend, so -7 and 3 give -1.
bool Mod(TCall& c) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  for (int i = c.From(); i < c.Length(); ++i) {
    const int64_t d = TruncToInt64(b.At(i));
    if (d == 0) return BadArgument(c, 1, "不能为0!");
    y[i] = static_cast<double>(TruncToInt64(a.At(i)) % d);
  }
  return true;
}

// ---- Definitions -------------------------------------------------------------------------

bool Input(TCall& c) {
  // All four arguments must be whole numbers within int32. The target is defined as the fourth
  // argument's own text when that text parses as a number, and otherwise as its integer value. A
  // slot with the target and the four values is then added.
  int32_t v[4];
  for (size_t k = 0; k < 4; ++k) {
    double d;
    if (!c.Number(k, d)) return false;
    if (d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) return BadArgument(c, k, "不是整数!");
    v[k] = static_cast<int32_t>(d);
  }
  double unused;
  c.Define(formula_text::ParseNumber(c.ArgText(3), unused) ? c.ArgText(3) : std::to_string(v[3]));
  c.AddSlot({c.Target(), v[0], v[1], v[2], v[3]});
  return true;
}

// Defines the target as the value on the last bar, with three decimals.
bool Const(TCall& c) {
  TValueRef a;
  if (!c.Value(0, a)) return false;
  c.Define(Format3(a.At(c.Length() - 1)));
  return true;
}

// Defines the value of X at the first bar whose date matches; with no match nothing is defined and
// the call still succeeds. Only the first min(Length(), date count) bars are searched.
bool RefDate(TCall& c) {
  const Tbian* date = c.Engine().FindSeries("date");
  if (!date) return c.Fail("没有Date原始数据,不能使用:REFDATE!");
  TValueRef a;
  double d;
  if (!c.Value(0, a) || !c.Number(1, d)) return false;
  const int n = std::min(c.Length(), date->Count());
  for (int i = 0; i < n; ++i) {
    if (date->Values[i] == d + 19000000) {
      c.Define(Format3(a.At(i)));
      break;
    }
  }
  return true;
}

// Each part is clamped to 0..255 and written as two hex digits in blue, green, red order:
// RGB(255,0,16) gives "COLOR1000FF".
bool Rgb(TCall& c) {
  int64_t r, g, b;
  if (!c.Integer(0, r) || !c.Integer(1, g) || !c.Integer(2, b)) return false;
  auto byte = [](int64_t v) { return static_cast<unsigned>(std::clamp<int64_t>(v, 0, 255)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "COLOR%.02X%.02X%.02X", byte(b), byte(g), byte(r));
  c.Define(buf);
  return true;
}

// These always fail, naming the data they lack.
bool DynaInfo(TCall& c) {
  return c.Fail("没有行情数据,不能使用:DYNAINFO!");
}
bool Finance(TCall& c) {
  return c.Fail("没有财务数据,不能使用:FINANCE!");
}
bool Range(TCall&) {
  return true;
}
bool Unsupported(TCall& c) {
  return c.Fail("尚不支持: " + c.Name() + "函数 !");
}
// Every drawing function in the table shares this handler, which leaves the work to Draw.
bool Drawing(TCall& c) {
  c.Draw();
  return true;
}

}  // namespace

// Built on the first call and returned by reference after that. Each entry gives the lower-case
// name, the handler (null for the entries that run nothing), the argument pattern and a
// TDependence kind; aliases such as expma share a handler.
const std::vector<TBuiltin>& Builtins() {
  using enum TDependence;
  static const std::vector<TBuiltin> table = {
      {"drawk", nullptr, "", Constant},
      {"techname", nullptr, "", Constant},
      {"techtitle", nullptr, "", Constant},
      {"indexa", nullptr, "", Constant},
      {"indexadv", nullptr, "", Constant},
      {"indexdec", nullptr, "", Constant},
      {"indexc", nullptr, "", Constant},
      {"indexh", nullptr, "", Constant},
      {"indexl", nullptr, "", Constant},
      {"indexo", nullptr, "", Constant},
      {"indexv", nullptr, "", Constant},
      {"capital", nullptr, "", Constant},
      {"totalcapital", nullptr, "", Constant},
      {"advance", nullptr, "", Constant},
      {"decline", nullptr, "", Constant},
      {"h", nullptr, "", Constant},
      {"l", nullptr, "", Constant},
      {"o", nullptr, "", Constant},
      {"c", nullptr, "", Constant},
      {"v", nullptr, "", Constant},
      {"high", nullptr, "", Constant},
      {"low", nullptr, "", Constant},
      {"open", nullptr, "", Constant},
      {"close", nullptr, "", Constant},
      {"vol", nullptr, "", Constant},
      {"amount", nullptr, "", Constant},
      {"year", nullptr, "", Constant},
      {"month", nullptr, "", Constant},
      {"day", nullptr, "", Constant},
      {"week", nullptr, "", Constant},
      {"hour", nullptr, "", Constant},
      {"minute", nullptr, "", Constant},
      {"fromopen", nullptr, "", Constant},
      {"barslastcount", BarsLastCount, "X", Recurrence},
      {"rgb", Rgb, "R,G,B", Constant},
      {"exist", Exist, "X,N", Window},
      {"downnday", DownNDay, "X,N", Recurrence},
      {"upnday", UpNDay, "X,N", Recurrence},
      {"nday", NDay, "X,Y,N", Recurrence},
      {"every", Every, "X,N", Recurrence},
      // CONST and REFDATE define a number from the last or a later bar.
      {"const", Const, "X", Whole},
      {"refdate", RefDate, "X,D", Whole},
      {"finance", Finance, "N", Whole},
      {"dynainfo", DynaInfo, "N", Whole},
      {"ema", Ema, "X,N", Smoothing},
      {"wma", Wma, "X,N", Window},
      {"xma", Xma, "X,N", Whole},
      {"expma", Ema, "X,N", Smoothing},
      {"hhv", Hhv, "X,N", Window},
      {"llv", Llv, "X,N", Window},
      {"ma", Ma, "X,N", Window},
      {"sma", Sma, "X,N,M", Smoothing},
      {"dma", Dma, "X,A", Smoothing},
      // With a negative N, REF looks ahead and asks for a run in full.
      {"ref", Ref, "X,N", Window},
      {"if", If, "X,A,B", Bar},
      // The statistics repeat bar N-1 on the bars before it: a tick that
      // reaches back that far runs in full.
      {"var", Var, "X,N", Window},
      {"varp", VarP, "X,N", Window},
      {"std", Std, "X,N", Window},
      {"stdp", StdP, "X,N", Window},
      {"devsq", DevSq, "X,N", Window},
      {"avedev", AveDev, "X,N", Window},
      {"max", Max, "A,B", Bar},
      {"min", Min, "A,B", Bar},
      {"sum", Sum, "X,N", Running},
      {"pow", Pow, "A,B", Bar},
      {"mod", Mod, "A,B", Bar},
      {"cross", Cross, "A,B", Window},  // bars i-1 and i
      {"sin", Sin, "X", Bar},
      {"abs", Abs, "X", Bar},
      {"cos", Cos, "X", Bar},
      {"sqrt", Sqrt, "X", Bar},
      {"log", Log, "X", Bar},
      {"tan", Tan, "X", Bar},
      {"exp", Exp, "X", Bar},
      {"reverse", Reverse, "X", Bar},
      {"acos", Acos, "X", Bar},
      {"sgn", Sgn, "X", Bar},
      {"ln", Log, "X", Bar},
      {"not", Not, "X", Bar},
      {"atan", Atan, "X", Bar},
      {"asin", Asin, "X", Bar},
      {"ployline", Drawing, "COND,PRICE", Constant},
      {"stickline", Drawing, "A,B,UP,DOWN", Constant},
      {"drawkline", Drawing, "HIGH,LOW,OPEN,CLOSE", Constant},
      {"drawicon", Drawing, "COND,PRICE,TYPE", Constant},
      {"drawtext", Drawing, "COND,PRICE,'TEXT'", Constant},
      {"partline", Drawing, "X,UP,DOWN", Constant},
      {"colorstick", Drawing, "X,UP,DOWN", Constant},
      {"volstick", Drawing, "V,O,C,UP,DOWN", Constant},
      {"twr", Drawing, "X", Constant},
      {"btx", Drawing, "X", Constant},
      {"backset", BackSet, "X,N", Whole},
      {"barscount", BarsCount, "X", Bar},
      {"barslast", BarsLast, "X", Recurrence},
      {"barssince", BarsSince, "X", Recurrence},
      {"count", Count, "X,N", Running},
      {"hhvbars", HhvBars, "X,N", Window},
      {"llvbars", LlvBars, "X,N", Window},
      {"filter", Filter, "X,N", Recurrence},
      // SUMBARS looks back as far as its sum needs; each bar is found afresh.
      {"sumbars", SumBars, "X,A", Window},
      {"range", Range, "...", Constant},
      {"ceiling", Ceiling, "X", Bar},
      {"floor", Floor, "X", Bar},
      {"intpart", IntPart, "X", Bar},
      {"between", Between, "A,B,C", Bar},
      {"last", Last, "X,A,B", Recurrence},
      {"input", Input, "MIN,MAX,DEFAULT,VALUE", Constant},
      {"forecast", Forecast, "X,N", Window},
      {"slope", Slope, "X,N", Window},
      {"winner", Unsupported, "", Whole},
      {"cost", Unsupported, "", Whole},
      {"peak", Unsupported, "", Whole},
      {"trough", Unsupported, "", Whole},
  };
  return table;
}
