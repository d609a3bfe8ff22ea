// The twelve shipped indicators over 1,500 and 20,000 bars: a run over every
// bar (a history reply), a tick on the last bar and a tick opening a bar,
// against the same indicators written as plain loops. Every iteration moves
// to another of several charts, so no branch predictor learns one series.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "support/SyntheticBars.h"

namespace {

// Four charts, each from its own seed, are cycled so no series repeats in consecutive iterations.
constexpr int kCharts = 4;
using V = std::vector<double>;
using TBars = TBarColumns;

// The walk of chart k.
TBarWalk Walk(int k) {
  TWalkOptions options;
  // Seeds 7 to 10 make the walks repeatable, so BM_Reference and TCharts build the same bars for
  // the same k.
  options.Seed = static_cast<uint32_t>(7 + k);
  return TBarWalk(options);
}

TBars MakeBars(TBarWalk& walk, int count) {
  TBars b;
  for (int i = 0; i < count; ++i) b.Add(walk.Next());
  return b;
}

// ---- The indicators as plain loops ------------------------------------------------
// Efficient, as a C indicator library writes them: running sums, recurrences,
// branch-free loops, the sliding extremes in three comparisons a bar.

void Ma(const V& x, int n, V& y) {
  // Before bar n the average is taken over the bars so far; for n = 5, y[2] = (x0+x1+x2)/3. From
  // bar n on, the running sum adds x[i] and drops x[i-n].
  const size_t len = x.size(), warm = std::min<size_t>(n, len);
  double s = 0;
  for (size_t i = 0; i < warm; ++i) y[i] = (s += x[i]) / static_cast<double>(i + 1);
  const double inv = 1.0 / n;
  for (size_t i = warm; i < len; ++i) y[i] = (s += x[i] - x[i - n]) * inv;
}
void Ema(const V& x, int n, V& y) {
  const size_t len = x.size(), warm = std::min<size_t>(n, len);
  y[0] = x[0];
  // The warm-up weight on x is 2/(i+1): y[1] equals x[1], y[2] = (2·x2 + y1)/3. At i = n this
  // weight meets a = 2/(n+1), so the two loops join without a step.
  for (size_t i = 1; i < warm; ++i) y[i] = (2 * x[i] + (i - 1.0) * y[i - 1]) / (i + 1.0);
  const double a = 2.0 / (n + 1), b = (n - 1.0) / (n + 1);
  // Starting at no less than 1 keeps y[i-1] in range when n is 0.
  for (size_t i = std::max<size_t>(warm, 1); i < len; ++i) y[i] = a * x[i] + b * y[i - 1];
}
// Each bar is y = (m·x + (n−m)·y_prev)/n, starting from x0/n. For n = 3 and m = 1, y0 = x0/3 and
// y1 = x1/3 + 2·y0/3.
void Sma(const V& x, double n, double m, V& y) {
  const double a = m / n, b = (n - m) / n;
  y[0] = x[0] / n;
  for (size_t i = 1; i < x.size(); ++i) y[i] = a * x[i] + b * y[i - 1];
}
// Over N+1 bars, as the language defines HHV and LLV: blocks of w bars, the
// extreme from each block's start and up to each block's end.
void Extreme(const V& x, int n, bool high, V& scratch, V& y) {
  const int len = static_cast<int>(x.size()), w = n + 1;
  auto pick = [high](double a, double b) { return high ? (a > b ? a : b) : (a < b ? a : b); };
  for (int b = 0; b < len; b += w) {
    const int e = std::min(b + w, len);
    y[b] = x[b];
    for (int i = b + 1; i < e; ++i) y[i] = pick(y[i - 1], x[i]);
    scratch[e - 1] = x[e - 1];
    // The loop runs i from e-2 down to b; the last bar of the block was set just above.
    for (int i = e - 1; i-- > b;) scratch[i] = pick(scratch[i + 1], x[i]);
  }
  // Bars before w-1 keep their running extreme from bar 0. y[i] is read before it is overwritten,
  // so it still holds the block-start extreme.
  for (int i = w - 1; i < len; ++i) y[i] = pick(scratch[i - w + 1], y[i]);
}
// Up to bar n the sums grow from bar 0; after that the sum slides over n bars.
void Sum(const V& x, int n, V& y) {
  const size_t len = x.size(), warm = std::min<size_t>(n, len);
  double s = 0;
  for (size_t i = 0; i < warm; ++i) y[i] = s += x[i];
  for (size_t i = warm; i < len; ++i) y[i] = s += x[i] - x[i - n];
}
// x[i-n], or x[0] before bar n.
void Ref(const V& x, size_t n, V& y) {
  // For n = 1, y is x0, x0, x1, x2, … . When n is at least the length, every bar is x[0].
  const size_t warm = std::min(n, x.size());
  std::fill(y.begin(), y.begin() + warm, x[0]);
  std::copy(x.begin(), x.end() - warm, y.begin() + warm);
}
double Div(double a, double b) {
  // When b is 0 the division uses 1 and the result is replaced with 0, so a zero divisor gives 0,
  // never an infinity or NaN.
  const double q = a / (b == 0 ? 1.0 : b);
  return b == 0 ? 0.0 : q;
}

struct TReference {
  // 48 series: o is Out[0..33] and w is Out[34..47], so there are fourteen working series.
  V Out[48];  // the outputs, then working series
  explicit TReference(size_t n) {
    // Every series is sized once, so Run only overwrites and allocates nothing inside the timing.
    for (auto& v : Out) v.resize(n);
  }

