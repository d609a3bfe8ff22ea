// The built-in functions. Each writes every bar of its result (bars its
// definition leaves open are 0) and fails with a message naming the
// offending argument rather than producing a non-finite value.
#include "chart/formula/UFormulaFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "Public/ToolsUtils.h"
#include "chart/formula/UGS.h"
#include "chart/formula/UFormulaText.h"
#include "chart/formula/UWindowKernels.h"

using formula_text::TruncToInt64;

namespace {

// The trigonometric functions below take their arguments in degrees and multiply by this to get
// radians.
constexpr double kDegree = std::numbers::pi / 180.0;

// The message is the upper-cased function name, "参数", the argument's source text and the
// condition. Callers return whatever Fail returns as the function's result.
bool BadArgument(TCall& c, size_t k, const char* condition) {
  return c.Fail(UpperCase(c.Name()) + "参数" + c.ArgText(k) + condition);
}

// Fixed three decimals, e.g. 2.5 gives "2.500"; used for the text that definitions receive.
std::string Format3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// ---- Moving averages and windows ---------------------------------------------

bool Ma(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  // N of 0 or below is refused before the kernel sees it, so the window is always at least one
  // bar.
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  MovingAverage(x, c.Length(), n, c.Out());
  return true;
}

bool Ema(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  ExponentialAverage(x, c.Length(), n, c.Out());
  return true;
}

bool Sma(TCall& c) {
  const double* x = c.Series(0, "没有定义!");
  int64_t n, m;
  if (!x || !c.Integer(1, n) || !c.Integer(2, m)) return false;
  // Only zero is refused; a negative N or any M passes and just changes the two weights.
  if (n == 0) return BadArgument(c, 1, "不能为0!");
  double* y = c.Out();
  const double nn = static_cast<double>(n), mm = static_cast<double>(m);
  // Bar 0 is seeded with x[0]/N; FirstOrderRecurrence then runs from bar 1 with weights M/N and
  // (N-M)/N, e.g. N=3, M=1 gives 1/3 and 2/3.
  y[0] = x[0] / nn;
  FirstOrderRecurrence(x, 1, c.Length(), mm / nn, (nn - mm) / nn, y);
  return true;
}

bool Dma(TCall& c) {
  const double* x = c.Series(0);
  double a;
  if (!x || !c.Number(1, a)) return false;
  double* y = c.Out();
  // Bar 0 is seeded with x[0]; from bar 1 the recurrence uses weights A and 1-A, with A unchecked.
  y[0] = x[0];
  FirstOrderRecurrence(x, 1, c.Length(), a, 1 - a, y);
  return true;
}

bool Wma(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  WeightedAverage(x, c.Length(), n, c.Out());
  return true;
}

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
  // h sets a window centred on bar i: for N=5, h=3, so lo=i-2 and hi=i+2, five bars; for N=4, h=3,
  // so lo=i-1 and hi=i+1, three bars. The window is clipped to the series at both ends.
  const int64_t h = n / 2 + 1;
  double* y = c.Out();
  for (int64_t i = 0; i < len; ++i) {
    int64_t lo = std::max<int64_t>(0, i + h - n);
    int64_t hi = std::min<int64_t>(len - 1, i + n - h);
    // Divides by the bars actually inside the clipped window, so edge bars average fewer values;
    // e.g. N=5 at i=0 averages x[0..2].
    y[i] = (sumTo(hi + 1) - sumTo(lo)) / static_cast<double>(hi - lo + 1);
  }
  return true;
}

bool Forecast(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n <= 0) return BadArgument(c, 1, "必须大于0!");
  double* w = c.Scratch();
  WeightedAverage(x, c.Length(), n, w);
  double* y = c.Out();
  MovingAverage(x, c.Length(), n, y);
  // The weighted average goes to scratch and the simple average into y, which is then overwritten
  // in place with 3·WMA − 2·MA.
  for (int i = 0; i < c.Length(); ++i) y[i] = 3 * w[i] - 2 * y[i];
  return true;
}

