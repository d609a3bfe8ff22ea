/*
 * Series kernels for chart formulas. Each walks an input array x once and writes results into y,
 * and the caller sizes both arrays for len values. The averages share two pieces: MovingAverage
 * divides the running window sums that WindowSum writes, and ExponentialAverage writes its warm-up
 * bars and then hands the rest of the series to FirstOrderRecurrence. SlidingExtreme finds the
 * maximum or minimum of a trailing window from block prefix and suffix extremes;
 * SlidingExtremePosition finds the index of that extreme with a queue of candidate indices.
 * WindowSquaredDeviations keeps running sums that are shifted to stay near the mean.
 */
#include "chart/formula/UWindowKernels.h"

#include <algorithm>
#include <vector>

// The function reads y[from-1], so from must be at least 1. Each block of four folds the inputs
// into the partial sums v and adds prev scaled by b, b^2, b^3 and b^4. For example, with a = 1, b
// = 0.5, prev = 2 and four inputs of 1, every output is 2, just as the one-step form gives.
void FirstOrderRecurrence(const double* x, int from, int len, double a, double b, double* y) {
  if (from >= len) return;
  const double b2 = b * b, b3 = b2 * b, b4 = b2 * b2;
  double prev = y[from - 1];
  int i = from;
  for (; i + 4 <= len; i += 4) {
    const double u0 = a * x[i], u1 = a * x[i + 1], u2 = a * x[i + 2], u3 = a * x[i + 3];
    const double v1 = u1 + b * u0;
    const double v2 = u2 + b * v1;
    const double v3 = u3 + b * v2;
    y[i] = u0 + b * prev;
    y[i + 1] = v1 + b2 * prev;
    y[i + 2] = v2 + b3 * prev;
    prev = y[i + 3] = v3 + b4 * prev;
  }
  for (; i < len; ++i) prev = y[i] = a * x[i] + b * prev;
}

void WindowSum(const double* x, int len, int64_t n, double* y) {
  // warm caps the warm-up at len. The sliding loops below only run when n <= len, and then warm
  // equals n, so x[i - warm] is x[i - n].
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  double s = 0;
  for (int i = 0; i < warm; ++i) y[i] = s += x[i];
  // The window moves by d = x[i] - x[i-n]; four moves are added at a time.
  int i = warm;
  // For example, with n = 3 and x = 1, 2, 3, 4, the warm-up gives 1, 3, 6, and bar 3 gives 6 + 4 -
  // 1 = 9.
  for (; i + 4 <= len; i += 4) {
    const double d0 = x[i] - x[i - warm], d1 = x[i + 1] - x[i + 1 - warm];
    const double d2 = x[i + 2] - x[i + 2 - warm], d3 = x[i + 3] - x[i + 3 - warm];
    const double d01 = d0 + d1, d23 = d2 + d3;
    y[i] = s + d0;
    y[i + 1] = s + d01;
    y[i + 2] = s + (d01 + d2);
    s = y[i + 3] = s + (d01 + d23);
  }
  for (; i < len; ++i) y[i] = s += x[i] - x[i - warm];
}

void MovingAverage(const double* x, int len, int64_t n, double* y) {
  WindowSum(x, len, n, y);
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  // Warm-up bars hold sums of i+1 values and later bars hold sums of n values. With n = 3 on 1, 2,
  // 3, 4 the result is 1, 1.5, 2, 3.
  for (int i = 0; i < warm; ++i) y[i] /= i + 1;
  const double inv = 1.0 / static_cast<double>(n);
  for (int i = warm; i < len; ++i) y[i] *= inv;
}

void ExponentialAverage(const double* x, int len, int64_t n, double* y) {
  if (len <= 0) return;
  y[0] = x[0];
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  // At i = 1 the previous value has weight 0, so y[1] = x[1]. The weight of the past then grows by
  // one each bar until the recurrence takes over at k = n.
  for (int i = 1; i < warm; ++i) y[i] = (2 * x[i] + (i - 1) * y[i - 1]) / (i + 1);
  // From bar n on, a = 2/(n+1) and b = (n-1)/(n+1), which is the warm-up formula with k = n; n = 3
  // gives 0.5 and 0.5. For n = 1 the recurrence starts at bar 1 with b = 0, so y copies x.
  FirstOrderRecurrence(x, std::max(warm, 1), len, 2.0 / static_cast<double>(n + 1),
                       static_cast<double>(n - 1) / static_cast<double>(n + 1), y);
}

