// The chart, offscreen at 1920 x 1080 with four panes (price with MA and
// BOLL, MACD, KDJ, RSI) over 1,500 bars at 6 pixels a bar: painting the
// whole control, one live tick, and the memory five open charts take.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>
#include <fstream>
#include <memory>
#include <vector>

#include "Public/UDateTime.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"
#include "support/SyntheticBars.h"

namespace {
const std::vector<std::string> kPanes = {"MA", "BOLL", "MACD", "KDJ", "RSI"};
constexpr int kBars = 1500;

// A walk of half-hour bars ending now, as the history endpoint sends it.
std::string Reply(const std::string& dSymbol, int64_t now) {
  const int64_t first = now - now % 1800 - int64_t{kBars - 1} * 1800;
  return HistoryReply(dSymbol, 30, HistoryWalk(kBars, first));
}

THistoryEndpoint Nowhere() {
  THistoryEndpoint e;
  e.Host = "127.0.0.1";
  e.Port = 1;
  return e;
}

// A chart frame at 1920 x 1080 holding 1,500 bars with the four panes.
struct TChartFixture {
  TIndicators Definitions;
  TfrmStockChart Frame{Nowhere()};
  int64_t Now = UnixNow();

  TChartFixture() {
    Definitions.Load(CORVANTA_DIST_DIR "/Chart.ind");
    Frame.resize(1920, 1080);
    Frame.show();
    QApplication::processEvents();
    Frame.Chart().AssignDefinitions(&Definitions);
    Frame.Chart().SetPaneList(kPanes);
    Frame.Open("伦敦金", "XAUUSD", 30, 2, "XAUUSD");  // nobody listens: no request
    Frame.Data().ApplyReply(Reply("XAUUSD", Now), Now);
    Frame.Chart().Render();
  }
};

void BM_PaintWholeControl(benchmark::State& state) {
  TChartFixture f;
  TGP& chart = f.Frame.Chart();
  if (chart.TechWindows() != 4 || chart.Scale() != 6) state.SkipWithError("not four panes at 6 px");
  for (auto _ : state) chart.Render();
  state.counters["bars_in_view"] = chart.BarsInView();
}
BENCHMARK(BM_PaintWholeControl)->Unit(benchmark::kMillisecond);

// One tick: the bar list and the data engine take it and a frame is
// scheduled (the panes run when the frame comes).
void BM_TickMarks(benchmark::State& state) {
  TChartFixture f;
  TTickRecord tick;
  tick.Symbol = "XAUUSD";
  tick.Time = static_cast<int32_t>(f.Now);
  double bid = 2000;
  for (auto _ : state) {
    tick.Bid = bid += 0.01;
    tick.Ask = bid + 0.5;
    f.Frame.ApplyTick(tick);
  }
}
BENCHMARK(BM_TickMarks)->Unit(benchmark::kMicrosecond);

// One tick and the run of the four panes it causes, without painting.
void BM_TickAndPaneRuns(benchmark::State& state) {
  TChartFixture f;
  TTickRecord tick;
  tick.Symbol = "XAUUSD";
  tick.Time = static_cast<int32_t>(f.Now);
  double bid = 2000;
  for (auto _ : state) {
    tick.Bid = bid += 0.01;
    tick.Ask = bid + 0.5;
    f.Frame.ApplyTick(tick);
    f.Frame.Chart().RunPanes();
  }
}
BENCHMARK(BM_TickAndPaneRuns)->Unit(benchmark::kMicrosecond);

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Five open charts in the tabs of a shown 1920 x 1080 window, the active one
// drawn. The window and a chart drawn before the measurement load the
// fonts, the toolkit's caches and the window's backing store, which the
// terminal's main window has anyway.
void BM_FiveChartsResident(benchmark::State& state) {
  { TChartFixture warmUp; }
  QWidget window;
  window.resize(1920, 1080);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    const long before = ResidentKiB();
    auto* tabs = new TQvChartXMng(Nowhere(), nullptr, CORVANTA_DIST_DIR, &window);
    tabs->setGeometry(window.rect());
    tabs->show();
    tabs->NewBlankTab();
    const int64_t now = UnixNow();
    const char* symbols[] = {"XAUUSD", "XAGUSD", "XPTUSD", "EURUSD", "GBPUSD"};
    for (const char* symbol : symbols) {
      TfrmStockChart* frame = tabs->OpenChart(symbol, symbol, 30, 2, symbol);
      frame->Chart().SetPaneList(kPanes);
      frame->Data().ApplyReply(Reply(symbol, now), now);
      QApplication::processEvents();
      frame->Chart().repaint();
    }
    state.counters["added_MiB"] = static_cast<double>(ResidentKiB() - before) / 1024.0;
    state.counters["charts"] = tabs->count();
    delete tabs;
  }
}
BENCHMARK(BM_FiveChartsResident)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
