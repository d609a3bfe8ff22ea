// Log-in plus the nine-step initial load against a local corvanta-dealer,
// each repetition on a fresh connection of a fresh application core.
//   build/bench/bench_core   (median of 50 repetitions)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <memory>
#include <string>

#include "Public/ToolsUtils.h"
#include "Public/UClientConfig.h"
#include "net/UAppDM.h"
#include "net/UClientTrading.h"

namespace {

// A dealer on free loopback ports in a scratch folder, for the whole run.
class TLocalDealer {
 public:
  bool Start() {
    if (!dir_.isValid()) return false;
    const QString ready = dir_.filePath("ready");
    process_.setProgram(CORVANTA_DEALER_PATH);
    process_.setArguments({"--data", dir_.filePath("data"), "--trade-port", "0", "--tick-port", "0",
                           "--history-port", "0", "--http-port", "0", "--ready-file", ready});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      QFile file(ready);
      if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
          const qsizetype eq = line.indexOf('=');
          if (eq > 0) ports[line.left(eq).toStdString()] = line.mid(eq + 1).toInt();
        }
        if (ports.size() == 4) return true;
      }
      QThread::msleep(20);
    }
    return false;
  }
  ~TLocalDealer() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  std::map<std::string, int> ports;
  QTemporaryDir dir_;

 private:
  QProcess process_;
};

TLocalDealer* gDealer = nullptr;

void BM_LoginAndInitialLoad(benchmark::State& state) {
  SetDebugSwitch(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto dm = std::make_unique<TAppDM>(gDealer->dir_.path().toStdString());
    dm->Config->CVT_Host = "127.0.0.1";
    dm->Config->Trade_Port = gDealer->ports.at("trade");
    dm->Config->Tick_Port = gDealer->ports.at("tick");
    state.ResumeTiming();
    std::string error;
    int server = 0, line = 0;
    if (!dm->LoginAccount("8001", "8001", error, server, line, 0) || !dm->LoadInitData(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    dm.reset();
    state.ResumeTiming();
  }
}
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
  SetLogFileName(dealer.dir_.filePath("bench.log").toStdString());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
