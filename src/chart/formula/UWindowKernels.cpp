#include "chart/formula/UWindowKernels.h"

#include <algorithm>
#include <vector>

void MovingAverage(const double* x, int len, int64_t n, double* y) {
  double s = 0;
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  for (int i = 0; i < warm; ++i) {
    s += x[i];
    y[i] = s / (i + 1);
  }
  const double inv = 1.0 / static_cast<double>(n);
  const int ni = static_cast<int>(std::min<int64_t>(n, len));
  for (int i = warm; i < len; ++i) {
    s += x[i] - x[i - ni];
    y[i] = s * inv;
  }
}

void ExponentialAverage(const double* x, int len, int64_t n, double* y) {
  if (len <= 0) return;
  y[0] = x[0];
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  for (int i = 1; i < warm; ++i) y[i] = (2 * x[i] + (i - 1) * y[i - 1]) / (i + 1);
  const double a = 2.0 / static_cast<double>(n + 1);
  const double b = static_cast<double>(n - 1) / static_cast<double>(n + 1);
  for (int i = std::max(warm, 1); i < len; ++i) y[i] = a * x[i] + b * y[i - 1];
}

void WeightedAverage(const double* x, int len, int64_t n, double* y) {
  double weighted = 0;  // sum of (j+1) x[j] during the warm-up, then of the weighted window
  double plain = 0;     // sum of the window
  const int warm = static_cast<int>(std::min<int64_t>(n, len));
  for (int i = 0; i < warm; ++i) {
    weighted += (i + 1) * x[i];
    plain += x[i];
    y[i] = weighted / ((i + 1.0) * (i + 2.0) / 2.0);
  }
  const double dn = static_cast<double>(n);
  const double inv = 2.0 / (dn * (dn + 1));
  for (int i = warm; i < len; ++i) {
    weighted += dn * x[i] - plain;
    plain += x[i] - x[i - warm];
    y[i] = weighted * inv;
  }
}

void SlidingExtreme(const double* x, int len, int64_t w, bool highest, double* scratch,
                    double* y) {
  auto pick = [highest](double a, double b) { return highest ? (a > b ? a : b) : (a < b ? a : b); };
  if (len <= 0) return;
  if (w >= len) {
    y[0] = x[0];
    for (int i = 1; i < len; ++i) y[i] = pick(y[i - 1], x[i]);
    return;
  }
  // Blocks of w bars: y gets the extreme from its block's start, scratch the
  // extreme up to its block's end; a window spans at most two blocks.
  const int W = static_cast<int>(w);
  for (int b = 0; b < len; b += W) {
    const int e = std::min(b + W, len);
    y[b] = x[b];
    for (int i = b + 1; i < e; ++i) y[i] = pick(y[i - 1], x[i]);
    scratch[e - 1] = x[e - 1];
    for (int i = e - 1; i-- > b;) scratch[i] = pick(scratch[i + 1], x[i]);
  }
  for (int i = len - 1; i >= W - 1; --i) y[i] = pick(scratch[i - W + 1], y[i]);
}

void SlidingExtremePosition(const double* x, int len, int64_t n, bool highest, double* y) {
  const double floor = highest ? -1000000.0 : 1000000.0;
  auto better = [highest](double a, double b) { return highest ? a > b : a < b; };
  std::vector<int> queue(static_cast<size_t>(std::max(len, 1)));
  size_t head = 0, tail = 0;  // candidates, oldest first, values strictly worsening
  for (int i = 0; i < len; ++i) {
    while (tail > head && better(x[i], x[queue[tail - 1]])) --tail;
    queue[tail++] = i;
    const int64_t start = n > 0 ? std::max<int64_t>(0, i - n) : 0;
    while (queue[head] < start) ++head;
    const int best = queue[head];
    y[i] = better(x[best], floor) ? best : 0;
  }
}

void WindowSquaredDeviations(const double* x, int64_t len, int64_t m, double* y) {
  // Running sums of the values less a shift near their mean, re-anchored
  // every 256 bars so rounding cannot build up.
  double shift = 0, s1 = 0, s2 = 0;
  const double dm = static_cast<double>(m);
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
      const double a = x[i] - shift, b = x[i - m] - shift;
      s1 += a - b;
      s2 += a * a - b * b;
    }
    y[i] = std::max(0.0, s2 - s1 * s1 / dm);
  }
}