  void Run(const TBars& b) {
    const V &c = b.Close(), &h = b.High(), &l = b.Low();
    const size_t len = c.size();
    V *o = Out, *w = Out + 34;
    // w[10..12] hold the previous bar's close, high and low for the whole run. w[13] is Extreme's
    // scratch, and w[0..9] are reused by each indicator in turn.
    V &lc = w[10], &lh = w[11], &ll = w[12], &scratch = w[13];
    // With Ref 1, bar 0 takes itself as its own previous bar.
    Ref(c, 1, lc), Ref(h, 1, lh), Ref(l, 1, ll);
    // MA
    Ma(c, 5, o[0]), Ma(c, 10, o[1]), Ma(c, 20, o[2]), Ma(c, 60, o[3]);
    // BOLL: STD over 19 values, bars before 19 repeating bar 19
    {
      const size_t m = 19;
      double s = 0, q = 0;
      // The first window is c[1..19], and later the window at bar i is c[i-18..i]. This is a
      // sample deviation with 18 in the divisor, and the max with 0 drops small negative values
      // from cancellation. At least 20 bars are needed.
      for (size_t i = 1; i <= m; ++i) s += c[i], q += c[i] * c[i];
      w[0][m] = std::sqrt(std::max(0.0, (q - s * s / m) / (m - 1)));
      for (size_t i = m + 1; i < len; ++i) {
        s += c[i] - c[i - m], q += c[i] * c[i] - c[i - m] * c[i - m];
        w[0][i] = std::sqrt(std::max(0.0, (q - s * s / m) / (m - 1)));
      }
      std::fill(w[0].begin(), w[0].begin() + m, w[0][m]);
      for (size_t i = 0; i < len; ++i) {
        // Upper and lower bands lie two deviations either side of the 20-bar average o[2].
        o[4][i] = o[2][i] + 2 * w[0][i];
        o[5][i] = o[2][i] - 2 * w[0][i];
      }
    }
    // DMI
    for (size_t i = 0; i < len; ++i) {
      // The true range is the largest of the bar's range and the gaps from the previous close. An
      // up or down move counts only when it is positive and larger than the other.
      const double hd = h[i] - lh[i], ld = ll[i] - l[i];
      w[0][i] = std::max(std::max(h[i] - l[i], std::fabs(h[i] - lc[i])), std::fabs(l[i] - lc[i]));
      w[1][i] = hd > 0 && hd > ld ? hd : 0;
      w[2][i] = ld > 0 && ld > hd ? ld : 0;
    }
    Sum(w[0], 14, w[3]), Sum(w[1], 14, w[4]), Sum(w[2], 14, w[5]);
    for (size_t i = 0; i < len; ++i) {
      o[6][i] = Div(w[4][i] * 100, w[3][i]);
      o[7][i] = Div(w[5][i] * 100, w[3][i]);
      // The ratio |mdi−pdi|/(mdi+pdi)·100 is averaged over 6 bars into o[8]. o[9] is the mean of
      // o[8] and its value 6 bars earlier.
      w[6][i] = Div(std::fabs(o[7][i] - o[6][i]), o[7][i] + o[6][i]) * 100;
    }
    Ma(w[6], 6, o[8]);
    Ref(o[8], 6, w[7]);
    for (size_t i = 0; i < len; ++i) o[9][i] = (o[8][i] + w[7][i]) / 2;
    // KDJ
    Extreme(l, 9, false, scratch, w[0]), Extreme(h, 9, true, scratch, w[1]);
    for (size_t i = 0; i < len; ++i) w[2][i] = Div(c[i] - w[0][i], w[1][i] - w[0][i]) * 100;
    Sma(w[2], 3, 1, o[10]), Sma(o[10], 3, 1, o[11]);
    for (size_t i = 0; i < len; ++i) o[12][i] = 3 * o[10][i] - 2 * o[11][i];
    // W&R
    Extreme(h, 10, true, scratch, w[0]), Extreme(l, 10, false, scratch, w[1]);
    Extreme(h, 6, true, scratch, w[2]), Extreme(l, 6, false, scratch, w[3]);
    for (size_t i = 0; i < len; ++i) {
      o[13][i] = Div(100 * (w[0][i] - c[i]), w[0][i] - w[1][i]);
      o[14][i] = Div(100 * (w[2][i] - c[i]), w[2][i] - w[3][i]);
    }
    // BIAS
    Ma(c, 6, w[0]), Ma(c, 12, w[1]), Ma(c, 24, w[2]);
    for (int k = 0; k < 3; ++k)
      for (size_t i = 0; i < len; ++i) o[15 + k][i] = Div(c[i] - w[k][i], w[k][i]) * 100;
    // MACD
    Ema(c, 12, w[0]), Ema(c, 26, w[1]);
    for (size_t i = 0; i < len; ++i) o[18][i] = w[0][i] - w[1][i];
    Ema(o[18], 9, o[19]);
    for (size_t i = 0; i < len; ++i) o[20][i] = (o[18][i] - o[19][i]) * 2;
    // CCI: the mean deviation over 14 values, bars before 14 repeating bar 14
    {
      // The typical price (h+l+c)/3 is averaged over 14 bars.
      for (size_t i = 0; i < len; ++i) w[0][i] = (h[i] + l[i] + c[i]) / 3;
      Ma(w[0], 14, w[1]);
      const size_t m = 14;
      const double* t = w[0].data();
      double s = 0;
      for (size_t i = 0; i < m; ++i) s += t[i];
      for (size_t i = m; i < len; ++i) {
        s += t[i] - t[i - m];
        const double mean = s / m;
        // Four sums over the 14 values: three passes of four, then the last two values go into a0.
        // The sum is divided by 14 below.
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        size_t j = i + 1 - m;
        for (; j + 4 <= i + 1; j += 4) {
          a0 += std::fabs(t[j] - mean), a1 += std::fabs(t[j + 1] - mean);
          a2 += std::fabs(t[j + 2] - mean), a3 += std::fabs(t[j + 3] - mean);
        }
        for (; j <= i; ++j) a0 += std::fabs(t[j] - mean);
        w[2][i] = (a0 + a1) + (a2 + a3);
      }
      // Bars 0 to 13 repeat bar 14's deviation, so at least 15 bars are needed.
      std::fill(w[2].begin(), w[2].begin() + m, w[2][m]);
      for (size_t i = 0; i < len; ++i) o[21][i] = Div(w[0][i] - w[1][i], 0.015 * w[2][i] / 14);
    }
    // CR
    for (size_t i = 0; i < len; ++i) {
      // The midpoint of the previous bar's high and low splits each bar into an upward part and a
      // downward part, each at least 0.
      const double mid = (lh[i] + ll[i]) / 2;
      w[0][i] = std::max(0.0, h[i] - mid);
      w[1][i] = std::max(0.0, mid - l[i]);
    }
    Sum(w[0], 26, w[2]), Sum(w[1], 26, w[3]);
    for (size_t i = 0; i < len; ++i) o[22][i] = Div(w[2][i], w[3][i]) * 100;
    // Each of the three averages (10, 20, 40 bars) is shifted back 5, 9 and 17 bars.
    const int crN[3] = {10, 20, 40}, crRef[3] = {5, 9, 17};
    for (int k = 0; k < 3; ++k) {
      Ma(o[22], crN[k], w[4]);
      Ref(w[4], crRef[k], o[23 + k]);
    }
    // RSI
    for (size_t i = 0; i < len; ++i) {
      // The up move and the absolute move are each smoothed with SMA(n,1), and their ratio in
      // percent is the RSI for n = 6, 12, 24.
      const double d = c[i] - lc[i];
      w[0][i] = std::max(d, 0.0);
      w[1][i] = std::fabs(d);
    }
    const int rsiN[3] = {6, 12, 24};
    for (int k = 0; k < 3; ++k) {
      Sma(w[0], rsiN[k], 1, w[2]), Sma(w[1], rsiN[k], 1, w[3]);
      for (size_t i = 0; i < len; ++i) o[26 + k][i] = Div(w[2][i], w[3][i]) * 100;
    }
    // ROC
    Ref(c, 12, w[0]);
    // The change in percent against the close 12 bars back, then averaged over 6 bars.
    for (size_t i = 0; i < len; ++i) o[29][i] = Div(100 * (c[i] - w[0][i]), w[0][i]);
    Ma(o[29], 6, o[30]);
    // PSY
    for (size_t i = 0; i < len; ++i) w[0][i] = c[i] > lc[i];
    Sum(w[0], 12, w[1]);
    for (size_t i = 0; i < len; ++i) o[31][i] = w[1][i] / 12 * 100;
    Ma(o[31], 6, o[32]);
  }
};

// ---- The engine ---------------------------------------------------------------------

struct TChart {
  TGS Data;
  std::vector<std::unique_ptr<TGS>> Panes;

