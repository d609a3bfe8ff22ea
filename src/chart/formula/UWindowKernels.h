#pragma once
// Tight loops over a whole series that several built-ins share. Each writes
// y[0..len-1] (the statistics kernel only from bar m on).
#include <cstdint>

// y[i] = a*x[i] + b*y[i-1] for from <= i < len (y[from-1] already set).
// Evaluated four bars at a time so the dependency chain is short.
void FirstOrderRecurrence(const double* x, int from, int len, double a, double b, double* y);
// Sum of the last n values (of x[0..i] while i < n-1); n > 0.
void WindowSum(const double* x, int len, int64_t n, double* y);
// Mean of the last n values (of x[0..i] while i < n-1); n > 0.
void MovingAverage(const double* x, int len, int64_t n, double* y);
// y0 = x0; then (2x + (k-1)y') / (k+1) with k = min(i, n); n > 0.
void ExponentialAverage(const double* x, int len, int64_t n, double* y);
// Linearly weighted mean, the newest value weighing most; n > 0.
void WeightedAverage(const double* x, int len, int64_t n, double* y);
// Maximum (or minimum) of the last w values (of x[0..i] while i < w-1); w > 0.
// `scratch` holds len values.
void SlidingExtreme(const double* x, int len, int64_t w, bool highest, double* scratch,
                    double* y);
// Position of the first maximum (minimum) of x[start..i], start = i-n when
// n > 0 (not before 0) and 0 otherwise; 0 when no value passes -1e6 (1e6).
void SlidingExtremePosition(const double* x, int len, int64_t n, bool highest, double* y);
// y[i] for i >= m: the sum of squared deviations of x[i-m+1..i] from their mean.
void WindowSquaredDeviations(const double* x, int64_t len, int64_t m, double* y);