// Sum of (f - j)^2 for j = j0..j1.
double SquaredDistances(double f, double j0, double j1) {
  // Uses the closed forms for the sums of j and j² over j0..j1. E.g. f=2, j=1..3: 3·4 − 2·2·6 + 14
  // = 2, matching 1+0+1.
  auto sumJ = [](double k) { return k * (k + 1) / 2; };
  auto sumJ2 = [](double k) { return k * (k + 1) * (2 * k + 1) / 6; };
  double cnt = j1 - j0 + 1;
  double sj = sumJ(j1) - sumJ(j0 - 1);
  double sj2 = sumJ2(j1) - sumJ2(j0 - 1);
  return cnt * f * f - 2 * f * sj + sj2;
}

bool Slope(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 2) return BadArgument(c, 1, "必须大于1!");
  const int len = c.Length();
  double* y = c.Out();
  double prefix = 0;
  // Bars before N use a growing window x[0..i] with f=(i+2)/2 in integer division: i=0 and i=1
  // give f=1, i=2 gives f=2.
  for (int64_t i = 0; i < std::min<int64_t>(n, len); ++i) {
    prefix += x[i];
    double f = static_cast<double>((i + 2) / 2);
    y[i] = f * prefix / SquaredDistances(f, 0, static_cast<double>(i));
  }
  const double f = static_cast<double>((n + 1) / 2);
  // From bar N on, f and the denominator are fixed. E.g. N=3: f=2, den=SquaredDistances(2,1,3)=2,
  // so y[3]=2·(x0+x1+x2)/2.
  const double den = SquaredDistances(f, 1, static_cast<double>(n));
  double window = 0;  // x[i-n .. i-1]
  for (int64_t i = 0; i < std::min<int64_t>(n, len); ++i) window += x[i];
  for (int64_t i = n; i < len; ++i) {
    // At i==N the window already holds x[0..N-1]; later bars add x[i-1] and drop x[i-1-N], so a
    // bar's own value is never in its window.
    if (i > n) window += x[i - 1] - x[i - 1 - n];
    y[i] = f * window / den;
  }
  return true;
}

bool Sum(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  // N of 0 or below sums over the whole series, giving a running total.
  WindowSum(x, c.Length(), n > 0 ? n : c.Length(), c.Out());
  return true;
}

bool Extreme(TCall& c, bool highest) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  // N below 0 fills every bar with this bound, and the clamp below keeps HHV at least −1000000 and
  // LLV at most 1000000.
  const double floor = highest ? -1000000.0 : 1000000.0;
  if (n < 0) {
    std::fill(y, y + c.Length(), floor);
    return true;
  }
  // The kernel gets N+1 as its window, so N=0 covers only the current bar.
  SlidingExtreme(x, c.Length(), n + 1, highest, c.Scratch(), y);
  for (int i = 0; i < c.Length(); ++i) y[i] = highest ? std::max(y[i], floor) : std::min(y[i], floor);
  return true;
}
bool Hhv(TCall& c) { return Extreme(c, true); }
bool Llv(TCall& c) { return Extreme(c, false); }

bool ExtremeBars(TCall& c, bool highest) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  SlidingExtremePosition(x, c.Length(), n, highest, c.Out());
  return true;
}
bool HhvBars(TCall& c) { return ExtremeBars(c, true); }
bool LlvBars(TCall& c) { return ExtremeBars(c, false); }

bool Ref(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  const int64_t len = c.Length();
  if (n >= 0) {
    // Clamping to the length means an N longer than the series fills every bar with x[0] and
    // copies nothing; e.g. N=2 gives x0,x0,x0,x1,…
    const int64_t warm = std::min(n, len);
    std::fill(y, y + warm, x[0]);
    std::copy(x, x + (len - warm), y + warm);
  } else {  // a negative N looks ahead; past the end is 0
    // Bars whose look-ahead passes the end become 0; e.g. N=−1 gives x1,x2,…,0.
    const int64_t ahead = std::min(-n, len);
    std::copy(x + ahead, x + len, y);
    std::fill(y + (len - ahead), y + len, 0.0);
  }
  return true;
}