  // The bars are fed before the panes are compiled. Each pane is made with a pointer to Data, so
  // it reads this chart's series.
  TChart(const TBars& bars, const TIndicators& list) {
    Feed(bars);
    for (int i = 0; i < list.Count(); ++i) {
      auto pane = std::make_unique<TGS>(&Data);
      // Compiler messages are dropped.
      pane->OnShowMessage = [](const std::string&) {};
      pane->CompileText(list.Items(i)->ProgramText());
      Panes.push_back(std::move(pane));
    }
  }
  // The old series are cleared, then each column is added under its series name.
  void Feed(const TBars& bars) {
    Data.ClearData();
    for (int k = 0; k < kBarSeriesCount; ++k)
      Data.AddSeriesValues(kBarSeriesNames[k], bars.Columns[k].data(),
                           static_cast<int>(bars.Columns[k].size()));
  }
  void RunAll() {
    for (auto& pane : Panes) benchmark::DoNotOptimize(pane->Run());
  }
  // Not inlined, so that a profile can single a tick out.
  [[gnu::noinline]] void Tick(const double* bar, bool append) {
    // Every series gets the bar's value with the caller's append flag: false from BM_TickLastBar,
    // true from BM_TickNewBar. Then each pane runs its incremental path.
    for (int k = 0; k < kBarSeriesCount; ++k) Data.SetValue(kBarSeriesNames[k], bar[k], append);
    for (auto& pane : Panes) benchmark::DoNotOptimize(pane->RunIncremental());
  }
};

struct TCharts {
  // The walks are kept so that ticks continue each chart's series rather than starting a new one.
  std::vector<TBarWalk> Walks;  // each goes on from its chart's last bar
  std::vector<TBars> Bars;
  std::vector<std::unique_ptr<TChart>> Charts;
  TIndicators List;

