// Tick to screen: a local corvanta-dealer publishes 5,000 ticks a second
// over loopback, each record stamped with the moment the dealer sent it
// (--test-stamp-send-time), and the real main window runs offscreen at
// 1440 x 900. A tick of a product whose quote-grid row is on screen is timed
// from that stamp to the end of the first paint of its row after the tick
// reached the grid: the frame that shows its price, or a newer one when
// several ticks of the product fall within one frame.
//   build/bench/bench_tick_to_screen
// Counters: p50_ms, p99_ms, max_ms; within_frame: the share of ticks on
// screen within one 60 Hz frame (16.7 ms); ticks: how many were timed, over
// 3 s after 1 s of start-up; ticks_per_s: all ticks the terminal received
// per second; rows: the quote rows watched; paints_per_s: the paints that
// showed a timed tick; unpainted: timed ticks still not painted 0.2 s after
// the measuring ended; arrival_p50_ms, arrival_p99_ms: the part from the
// dealer's send until the grid took the tick.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/UAppDM.h"
#include "net/UTickContainer.h"
#include "protocol/UTickWire.h"
#include "server/USimProducts.h"

#include "BenchTerminal.h"

namespace {

constexpr int kTicksPerSecond = 5000;
constexpr int kStartUpMs = 1000, kMeasureMs = 3000, kDrainMs = 200;
constexpr double kFrameMs = 1000.0 / 60;

void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double share) {
  const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// The send stamps of ticks that reached the grid, per row, until a paint of
// the row shows them.
class TTickToScreen {
 public:
  explicit TTickToScreen(TQvRateGrid& grid) : grid_(grid), waiting_(grid.Rates().DataRowCount()) {
    const QRect screen = grid.viewport()->rect();
    for (int row = 0; row < grid.Rates().DataRowCount(); ++row)
      if (screen.contains(PricesRect(row))) ++rows_, waiting_[row].Watched = true;
  }

  // Called with every tick the grid takes, before any paint can show it.
  void Received(const TTickRecord& tick) {
    if (!measuring_) return;
    ++received_;
    const int row = grid_.FindRow(tick.Symbol);
    // A snapshot after a reconnection carries the real day low, no stamp.
    if (row < 0 || !waiting_[row].Watched || tick.Low < startedUs_) return;
    waiting_[row].SentUs.push_back(tick.Low);
    arrivalsMs_.push_back((TickSendStampNow() - tick.Low) / 1000);
  }

  void Painted(const QRegion& region) {
    const double nowUs = TickSendStampNow();
    bool showed = false;
    for (size_t row = 0; row < waiting_.size(); ++row) {
      std::vector<double>& sent = waiting_[row].SentUs;
      if (sent.empty() || !region.intersects(PricesRect(static_cast<int>(row)))) continue;
      for (double us : sent) latenciesMs_.push_back((nowUs - us) / 1000);
      sent.clear();
      showed = true;
    }
    paints_ += showed;
  }

  void Start() {
    startedUs_ = TickSendStampNow();
    measuring_ = true;
  }
  void Stop() {
    measuring_ = false;
    seconds_ = (TickSendStampNow() - startedUs_) / 1e6;
  }

  void Report(benchmark::State& state) {
    std::vector<double> sorted = latenciesMs_;
    std::sort(sorted.begin(), sorted.end());
    size_t unpainted = 0;
    for (const TRowWatch& w : waiting_) unpainted += w.SentUs.size();
    state.counters["rows"] = rows_;
    state.counters["ticks"] = static_cast<double>(sorted.size());
    state.counters["ticks_per_s"] = static_cast<double>(received_) / seconds_;
    state.counters["paints_per_s"] = static_cast<double>(paints_) / seconds_;
    state.counters["unpainted"] = static_cast<double>(unpainted);
    if (sorted.empty()) {
      state.SkipWithError("no tick reached the screen");
      return;
    }
    state.counters["p50_ms"] = Percentile(sorted, 0.50);
    state.counters["p99_ms"] = Percentile(sorted, 0.99);
    state.counters["max_ms"] = sorted.back();
    const auto inFrame = std::upper_bound(sorted.begin(), sorted.end(), kFrameMs) - sorted.begin();
    state.counters["within_frame"] = static_cast<double>(inFrame) / static_cast<double>(sorted.size());
    std::sort(arrivalsMs_.begin(), arrivalsMs_.end());
    state.counters["arrival_p50_ms"] = Percentile(arrivalsMs_, 0.50);
    state.counters["arrival_p99_ms"] = Percentile(arrivalsMs_, 0.99);
  }

 private:
  struct TRowWatch {
    bool Watched = false;  // wholly on screen
    std::vector<double> SentUs;
  };
  // The row's bid and ask cells in the viewport.
  QRect PricesRect(int row) const {
    const TRateGridModel& m = grid_.Rates();
    return grid_.visualRect(m.index(row, TRateGridModel::colBid))
        .united(grid_.visualRect(m.index(row, TRateGridModel::colAsk)));
  }

  TQvRateGrid& grid_;
  std::vector<TRowWatch> waiting_;
  std::vector<double> latenciesMs_;
  std::vector<double> arrivalsMs_;  // from the send to the grid taking the tick
  double startedUs_ = 0, seconds_ = 0;
  bool measuring_ = false;
  int rows_ = 0;
  size_t received_ = 0, paints_ = 0;
};

void BM_TickToScreen(benchmark::State& state) {
  // The dealer's rate is per product.
  const long perProduct = std::lround(static_cast<double>(kTicksPerSecond) /
                                      static_cast<double>(SimProducts().size()));
  TLocalDealer dealer;
  if (!dealer.Start({"--tick-rate", QString::number(perProduct), "--test-stamp-send-time", "1"})) {
    state.SkipWithError("corvanta-dealer did not start");
    return;
  }
  TAppDM dm(dealer.dir_.path().toStdString());
  std::string error;
  if (!LogInToDealer(dm, dealer, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  TQvRateGrid* grid = nullptr;
  const auto form = ShowMainWindow(dm, grid);
  if (!grid) {
    state.SkipWithError("no quote grid");
    return;
  }
  for (auto _ : state) {
    RunEventsFor(kStartUpMs);  // the window starts up, the first chart opens
    TTickToScreen meter(*grid);
    TTickUpdateObserver observer;
    observer.OnTickUpdate = [&meter](TTickUpdateObserver*, const TTickRecord& tick) {
      meter.Received(tick);
    };
    // Told on the call that hands the tick to the grid: no paint comes between.
    dm.Ticks->AddObserver(&observer);
    TQuoteGridPaintHook hook(*grid);
    hook.Painted = [&meter](const QRegion& region) { meter.Painted(region); };
    meter.Start();
    RunEventsFor(kMeasureMs);
    meter.Stop();
    RunEventsFor(kDrainMs);
    dm.Ticks->RemoveObserver(&observer);
    meter.Report(state);
  }
}
BENCHMARK(BM_TickToScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TBenchApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