// ---- Statistics -----------------------------------------------------------------

enum class TStat { Std, StdP, Var, VarP, DevSq, AveDev };

bool Statistic(TCall& c, TStat kind) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  const bool sample = kind == TStat::Std || kind == TStat::Var;
  // STD and VAR divide by the window length minus one, so they need N>2; the other kinds need N>1.
  if (sample ? n <= 2 : n <= 1) return BadArgument(c, 1, sample ? "必须大于2!" : "必须大于1!");
  const int64_t len = c.Length();
  // The window is m=N−1 bars, x[i−m+1..i], first full at i=m. E.g. N=5 gives four-bar windows from
  // bar 4; STD divides the squared sum by 3 and STDP by 4.
  const int64_t m = n - 1;
  double* y = c.Out();
  // A series no longer than m has no full window, so every bar is 0.
  if (len <= m) {
    std::fill(y, y + len, 0.0);
    return true;
  }
  const double dm = static_cast<double>(m);
  if (kind == TStat::AveDev) {
    double s = 0;  // the window x[i-m+1..i], first for i = m
    for (int64_t j = 1; j <= m; ++j) s += x[j];
    for (int64_t i = m; i < len; ++i) {
      if (i > m) s += x[i] - x[i - m];
      const double mean = s / dm;
      double ad[4] = {0, 0, 0, 0};  // four sums, so the loop is not one long chain
      int64_t j = i - m + 1;
      for (; j + 4 <= i + 1; j += 4)
        for (int k = 0; k < 4; ++k) ad[k] += std::fabs(x[j + k] - mean);
      for (; j <= i; ++j) ad[0] += std::fabs(x[j] - mean);
      // y[i] is the sum of absolute deviations from the window mean; it is not divided by the
      // count.
      y[i] = (ad[0] + ad[1]) + (ad[2] + ad[3]);
    }
  } else {
    WindowSquaredDeviations(x, len, m, y);  // y[i] = SS of x[i-m+1..i] for i >= m
    for (int64_t i = m; i < len; ++i) {
      const double ss = y[i];
      switch (kind) {
        case TStat::Std: y[i] = std::sqrt(ss / (dm - 1)); break;
        case TStat::StdP: y[i] = std::sqrt(ss / dm); break;
        case TStat::Var: y[i] = ss / (dm - 1); break;
        case TStat::VarP: y[i] = ss / dm; break;
        default: break;
      }
    }
  }
  // Bars before m repeat the first computed value, y[m].
  std::fill(y, y + m, y[m]);
  return true;
}
bool Std(TCall& c) { return Statistic(c, TStat::Std); }
bool StdP(TCall& c) { return Statistic(c, TStat::StdP); }
bool Var(TCall& c) { return Statistic(c, TStat::Var); }
bool VarP(TCall& c) { return Statistic(c, TStat::VarP); }
bool DevSq(TCall& c) { return Statistic(c, TStat::DevSq); }
bool AveDev(TCall& c) { return Statistic(c, TStat::AveDev); }

// ---- Counting and conditions ------------------------------------------------------

bool Count(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  int64_t count = 0;
  for (int64_t i = 0; i < c.Length(); ++i) {
    count += x[i] > 0;
    // N of 0 or below counts over all bars so far; otherwise the bar leaving the N-bar window is
    // removed, e.g. N=3 at i=3 drops x[0].
    if (n > 0 && i >= n) count -= x[i - n] > 0;
    y[i] = static_cast<double>(count);
  }
  return true;
}

