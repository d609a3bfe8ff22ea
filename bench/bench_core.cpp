// Log-in plus the nine-step initial load against a local corvanta-dealer,
// each repetition on a fresh connection of a fresh application core.
//   build/bench/bench_core   (median of 50 repetitions)
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "BenchDealer.h"
#include "Public/UClientConfig.h"
#include "Public/ULog.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"

namespace {

// Set in main before any benchmark runs; the benchmark takes the dealer's folder and ports from
// it.
TLocalDealer* gDealer = nullptr;

void BM_LoginAndInitialLoad(benchmark::State& state) {
  SetDebugSwitch(true);
  for (auto _ : state) {
    // Building the core and pointing it at the dealer are untimed, so only the log-in and the
    // initial load count.
    state.PauseTiming();
    auto dm = std::make_unique<TAppDM>(gDealer->dir_.path().toStdString());
    dm->Config->CVT_Host = "127.0.0.1";
    dm->Config->Trade_Port = gDealer->ports.at("trade");
    dm->Config->Tick_Port = gDealer->ports.at("tick");
    state.ResumeTiming();
    std::string error;
    int server = 0, line = 0;
    // The break is needed because SkipWithError does not leave the loop, and the next iteration
    // would otherwise use the failed core.
    if (!dm->LoginAccount("8001", "8001", error, server, line, 0) || !dm->LoadInitData(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    // Destroying the core and its connection is untimed, and it makes the next repetition start on
    // a fresh connection.
    dm.reset();
    state.ResumeTiming();
  }
}
// One iteration per repetition, fifty repetitions and only the aggregates reported. Real time is
// measured because the work mostly waits on sockets.
BENCHMARK(BM_LoginAndInitialLoad)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TLocalDealer dealer;
  if (!dealer.Start()) {
    std::fprintf(stderr, "bench_core: corvanta-dealer did not start\n");
    return 1;
  }
  gDealer = &dealer;
  // The log goes into the dealer's scratch folder, so it is removed together with that folder.
  SetLogFileName(dealer.dir_.filePath("bench.log").toStdString());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