  explicit TCharts(int bars) {
    List.Load(CORVANTA_DIST_DIR "/Chart.ind");
    for (int k = 0; k < kCharts; ++k) {
      Walks.push_back(Walk(k));
      Bars.push_back(MakeBars(Walks.back(), bars));
      Charts.push_back(std::make_unique<TChart>(Bars.back(), List));
    }
  }
  bool Valid(benchmark::State& state) {
    // Only chart 0 is checked; all four charts compile the same list.
    if (Charts[0]->Panes.size() == 12) return true;
    state.SkipWithError("Chart.ind does not hold twelve indicators");
    return false;
  }
};

// The reference computes what the engine computes.
bool SameAsEngine(TChart& chart, const TReference& ref) {
  // {output of the reference, pane in Chart.ind order, series}
  const std::tuple<int, size_t, const char*> checks[] = {
      {0, 0, "ma1"},   {3, 0, "ma4"},    {2, 1, "boll"},   {4, 1, "upper"}, {5, 1, "lower"},
      {6, 2, "pdi"},   {7, 2, "mdi"},    {9, 2, "adxr"},   {10, 3, "k"},    {12, 3, "j"},
      {13, 4, "wr1"},  {14, 4, "wr2"},   {17, 5, "bias3"}, {20, 6, "macd"}, {21, 7, "cci"},
      {22, 8, "cr"},   {25, 8, "ma3"},   {28, 9, "rsi3"},  {29, 10, "roc"}, {30, 10, "maroc"},
      {31, 11, "psy"}, {32, 11, "psyma"}};
  for (const auto& [out, pane, name] : checks) {
    const Tbian* s = chart.Panes[pane]->FindSeries(name);
    if (!s || s->Values.size() != ref.Out[out].size()) return false;
    // Relative tolerance: 1e-6 of |value| once that is above 1, else 1e-6 absolute. A value of
    // 2000 may differ by 0.002.
    for (size_t i = 0; i < s->Values.size(); ++i)
      if (std::fabs(s->Values[i] - ref.Out[out][i]) >
          1e-6 * std::max(1.0, std::fabs(s->Values[i])))
        return false;
  }
  return true;
}

void BM_Reference(benchmark::State& state) {
  const int bars = static_cast<int>(state.range(0));
  // Same seeds and counts as TCharts, so the reference runs over the same four series as the
  // engine.
  std::vector<TBars> sets;
  for (int k = 0; k < kCharts; ++k) {
    TBarWalk walk = Walk(k);
    sets.push_back(MakeBars(walk, bars));
  }
  TReference ref(bars);
  size_t k = 0;
  for (auto _ : state) {
    ref.Run(sets[k]);
    // ClobberMemory makes the writes to Out count as observed, so they are not optimised away.
    benchmark::ClobberMemory();
    k = (k + 1) % kCharts;
  }
  state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(BM_Reference)->Arg(1500)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_FullRun(benchmark::State& state) {
  const int bars = static_cast<int>(state.range(0));
  TCharts charts(bars);
  if (!charts.Valid(state)) return;
  // Every chart runs once untimed, so the first timed run is not the first ever. Chart 0's results
  // are then checked against the reference.
  for (auto& chart : charts.Charts) chart->RunAll();
  TReference ref(bars);
  ref.Run(charts.Bars[0]);
  if (!SameAsEngine(*charts.Charts[0], ref)) {
    state.SkipWithError("the reference and the engine disagree");
    return;
  }
  size_t k = 0;
  for (auto _ : state) {
    charts.Charts[k]->RunAll();
    k = (k + 1) % kCharts;
  }
  state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(BM_FullRun)->Arg(1500)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A tick on the last bar of one chart, then all twelve indicators updated.
void BM_TickLastBar(benchmark::State& state) {
  TCharts charts(static_cast<int>(state.range(0)));
  if (!charts.Valid(state)) return;
  for (auto& chart : charts.Charts) chart->RunAll();
  size_t k = 0;
  for (auto _ : state) {
    // The walk's requote supplies the values written into the last bar without appending, then all
    // panes update.
    charts.Charts[k]->Tick(SeriesValues(charts.Walks[k].Requote()).Values, false);
    k = (k + 1) % kCharts;
  }
}
BENCHMARK(BM_TickLastBar)->Arg(1500)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A tick opening a new bar. A series holds at most 19,999 fed values, so
// the longer charts start at 19,000 bars and take up to 999 new ones before
// they are fed again (outside the timing).
void BM_TickNewBar(benchmark::State& state) {
  // The start is capped at 19,000 and room is 999, so a series holds at most 19,999 values. For
  // 1,500 bars the reset comes at 2,499.
  const int start = std::min(static_cast<int>(state.range(0)), 19000);
  const int room = 999;
  TCharts charts(start);
  if (!charts.Valid(state)) return;
  for (auto& chart : charts.Charts) chart->RunAll();
  size_t k = 0;
  for (auto _ : state) {
    TBars& b = charts.Bars[k];
    // Once room bars have been added, the columns are cut back to start, fed again and rerun, all
    // outside the timing.
    if (b.Close().size() >= static_cast<size_t>(start + room)) {
      state.PauseTiming();
      for (auto& column : b.Columns) column.resize(start);
      charts.Charts[k]->Feed(b);
      charts.Charts[k]->RunAll();
      state.ResumeTiming();
    }
    const TBarValues bar = SeriesValues(charts.Walks[k].Next());
    // The columns grow along with the series, so the size check above counts the bars fed.
    for (int c = 0; c < kBarSeriesCount; ++c) b.Columns[c].push_back(bar.Values[c]);
    charts.Charts[k]->Tick(bar.Values, true);
    k = (k + 1) % kCharts;
  }
}
BENCHMARK(BM_TickNewBar)->Arg(1500)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_Compile(benchmark::State& state) {
  TIndicators list;
  list.Load(CORVANTA_DIST_DIR "/Chart.ind");
  // One engine compiles all twelve texts in turn on every iteration.
  TGS gs;
  for (auto _ : state)
    for (int i = 0; i < list.Count(); ++i)
      benchmark::DoNotOptimize(gs.CompileText(list.Items(i)->ProgramText()));
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