bool Exist(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 1) return c.Fail("EXIST(X,N) N不能小于1!");
  double* y = c.Out();
  for (int64_t i = 0; i < c.Length(); ++i) {
    float s = 0;  // the window is summed in single precision
    for (int64_t j = std::max<int64_t>(0, i - n + 1); j <= i; ++j)
      s += static_cast<float>(std::clamp(x[j], -3.0e38, 3.0e38));
    y[i] = s > 0 ? 1.0 : 0.0;
  }
  return true;
}

// r[i]: the number of consecutive bars up to and including i with x exactly 1.
void RunsOfOne(const double* x, int len, double* r) {
  double run = 0;
  // Only values exactly equal to 1 extend a run; e.g. 1,1,0,1 gives 1,2,0,1.
  for (int i = 0; i < len; ++i) r[i] = run = x[i] == 1 ? run + 1 : 0;
}

bool Every(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  if (n < 1) return c.Fail("EVERY(X,N) N不能小于1!");
  double* y = c.Out();
  RunsOfOne(x, c.Length(), y);
  // 1 when the run of ones ending at bar i is at least N long.
  for (int i = 0; i < c.Length(); ++i) y[i] = y[i] >= static_cast<double>(n) ? 1.0 : 0.0;
  return true;
}

bool Last(TCall& c) {
  const double* x = c.Series(0);
  int64_t a, b;
  if (!x || !c.Integer(1, a) || !c.Integer(2, b)) return false;
  double* y = c.Out();
  const int64_t len = c.Length();
  // Unless 0<B<A, every bar is 0.
  if (!(0 < b && b < a)) {
    std::fill(y, y + len, 0.0);
    return true;
  }
  double* runs = c.Scratch();
  // runs[i−B] ≥ A−B+1 means every bar from i−A to i−B is 1; e.g. A=5, B=2 at i=10 needs runs[8] ≥
  // 4, covering bars 5..8. i ≥ A keeps the index in range.
  RunsOfOne(x, c.Length(), runs);
  // X held on every bar from A bars ago to B bars ago.
  for (int64_t i = 0; i < len; ++i)
    y[i] = i >= a && runs[i - b] >= static_cast<double>(a - b + 1) ? 1.0 : 0.0;
  return true;
}

bool NDay(TCall& c) {
  TValueRef a, b;
  int64_t n;
  if (!c.Value(0, a) || !c.Value(1, b) || !c.Integer(2, n)) return false;
  double* y = c.Out();
  int64_t run = 0;
  for (int64_t i = 0; i < c.Length(); ++i) {
    run = a.At(static_cast<int>(i)) > b.At(static_cast<int>(i)) ? run + 1 : 0;
    // N=0 gives 1 on every bar and negative N gives 0 everywhere; otherwise 1 once A has stayed
    // above B for N bars in a row.
    y[i] = n == 0 || (n > 0 && run >= n) ? 1.0 : 0.0;
  }
  return true;
}

bool Streak(TCall& c, bool up) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  y[0] = 0;
  int64_t run = 0;
  for (int i = 1; i < c.Length(); ++i) {
    run = (up ? x[i] > x[i - 1] : x[i] < x[i - 1]) ? run + 1 : 0;
    // Bar 0 is always 0. Equal neighbours break the run, and N of 0 or below gives 1 on every
    // later bar.
    y[i] = run >= n ? 1.0 : 0.0;
  }
  return true;
}
bool UpNDay(TCall& c) { return Streak(c, true); }
bool DownNDay(TCall& c) { return Streak(c, false); }

bool BarsLastCount(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  double run = 0;
  // Any nonzero value, negative included, extends the count.
  for (int i = 0; i < c.Length(); ++i) y[i] = run = x[i] != 0 ? run + 1 : 0;
  return true;
}

