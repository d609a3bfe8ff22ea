#pragma once
// Tight loops that several built-ins share. Each computes bars from..to-1
// and reads what it needs of earlier bars from its own results or the state
// it keeps (`sums`, `weighted`, ...), so a run over all bars (from = 0), a
// run in blocks and a tick's update from a late bar do the same arithmetic
// and give the same bits. Loops that go four bars at a time start their
// groups at multiples of four, counted from bar 0, for the same reason.
#include <cstdint>

// y[i] = a*x[i] + b*y[i-1] for from <= i < to (y[from-1] already set).
void FirstOrderRecurrence(const double* x, int from, int to, double a, double b, double* y);
// sums[i]: the sum of the last n values (of x[0..i] while i < n); n > 0.
void WindowSum(const double* x, int from, int to, int64_t n, double* sums);
// Mean of the last n values (of x[0..i] while i < n-1); n > 0. `sums` is
// the kept window sum.
void MovingAverage(const double* x, int from, int to, int64_t n, double* sums, double* y);
// y0 = x0; then (2x + (k-1)y') / (k+1) with k = min(i, n); n > 0.
void ExponentialAverage(const double* x, int from, int to, int64_t n, double* y);
// Linearly weighted mean, the newest value weighing most; n > 0. `weighted`
// and `plain` are the kept running sums.
void WeightedAverage(const double* x, int from, int to, int64_t n, double* weighted, double* plain,
                     double* y);
// Maximum (or minimum) of the last w values (of x[0..i] while i < w-1); w > 0.
// `scratch` and `work` hold `to` values each.
void SlidingExtreme(const double* x, int from, int to, int64_t w, bool highest, double* scratch,
                    double* work, double* y);
// Position of the first maximum (minimum) of x[start..i], start = i-n when
// n > 0 (not before 0) and 0 otherwise; 0 when no value passes -1e6 (1e6).
// `best` keeps the running position when n <= 0.
void SlidingExtremePosition(const double* x, int from, int to, int64_t n, bool highest,
                            double* best, double* y);
// ss[i] for i >= m: the sum of squared deviations of x[i-m+1..i] from their
// mean. `state` holds three kept series (shift, s1, s2); from > m or 0.
void WindowSquaredDeviations(const double* x, int64_t from, int64_t to, int64_t m,
                             double* const state[3], double* ss);
