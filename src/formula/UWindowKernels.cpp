#include "formula/UWindowKernels.h"

#include <algorithm>
#include <vector>

namespace {

// The first bar at or after i that starts a group of four.
int GroupStart(int i) {
  return (i + 3) & ~3;
}

}  // namespace

void FirstOrderRecurrence(const double* x, int from, int to, double a, double b, double* y) {
  const double b2 = b * b, b3 = b2 * b, b4 = b2 * b2;
  int i = from;
  for (const int g = std::min(GroupStart(from), to); i < g; ++i) y[i] = a * x[i] + b * y[i - 1];
  double prev = i > 0 ? y[i - 1] : 0;
  for (; i + 4 <= to; i += 4) {
    const double u0 = a * x[i], u1 = a * x[i + 1], u2 = a * x[i + 2], u3 = a * x[i + 3];
    const double v1 = u1 + b * u0;
    const double v2 = u2 + b * v1;
    const double v3 = u3 + b * v2;
    y[i] = u0 + b * prev;
    y[i + 1] = v1 + b2 * prev;
    y[i + 2] = v2 + b3 * prev;
    prev = y[i + 3] = v3 + b4 * prev;
  }
  for (; i < to; ++i) prev = y[i] = a * x[i] + b * prev;
}

void WindowSum(const double* x, int from, int to, int64_t n, double* sums) {
  const int warm = static_cast<int>(std::min<int64_t>(n, to));
  int i = from;
  for (; i < warm; ++i) sums[i] = (i > 0 ? sums[i - 1] : 0) + x[i];
  const int w = static_cast<int>(n);  // n <= i here, so it fits
  for (const int g = std::min(GroupStart(i), to); i < g; ++i)
    sums[i] = sums[i - 1] + (x[i] - x[i - w]);
  // The window moves by d = x[i] - x[i-n]; four moves are added at a time.
  double s = i > 0 ? sums[i - 1] : 0;
  for (; i + 4 <= to; i += 4) {
    const double d0 = x[i] - x[i - w], d1 = x[i + 1] - x[i + 1 - w];
    const double d2 = x[i + 2] - x[i + 2 - w], d3 = x[i + 3] - x[i + 3 - w];
    const double d01 = d0 + d1, d23 = d2 + d3;
    sums[i] = s + d0;
    sums[i + 1] = s + d01;
    sums[i + 2] = s + (d01 + d2);
    s = sums[i + 3] = s + (d01 + d23);
  }
  for (; i < to; ++i) sums[i] = s += x[i] - x[i - w];
}

void MovingAverage(const double* x, int from, int to, int64_t n, double* sums, double* y) {
  WindowSum(x, from, to, n, sums);
  const int warm = static_cast<int>(std::min<int64_t>(n, to));
  int i = from;
  for (; i < warm; ++i) y[i] = sums[i] / (i + 1);
  const double inv = 1.0 / static_cast<double>(n);
  for (; i < to; ++i) y[i] = sums[i] * inv;
}

void ExponentialAverage(const double* x, int from, int to, int64_t n, double* y) {
  if (from >= to) return;
  if (from == 0) y[0] = x[0];
  const int warm = static_cast<int>(std::min<int64_t>(n, to));
  int i = std::max(from, 1);
  for (; i < warm; ++i) y[i] = (2 * x[i] + (i - 1) * y[i - 1]) / (i + 1);
  FirstOrderRecurrence(x, i, to, 2.0 / static_cast<double>(n + 1),
                       static_cast<double>(n - 1) / static_cast<double>(n + 1), y);
}

void WeightedAverage(const double* x, int from, int to, int64_t n, double* weighted, double* plain,
                     double* y) {
  // weighted: sum of (j+1) x[j] during the warm-up, then of the weighted
  // window; plain: sum of the window.
  const int warm = static_cast<int>(std::min<int64_t>(n, to));
  int i = from;
  double wsum = i > 0 ? weighted[i - 1] : 0, psum = i > 0 ? plain[i - 1] : 0;
  for (; i < warm; ++i) {
    weighted[i] = wsum += (i + 1) * x[i];
    plain[i] = psum += x[i];
    y[i] = wsum / ((i + 1.0) * (i + 2.0) / 2.0);
  }
  const double dn = static_cast<double>(n);
  const double inv = 2.0 / (dn * (dn + 1));
  const int w = static_cast<int>(n);
  for (; i < to; ++i) {
    weighted[i] = wsum += dn * x[i] - psum;
    plain[i] = psum += x[i] - x[i - w];
    y[i] = wsum * inv;
  }
}