bool BarsLast(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  int last = -1;
  for (int i = 0; i < c.Length(); ++i) {
    // Written before last is updated, so a bar's value is its distance to the previous positive
    // bar, not itself; e.g. 0,1,0,0 gives 0,0,1,2.
    y[i] = last < 0 ? 0.0 : static_cast<double>(i - last);
    if (x[i] > 0) last = i;
  }
  return true;
}

bool BarsSince(TCall& c) {
  const double* x = c.Series(0);
  if (!x) return false;
  double* y = c.Out();
  int first = -1;
  for (int i = 0; i < c.Length(); ++i) {
    // Holds the index of the first positive bar, written only from the bar after it; e.g. 0,0,1,0
    // gives 0,0,0,2.
    y[i] = first < 0 ? 0.0 : static_cast<double>(first);
    if (first < 0 && x[i] > 0) first = i;
  }
  return true;
}

bool BarsCount(TCall& c) {
  if (!c.Series(0)) return false;
  double* y = c.Out();
  // The argument is only checked to exist; each bar gets its 1-based position.
  for (int i = 0; i < c.Length(); ++i) y[i] = i + 1;
  return true;
}

bool SumBars(TCall& c) {
  const double* x = c.Series(0);
  double a;
  if (!x || !c.Number(1, a)) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i) {
    double s = 0;
    int k = 0;
    // Sums backward from bar i and stops at the first sum above A. E.g. all ones with A=2.5 at
    // i=3: sums 1,2,3 stop at k=2, so y=2. If A is never exceeded, y is i.
    for (; k <= i; ++k) {
      s += x[i - k];
      if (s > a) break;
    }
    y[i] = k <= i ? k : i;
  }
  return true;
}

bool Filter(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  int64_t suppressed = 0;
  for (int i = 0; i < c.Length(); ++i) {
    // After a signal the next N bars are forced to 0; e.g. N=2 on 1,1,1,1 gives 1,0,0,1.
    if (suppressed > 0) {
      --suppressed;
      y[i] = 0;
    } else if (x[i] > 0) {
      y[i] = 1;
      suppressed = std::max<int64_t>(n, 0);
    } else {
      y[i] = 0;
    }
  }
  return true;
}

bool BackSet(TCall& c) {
  const double* x = c.Series(0);
  int64_t n;
  if (!x || !c.Integer(1, n)) return false;
  double* y = c.Out();
  int64_t remaining = 0;
  // Scans backward so each bar equal to 1 can mark itself and the N bars before it; e.g. N=2 with
  // a 1 at bar 5 sets bars 3, 4 and 5. max keeps the longer of overlapping spans.
  for (int i = c.Length(); i-- > 0;) {
    if (x[i] == 1) remaining = std::max<int64_t>(remaining, std::max<int64_t>(n, 0) + 1);
    y[i] = remaining > 0 ? 1.0 : 0.0;
    if (remaining > 0) --remaining;
  }
  return true;
}

bool Cross(TCall& c) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  // Bar 0 has no previous bar. Later bars need A strictly below B before and strictly above after,
  // so touching or equal values never count.
  y[0] = 0;
  for (int i = 1; i < c.Length(); ++i)
    y[i] = a.At(i - 1) < b.At(i - 1) && a.At(i) > b.At(i) ? 1.0 : 0.0;
  return true;
}

bool Between(TCall& c) {
  TValueRef a, b, d;
  if (!c.Value(0, a) || !c.Value(1, b) || !c.Value(2, d)) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i) {
    // Strict on both sides and either bound may be the larger; a value equal to a bound gives 0.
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
  for (int i = 0; i < c.Length(); ++i) y[i] = x[i] != 0 ? a.At(i) : b.At(i);
  return true;
}

// ---- Arithmetic ----------------------------------------------------------------------

