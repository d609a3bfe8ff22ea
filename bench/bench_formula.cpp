// The twelve shipped indicators, compiled once, run in full over 1,500 and
// 20,000 bars as every tick does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/formula/UGS.h"
#include "chart/formula/UIndicators.h"

namespace {

struct TChart {
  TGS Data;
  std::vector<std::unique_ptr<TGS>> Panes;

  explicit TChart(int bars) {
    std::vector<double> date, time, open, high, low, close;
    uint32_t seed = 7;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    double price = 1900;
    for (int i = 0; i < bars; ++i) {
      double o = price;
      price += (next() - 0.5) * 4;
      date.push_back(20120101 + i / 48);
      time.push_back(i % 48 * 30 % 2400);
      open.push_back(o);
      close.push_back(price);
      high.push_back(std::max(o, price) + next());
      low.push_back(std::min(o, price) - next());
    }
    const std::pair<const char*, std::vector<double>*> series[] = {
        {"date", &date}, {"time", &time}, {"open", &open},
        {"high", &high}, {"low", &low},   {"close", &close}};
    for (const auto& [name, values] : series) Data.AddSeriesValues(name, values->data(), bars);
    TIndicators list;
    list.Load(CORVANTA_DIST_DIR "/Chart.ind");
    for (int i = 0; i < list.Count(); ++i) {
      auto pane = std::make_unique<TGS>(&Data);
      pane->OnShowMessage = [](const std::string&) {};
      pane->CompileText(list.Items(i)->ProgramText());
      Panes.push_back(std::move(pane));
    }
  }
};

void BM_TwelveIndicators(benchmark::State& state) {
  TChart chart(static_cast<int>(state.range(0)));
  if (chart.Panes.size() != 12) state.SkipWithError("Chart.ind does not hold twelve indicators");
  for (auto _ : state) {
    for (auto& pane : chart.Panes) benchmark::DoNotOptimize(pane->Run());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TwelveIndicators)->Arg(1500)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_Compile(benchmark::State& state) {
  TIndicators list;
  list.Load(CORVANTA_DIST_DIR "/Chart.ind");
  TGS gs;
  for (auto _ : state)
    for (int i = 0; i < list.Count(); ++i) benchmark::DoNotOptimize(gs.CompileText(list.Items(i)->ProgramText()));
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
