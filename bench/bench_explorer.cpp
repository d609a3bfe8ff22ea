// The main window with every registered window area, offscreen, on a core
// filled in memory: 40 products, 300 positions, 100 pending orders.
//   build/bench/bench_explorer
// BM_ExplorerToFirstPaint: creation, show and the first full paint at
// 1440 x 900. BM_TickThroughExplorer: one tick through the store and the
// session (data model, the figures, then its listeners: areas mark rows, the
// summary line); painting excluded: the frames run outside the timing.
// BM_LoginToFirstPricePainted: against a local corvanta-dealer, from the
// log-in (LoginAccount, LoadInitData) through creating and showing the main
// window to the first price the quote grid paints; the counter
// "after_window_ms" is the part after the window was shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "net/UTickContainer.h"
#include "app/UExplorer.h"

#include "BenchTerminal.h"

namespace {

constexpr int kSymbols = 40, kPositions = 300, kPending = 100;

std::string SymbolOf(int i) {
  return "SYM" + std::to_string(100 + i);
}

struct TFilledCore {
  std::string folder;
  std::unique_ptr<TAppDM> dm;
  std::vector<TTickRecord> ticks;

  TFilledCore() {
    folder = (std::filesystem::temp_directory_path() / "corvanta-bench-explorer").string();
    std::filesystem::create_directories(folder);
    dm = std::make_unique<TAppDM>(folder);
    dm->Customer->CustId = "8001";
    dm->Customer->FirstName = "模拟客户";
    dm->Customer->bCanTrade = 1;
    dm->Customer->Balance = 100000;
    dm->Customer->Leverage = 100;
    dm->Customer->UnitSize = 100000;
    for (int i = 0; i < kSymbols; ++i) {
      TProductItem* p = dm->Products->Add();
      p->Symbol = SymbolOf(i);
      p->sName = "商品" + std::to_string(i);
      p->Digit = i % 2 ? 2 : 4;
      p->dUnit = i % 2 ? 0.01 : 0.0001;
      p->State = 1;
      p->DAmount = 100;
      p->Bid = 1000 + i, p->Ask = 1000.5 + i;
      dm->Ticks->AddSymbol(p->Symbol, p->DSymbol, p->dUnit, 0);
      TTickRecord tick;
      tick.Symbol = p->Symbol;
      tick.Bid = p->Bid, tick.Ask = p->Ask, tick.High = p->Ask + 5, tick.Low = p->Bid - 5;
      ticks.push_back(tick);
    }
    auto fill = [&](TCustBills& list, int count, int state, const char* kind) {
      for (int i = 0; i < count; ++i) {
        TCustBillItem* b = list.Add();
        b->BillId = std::string(kind) + std::to_string(100000 + i);
        b->CustId = "8001";
        b->Symbol = SymbolOf(i % kSymbols);
        b->itype = i % 2, b->stype = state == 1 ? "MO" : "ES", b->State = state;
        b->Qty = 1, b->Amount = 100, b->OpenPrice = 1000 + i % kSymbols;
      }
    };
    fill(*dm->Bills, kPositions, 1, "B");
    fill(*dm->PendBills, kPending, 2, "P");
    // The price stream "runs" against a port nobody listens on: ticks are
    // fed by hand below.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    dm->Config->CVT_Host = "127.0.0.1";
    dm->Config->Tick_Port = probe.serverPort();
    probe.close();
    dm->RegisterTickObservers();
    dm->StartTicks(true);
  }
  ~TFilledCore() {
    dm.reset();
    std::filesystem::remove_all(folder);
  }
  const TTickRecord& Next(size_t n) {
    TTickRecord& tick = ticks[n % ticks.size()];
    tick.Bid += n % 3 ? 0.01 : -0.01;
    tick.Ask = tick.Bid + 0.5;
    return tick;
  }
};

std::unique_ptr<TFilledCore> core;

void BM_ExplorerToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    auto form = std::make_unique<TfrmExplorer>(*core->dm);
    form->resize(1440, 900);
    form->show();
    form->repaint();
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExplorerToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TickThroughExplorer(benchmark::State& state) {
  TfrmExplorer form(*core->dm);
  form.resize(1440, 900);
  form.show();
  form.StartUp();
  QApplication::processEvents();
  size_t n = 0;
  for (auto _ : state) {
    core->dm->Ticks->UpdateTick(core->Next(n++));
    if (n % 64 == 0) {
      state.PauseTiming();
      QApplication::processEvents();  // the frames paint what the ticks marked
      state.ResumeTiming();
    }
  }
  state.counters["areas"] = static_cast<double>(form.Areas().size());
}
BENCHMARK(BM_TickThroughExplorer)->Unit(benchmark::kMicrosecond);

void BM_LoginToFirstPricePainted(benchmark::State& state) {
  TLocalDealer dealer;
  if (!dealer.Start()) {
    state.SkipWithError("corvanta-dealer did not start");
    return;
  }
  double afterWindowMs = 0;
  int runs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    TAppDM dm(dealer.dir_.path().toStdString());
    std::string error;
    if (!LogInToDealer(dm, dealer, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    TQvRateGrid* grid = nullptr;
    const auto form = ShowMainWindow(dm, grid);
    const qint64 shown = clock.nsecsElapsed();
    if (!grid) {
      state.SkipWithError("no quote grid");
      return;
    }
    // The frame that holds a price ends the wait.
    bool painted = false;
    QEventLoop loop;
    TQuoteGridPaintHook hook(*grid);
    hook.Painted = [&](const QRegion&) {
      for (int row = 0; row < grid->Rates().DataRowCount() && !painted; ++row)
        painted = grid->Rates().Row(row).HasTick;
      if (painted) loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!painted) {
      state.SkipWithError("no price painted within 10 s");
      return;
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    afterWindowMs += static_cast<double>(clock.nsecsElapsed() - shown) / 1e6;
    ++runs;
  }
  if (runs) state.counters["after_window_ms"] = afterWindowMs / runs;
}
BENCHMARK(BM_LoginToFirstPricePainted)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  TBenchApplication app(argc, argv);
  core = std::make_unique<TFilledCore>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  core.reset();
  return 0;
}