// f(x) per bar; `valid` checks the argument, `finite` the result.
template <class F, class Valid>
bool Unary(TCall& c, F f, Valid valid) {
  TValueRef a;
  if (!c.Value(0, a)) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i) {
    const double v = a.At(i);
    // The first bar whose argument fails `valid`, or whose result is not finite, ends the call
    // with a failure naming argument 0.
    if (!valid(v)) return BadArgument(c, 0, "超出定义域!");
    y[i] = f(v);
    if (!std::isfinite(y[i])) return BadArgument(c, 0, "的结果超出范围!");
  }
  return true;
}
auto Always = [](double) { return true; };

bool Abs(TCall& c) { return Unary(c, [](double v) { return std::fabs(v); }, Always); }
bool Reverse(TCall& c) { return Unary(c, [](double v) { return -v; }, Always); }
bool Not(TCall& c) { return Unary(c, [](double v) { return v == 0 ? 1.0 : 0.0; }, Always); }
bool Sgn(TCall& c) {
  return Unary(c, [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }, Always);
}
bool Sqrt(TCall& c) {
  return Unary(c, [](double v) { return std::sqrt(v); }, [](double v) { return v >= 0; });
}
bool Exp(TCall& c) { return Unary(c, [](double v) { return std::exp(v); }, Always); }
// Base-10 logarithm; the table also maps "ln" here.
bool Log(TCall& c) {
  return Unary(c, [](double v) { return std::log10(v); }, [](double v) { return v > 0; });
}
bool Sin(TCall& c) { return Unary(c, [](double v) { return std::sin(v * kDegree); }, Always); }
bool Cos(TCall& c) { return Unary(c, [](double v) { return std::cos(v * kDegree); }, Always); }
bool Tan(TCall& c) { return Unary(c, [](double v) { return std::tan(v * kDegree); }, Always); }
// The degree conversion happens before the range check, so ASIN and ACOS accept only |X| ≤ 180/π,
// about 57.3.
auto InUnitRange = [](double v) { return std::fabs(v * kDegree) <= 1; };
bool Asin(TCall& c) { return Unary(c, [](double v) { return std::asin(v * kDegree); }, InUnitRange); }
bool Acos(TCall& c) { return Unary(c, [](double v) { return std::acos(v * kDegree); }, InUnitRange); }
bool Atan(TCall& c) { return Unary(c, [](double v) { return std::atan(v * kDegree); }, Always); }
bool Ceiling(TCall& c) { return Unary(c, [](double v) { return std::ceil(v); }, Always); }
bool Floor(TCall& c) { return Unary(c, [](double v) { return std::floor(v); }, Always); }
bool IntPart(TCall& c) { return Unary(c, [](double v) { return std::trunc(v); }, Always); }

template <class F>
bool Binary(TCall& c, F f) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i) y[i] = f(a.At(i), b.At(i));
  return true;
}
bool Max(TCall& c) { return Binary(c, [](double a, double b) { return a > b ? a : b; }); }
bool Min(TCall& c) { return Binary(c, [](double a, double b) { return a < b ? a : b; }); }

bool Pow(TCall& c) {
  // Binary fills every bar first; the scan afterwards fails on any non-finite result and names the
  // second argument.
  if (!Binary(c, [](double a, double b) { return std::pow(a, b); })) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i)
    if (!std::isfinite(y[i])) return BadArgument(c, 1, "超出定义域!");
  return true;
}

bool Mod(TCall& c) {
  TValueRef a, b;
  if (!c.Value(0, a) || !c.Value(1, b)) return false;
  double* y = c.Out();
  for (int i = 0; i < c.Length(); ++i) {
    // Both operands go through TruncToInt64 and the remainder uses C++ %, so its sign follows the
    // first operand; e.g. MOD(−7,3) gives −1.
    const int64_t d = TruncToInt64(b.At(i));
    if (d == 0) return BadArgument(c, 1, "不能为0!");
    y[i] = static_cast<double>(TruncToInt64(a.At(i)) % d);
  }
  return true;
}

// ---- Definitions -------------------------------------------------------------------------