void WeightedAverage(const double* x, int len, int64_t n, double* y) {
  double weighted = 0;  // sum of (j+1) x[j] during the warm-up, then of the weighted window
  double plain = 0;     // sum of the window
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  for (int i = 0; i < warm; ++i) {
    weighted += (i + 1) * x[i];
    plain += x[i];
    // The denominator is 1 + 2 + ... + (i+1), the sum of the weights used so far.
    y[i] = weighted / ((i + 1.0) * (i + 2.0) / 2.0);
  }
  const double dn = static_cast<double>(n);
  const double inv = 2.0 / (dn * (dn + 1));
  for (int i = warm; i < len; ++i) {
    // Subtracting the old window sum lowers every old weight by one, so the oldest value drops to
    // weight 0, and the new value enters with weight n. For example, with n = 2 on 1, 2, 3,
    // weighted goes 1, 5, then 5 + 6 - 3 = 8 = 2*3 + 1*2, and y[2] = 8/3.
    weighted += dn * x[i] - plain;
    // plain is updated only after weighted, because the step above needs the window sum from
    // before the new value.
    plain += x[i] - x[i - warm];
    y[i] = weighted * inv;
  }
}

namespace {

template <bool Highest>
inline double Pick(double a, double b) {
  if constexpr (Highest) return a > b ? a : b;
  else return a < b ? a : b;
}

template <bool Highest>
void SlidingExtremeOf(const double* x, int len, int64_t w, double* scratch, double* y) {
  // A window at least as long as the series never drops a value, so the running extreme is the
  // answer.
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
  // Window [i-W+1, i] is either one whole block or the suffix of one block joined to the prefix of
  // the next. For example, with W = 3 on 1, 5, 2, 4, 3 the prefixes are 1, 5, 5, 4, 4 and the
  // suffixes are 5, 5, 2, 4, 3. Bar 3 takes max(5, 4) = 5 and bar 4 takes max(2, 4) = 4. Bars
  // before W-1 keep block 0's prefix, which is the running extreme.
  for (int i = W - 1; i < len; ++i) y[i] = Pick<Highest>(scratch[i - W + 1], y[i]);
}

}  // namespace

void SlidingExtreme(const double* x, int len, int64_t w, bool highest, double* scratch,
                    double* y) {
  if (len <= 0) return;
  if (highest) SlidingExtremeOf<true>(x, len, w, scratch, y);
  else SlidingExtremeOf<false>(x, len, w, scratch, y);
}

void SlidingExtremePosition(const double* x, int len, int64_t n, bool highest, double* y) {
  const double floor = highest ? -1000000.0 : 1000000.0;
  // Ties are not better, so a later equal value stays behind an earlier one in the queue, and the
  // first extreme ends up at the head.
  auto better = [highest](double a, double b) { return highest ? a > b : a < b; };
  std::vector<int> queue(static_cast<size_t>(std::max(len, 1)));
  size_t head = 0, tail = 0;  // candidates, oldest first, values strictly worsening
  for (int i = 0; i < len; ++i) {
    while (tail > head && better(x[i], x[queue[tail - 1]])) --tail;
    queue[tail++] = i;
    // The window holds the n+1 bars from i-n through i; n <= 0 widens it to the whole history.
    // Index i was just pushed and is never below start, so the head loop always stops inside the
    // queue.
    const int64_t start = n > 0 ? std::max<int64_t>(0, i - n) : 0;
    while (queue[head] < start) ++head;
    const int best = queue[head];
    // y gets the absolute index of the best value, not its distance from i, or 0 when that value
    // does not pass floor.
    y[i] = better(x[best], floor) ? best : 0;
  }
}

void WindowSquaredDeviations(const double* x, int64_t len, int64_t m, double* y) {
  // Running sums of the values less a shift near their mean, re-anchored
  // every 256 bars so rounding cannot build up.
  double shift = 0, s1 = 0, s2 = 0;
  const double dm = static_cast<double>(m);
  // The first window ends at bar m. The sums are rebuilt from scratch at bar m and at every 256th
  // bar after it.
  for (int64_t i = m; i < len; ++i) {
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
      // Slides the window by one bar: x[i] comes in and x[i-m] goes out, both measured from the
      // current shift.
      const double a = x[i] - shift, b = x[i - m] - shift;
      s1 += a - b;
      s2 += a * a - b * b;
    }
    // s2 - s1*s1/m gives the sum of squared deviations for any shift. For example, with x = 1, 3
    // and shift 2, s1 = 0 and s2 = 2. Clamping at 0 absorbs rounding that falls below zero.
    y[i] = std::max(0.0, s2 - s1 * s1 / dm);
  }
}