namespace {

template <bool Highest>
inline double Pick(double a, double b) {
  if constexpr (Highest)
    return a > b ? a : b;
  else
    return a < b ? a : b;
}

// y[i] = extreme of x[max(0, i-w+1)..i] for from <= i < to, each window
// scanned as it is.
template <bool Highest>
void ScanExtremes(const double* x, int from, int to, int64_t w, double* y) {
  for (int i = from; i < to; ++i) {
    const int first = static_cast<int>(std::max<int64_t>(0, i - w + 1));
    double e = x[first];
    for (int j = first + 1; j <= i; ++j) e = Pick<Highest>(e, x[j]);
    y[i] = e;
  }
}

// y[i] = extreme of x[max(0, i-w+1)..i] for 0 <= i < len.
template <bool Highest>
void SlidingExtremeOf(const double* x, int len, int64_t w, double* scratch, double* y) {
  if (w >= len) {
    y[0] = x[0];
    for (int i = 1; i < len; ++i) y[i] = Pick<Highest>(y[i - 1], x[i]);
    return;
  }
  // Blocks of w bars: y gets the extreme from its block's start, scratch the
  // extreme up to its block's end; a window spans at most two blocks.
  const int W = static_cast<int>(w);
  for (int b = 0; b < len; b += W) {
    const int e = std::min(b + W, len);
    y[b] = x[b];
    for (int i = b + 1; i < e; ++i) y[i] = Pick<Highest>(y[i - 1], x[i]);
    scratch[e - 1] = x[e - 1];
    for (int i = e - 1; i-- > b;) scratch[i] = Pick<Highest>(scratch[i + 1], x[i]);
  }
  for (int i = W - 1; i < len; ++i) y[i] = Pick<Highest>(scratch[i - W + 1], y[i]);
}

}  // namespace

void SlidingExtreme(const double* x, int from, int to, int64_t w, bool highest, double* scratch,
                    double* work, double* y) {
  if (from >= to) return;
  // The extremes are exact, so a window that starts at `base` instead of
  // bar 0 gives the same bits for every bar from `from` on; for a tick's
  // few bars each window is scanned as it is.
  if (w <= 96 / (to - from)) {
    if (highest)
      ScanExtremes<true>(x, from, to, w, y);
    else
      ScanExtremes<false>(x, from, to, w, y);
    return;
  }
  const int base = static_cast<int>(std::max<int64_t>(0, from - w + 1));
  if (base == 0 && from == 0) work = y;
  if (highest)
    SlidingExtremeOf<true>(x + base, to - base, w, scratch, work + base);
  else
    SlidingExtremeOf<false>(x + base, to - base, w, scratch, work + base);
  if (work != y) std::copy(work + from, work + to, y + from);
}

void SlidingExtremePosition(const double* x, int from, int to, int64_t n, bool highest,
                            double* best, double* y) {
  const double floor = highest ? -1000000.0 : 1000000.0;
  auto better = [highest](double a, double b) { return highest ? a > b : a < b; };
  if (n <= 0) {  // the window runs from bar 0: keep the first extreme so far
    for (int i = from; i < to; ++i) {
      const int prev = i > 0 ? static_cast<int>(best[i - 1]) : 0;
      const int b = i == 0 || better(x[i], x[prev]) ? i : prev;
      best[i] = b;
      y[i] = better(x[b], floor) ? b : 0;
    }
    return;
  }
  // The queue holds candidates, oldest first, values strictly worsening; it
  // starts where the window of bar `from` starts.
  const int base = static_cast<int>(std::max<int64_t>(0, from - n));
  std::vector<int> queue(static_cast<size_t>(std::max(to - base, 1)));
  size_t head = 0, tail = 0;
  for (int i = base; i < to; ++i) {
    while (tail > head && better(x[i], x[queue[tail - 1]])) --tail;
    queue[tail++] = i;
    if (i < from) continue;
    const int64_t start = std::max<int64_t>(0, i - n);
    while (queue[head] < start) ++head;
    const int b = queue[head];
    y[i] = better(x[b], floor) ? b : 0;
  }
}

void WindowSquaredDeviations(const double* x, int64_t from, int64_t to, int64_t m,
                             double* const state[3], double* ss) {
  // Running sums of the values less a shift near their mean, re-anchored
  // every 256 bars so rounding cannot build up.
  double* shifts = state[0];
  double* s1s = state[1];
  double* s2s = state[2];
  const double dm = static_cast<double>(m);
  int64_t i = std::max(from, m);
  double shift = 0, s1 = 0, s2 = 0;
  if (i > m) shift = shifts[i - 1], s1 = s1s[i - 1], s2 = s2s[i - 1];
  for (; i < to; ++i) {
    if ((i - m) % 256 == 0) {
      double s = 0;
      for (int64_t j = i - m + 1; j <= i; ++j) s += x[j];
      shift = s / dm;
      s1 = s2 = 0;
      for (int64_t j = i - m + 1; j <= i; ++j) {
        const double d = x[j] - shift;
        s1 += d;
        s2 += d * d;
      }
    } else {
      const double a = x[i] - shift, b = x[i - m] - shift;
      s1 += a - b;
      s2 += a * a - b * b;
    }
    shifts[i] = shift;
    s1s[i] = s1;
    s2s[i] = s2;
    ss[i] = std::max(0.0, s2 - s1 * s1 / dm);
  }
}