bool Input(TCall& c) {
  int32_t v[4];
  for (size_t k = 0; k < 4; ++k) {
    double d;
    if (!c.Number(k, d)) return false;
    // Each of the four arguments must be a whole number within int32 range.
    if (d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) return BadArgument(c, k, "不是整数!");
    v[k] = static_cast<int32_t>(d);
  }
  double unused;
  // The definition is the fourth argument's own text when it parses as a number, otherwise v[3] in
  // decimal. The slot then records the target and all four values.
  c.Define(formula_text::ParseNumber(c.ArgText(3), unused) ? c.ArgText(3) : std::to_string(v[3]));
  c.AddSlot({c.Target(), v[0], v[1], v[2], v[3]});
  return true;
}

bool Const(TCall& c) {
  TValueRef a;
  if (!c.Value(0, a)) return false;
  // Only the value at the last bar is used, formatted with three decimals.
  c.Define(Format3(a.At(c.Length() - 1)));
  return true;
}

bool RefDate(TCall& c) {
  const Tbian* date = c.Engine().FindSeries("date");
  if (!date) return c.Fail("没有Date原始数据,不能使用:REFDATE!");
  TValueRef a;
  double d;
  if (!c.Value(0, a) || !c.Number(1, d)) return false;
  const int n = std::min(c.Length(), date->Count());
  for (int i = 0; i < n; ++i) {
    // The first bar whose date equals D plus 19000000 defines the result. With no match nothing is
    // defined, and the call still succeeds.
    if (date->Values[i] == d + 19000000) {
      c.Define(Format3(a.At(i)));
      break;
    }
  }
  return true;
}

bool Rgb(TCall& c) {
  int64_t r, g, b;
  if (!c.Integer(0, r) || !c.Integer(1, g) || !c.Integer(2, b)) return false;
  auto byte = [](int64_t v) { return static_cast<unsigned>(std::clamp<int64_t>(v, 0, 255)); };
  char buf[16];
  // Components are clamped to 0..255 and written as hex in blue, green, red order; e.g.
  // RGB(255,0,16) gives "COLOR1000FF".
  std::snprintf(buf, sizeof buf, "COLOR%.02X%.02X%.02X", byte(b), byte(g), byte(r));
  c.Define(buf);
  return true;
}

bool DynaInfo(TCall& c) { return c.Fail("没有行情数据,不能使用:DYNAINFO!"); }
bool Finance(TCall& c) { return c.Fail("没有财务数据,不能使用:FINANCE!"); }
// Accepts any arguments and succeeds without writing anything.
bool Range(TCall&) { return true; }
bool Unsupported(TCall& c) { return c.Fail("尚不支持: " + c.Name() + "函数 !"); }
bool Drawing(TCall& c) {
  c.Draw();
  return true;
}

}  // namespace

// Built once, on the first call, as a function-local static and returned by reference. Each entry
// has a lower-case name, a handler and an argument signature. Several names share a handler (ema
// and expma, log and ln, the drawing names), and the leading entries have no handler and an empty
// signature.
const std::vector<TBuiltin>& Builtins() {
  static const std::vector<TBuiltin> table = {
      {"drawk", nullptr, ""}, {"techname", nullptr, ""}, {"techtitle", nullptr, ""},
      {"indexa", nullptr, ""}, {"indexadv", nullptr, ""}, {"indexdec", nullptr, ""},
      {"indexc", nullptr, ""}, {"indexh", nullptr, ""}, {"indexl", nullptr, ""},
      {"indexo", nullptr, ""}, {"indexv", nullptr, ""}, {"capital", nullptr, ""},
      {"totalcapital", nullptr, ""}, {"advance", nullptr, ""}, {"decline", nullptr, ""},
      {"h", nullptr, ""}, {"l", nullptr, ""}, {"o", nullptr, ""}, {"c", nullptr, ""},
      {"v", nullptr, ""}, {"high", nullptr, ""}, {"low", nullptr, ""}, {"open", nullptr, ""},
      {"close", nullptr, ""}, {"vol", nullptr, ""}, {"amount", nullptr, ""},
      {"year", nullptr, ""}, {"month", nullptr, ""}, {"day", nullptr, ""},
      {"week", nullptr, ""}, {"hour", nullptr, ""}, {"minute", nullptr, ""},
      {"fromopen", nullptr, ""},
      {"barslastcount", BarsLastCount, "X"}, {"rgb", Rgb, "R,G,B"}, {"exist", Exist, "X,N"},
      {"downnday", DownNDay, "X,N"}, {"upnday", UpNDay, "X,N"}, {"nday", NDay, "X,Y,N"},
      {"every", Every, "X,N"}, {"const", Const, "X"}, {"refdate", RefDate, "X,D"},
      {"finance", Finance, "N"}, {"dynainfo", DynaInfo, "N"}, {"ema", Ema, "X,N"},
      {"wma", Wma, "X,N"}, {"xma", Xma, "X,N"}, {"expma", Ema, "X,N"}, {"hhv", Hhv, "X,N"},
      {"llv", Llv, "X,N"}, {"ma", Ma, "X,N"}, {"sma", Sma, "X,N,M"}, {"dma", Dma, "X,A"},
      {"ref", Ref, "X,N"}, {"if", If, "X,A,B"}, {"var", Var, "X,N"}, {"varp", VarP, "X,N"},
      {"std", Std, "X,N"}, {"stdp", StdP, "X,N"}, {"devsq", DevSq, "X,N"},
      {"avedev", AveDev, "X,N"}, {"max", Max, "A,B"}, {"min", Min, "A,B"},
      {"sum", Sum, "X,N"}, {"pow", Pow, "A,B"}, {"mod", Mod, "A,B"}, {"cross", Cross, "A,B"},
      {"sin", Sin, "X"}, {"abs", Abs, "X"}, {"cos", Cos, "X"}, {"sqrt", Sqrt, "X"},
      {"log", Log, "X"}, {"tan", Tan, "X"}, {"exp", Exp, "X"}, {"reverse", Reverse, "X"},
      {"acos", Acos, "X"}, {"sgn", Sgn, "X"}, {"ln", Log, "X"}, {"not", Not, "X"},
      {"atan", Atan, "X"}, {"asin", Asin, "X"},
      {"ployline", Drawing, "COND,PRICE"}, {"stickline", Drawing, "A,B,UP,DOWN"},
      {"drawkline", Drawing, "HIGH,LOW,OPEN,CLOSE"}, {"drawicon", Drawing, "COND,PRICE,TYPE"},
      {"drawtext", Drawing, "COND,PRICE,'TEXT'"}, {"partline", Drawing, "X,UP,DOWN"},
      {"colorstick", Drawing, "X,UP,DOWN"}, {"volstick", Drawing, "V,O,C,UP,DOWN"},
      {"twr", Drawing, "X"}, {"btx", Drawing, "X"},
      {"backset", BackSet, "X,N"}, {"barscount", BarsCount, "X"}, {"barslast", BarsLast, "X"},
      {"barssince", BarsSince, "X"}, {"count", Count, "X,N"}, {"hhvbars", HhvBars, "X,N"},
      {"llvbars", LlvBars, "X,N"}, {"filter", Filter, "X,N"}, {"sumbars", SumBars, "X,A"},
      {"range", Range, "..."}, {"ceiling", Ceiling, "X"}, {"floor", Floor, "X"},
      {"intpart", IntPart, "X"}, {"between", Between, "A,B,C"}, {"last", Last, "X,A,B"},
      {"input", Input, "MIN,MAX,DEFAULT,VALUE"}, {"forecast", Forecast, "X,N"},
      {"slope", Slope, "X,N"},
      {"winner", Unsupported, ""}, {"cost", Unsupported, ""}, {"peak", Unsupported, ""},
      {"trough", Unsupported, ""},
  };
  return table;
}
