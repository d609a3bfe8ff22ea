// The quote board and the account grids under ticks, offscreen.
//   build/bench/bench_grids
// Tick costs exclude painting (ticks only mark rows and tiles); the repaint
// benchmarks paint the whole view at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Public/UDateTime.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/quotes/UQvRateGrid.h"
#include "ui/quotes/UQvRatePanel.h"

namespace {

constexpr int kSymbols = 40;
constexpr int kPositions = 300;

std::string SymbolOf(int i) { return "SYM" + std::to_string(100 + i); }

// Forty products, three hundred positions spread over them, an account and
// the four views fed by them.
struct TBoard {
  TProducts products;
  TCustBills positions{false};
  TCustomerItem customer;
  std::vector<TTickRecord> ticks;
  TQvRateGrid rateGrid;
  TQvRatePanel panel;
  TQvOrderGridS orderGrid;
  TQvAccountInfoGrid account;

  TBoard() {
    for (int i = 0; i < kSymbols; ++i) {
      TProductItem* p = products.Add();
      p->Symbol = SymbolOf(i);
      p->sName = "商品" + std::to_string(i);
      p->Digit = i % 2 ? 2 : 4;
      p->State = i % 7 ? 1 : 0;
      p->DAmount = 100;
      p->Bid = 1000 + i, p->Ask = 1000.5 + i;
      TTickRecord tick;
      tick.Symbol = p->Symbol;
      tick.Bid = p->Bid, tick.Ask = p->Ask, tick.High = p->Ask + 5, tick.Low = p->Bid - 5;
      tick.Time = static_cast<int32_t>(UnixNow());
      ticks.push_back(tick);
    }
    positions.Products = &products;
    for (int i = 0; i < kPositions; ++i) {
      TCustBillItem* b = positions.Add();
      b->BillId = "B" + std::to_string(100000 + i);
      b->Symbol = SymbolOf(i % kSymbols);
      b->itype = i % 2, b->stype = "MO", b->State = 1;
      b->Amount = 100, b->OpenPrice = 1000, b->ClosePrice = 1001, b->MTMpl = i;
    }
    customer.CustId = "8001", customer.Balance = 100000, customer.usedMrg = 5000;
    for (QWidget* view : std::initializer_list<QWidget*>{&rateGrid, &panel, &orderGrid, &account})
      view->resize(1920, 1080);
    rateGrid.ApplyBlueLook();
    orderGrid.ApplyBlueLook();
    account.ApplyBlueLook();
    rateGrid.SetProducts(&products);
    panel.SetProducts(&products);
    panel.GroupByTradable = false;
    panel.Arrange();
    orderGrid.Products = &products;
    orderGrid.SetBills(&positions);
    account.SetCustomer(&customer);
  }

  TTickRecord& Next(size_t n) {
    TTickRecord& tick = ticks[n % ticks.size()];
    tick.Bid += n % 3 ? 0.01 : -0.01;
    tick.Direction = n % 3 ? 1 : 0;
    return tick;
  }
};

// Created after the application object and destroyed before it.
std::unique_ptr<TBoard> board;
TBoard& Board() { return *board; }

void BM_TickIntoAllViews(benchmark::State& state) {
  TBoard& b = Board();
  size_t n = 0;
  for (auto _ : state) {
    const TTickRecord& tick = b.Next(n++);
    b.rateGrid.ApplyTick(tick);
    b.panel.ApplyTick(tick);
    b.orderGrid.ApplyTick(tick);
    b.account.ApplyTick();
  }
  QApplication::processEvents();  // let the frame timers run once
}
BENCHMARK(BM_TickIntoAllViews);

template <int View>
void BM_TickInto(benchmark::State& state) {
  TBoard& b = Board();
  size_t n = 0;
  for (auto _ : state) {
    const TTickRecord& tick = b.Next(n++);
    if constexpr (View == 0) b.rateGrid.ApplyTick(tick);
    if constexpr (View == 1) b.panel.ApplyTick(tick);
    if constexpr (View == 2) b.orderGrid.ApplyTick(tick);
    if constexpr (View == 3) b.account.ApplyTick();
  }
  QApplication::processEvents();
}
BENCHMARK(BM_TickInto<0>)->Name("BM_TickInto/RateGrid");
BENCHMARK(BM_TickInto<1>)->Name("BM_TickInto/TilePanel");
BENCHMARK(BM_TickInto<2>)->Name("BM_TickInto/PositionGrid300");
BENCHMARK(BM_TickInto<3>)->Name("BM_TickInto/AccountPanel");

// Counts the paint events of the widgets it watches.
struct TPaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A burst of 5,000 ticks over the forty symbols, then one frame: how many
// rows the quote grid announces for repainting and how many tiles paint (one
// each when coalesced).
void BM_BurstCoalesced(benchmark::State& state) {
  TBoard& b = Board();
  int announcedRows = 0;
  auto connection = QObject::connect(
      &b.rateGrid.Model(), &QAbstractItemModel::dataChanged,
      [&](const QModelIndex& first, const QModelIndex& last) {
        announcedRows += last.row() - first.row() + 1;
      });
  TPaintCounter tilePaints;
  for (int i = 0; i < b.panel.TileCount(); ++i) b.panel.Tile(i)->installEventFilter(&tilePaints);
  QApplication::processEvents();
  tilePaints.paints = 0;
  size_t n = 0;
  int bursts = 0;
  for (auto _ : state) {
    for (int i = 0; i < 5000; ++i) {
      const TTickRecord& tick = b.Next(n++);
      b.rateGrid.ApplyTick(tick);
      b.panel.ApplyTick(tick);
    }
    b.rateGrid.Model().FlushDirty();
    // The panel's frame timer fires and the tiles paint (a few frames: the machine is shared).
    QTest::qWait(TQvGridModel::kFrameMs * 4);
    ++bursts;
  }
  QObject::disconnect(connection);
  for (int i = 0; i < b.panel.TileCount(); ++i) b.panel.Tile(i)->removeEventFilter(&tilePaints);
  state.counters["grid_rows_per_burst"] = static_cast<double>(announcedRows) / bursts;
  state.counters["tile_paints_per_burst"] = static_cast<double>(tilePaints.paints) / bursts;
}
BENCHMARK(BM_BurstCoalesced)->Unit(benchmark::kMillisecond);

template <int View>
void BM_FullRepaint(benchmark::State& state) {
  TBoard& b = Board();
  // The panel's tiles are its canvas's children: repainting the canvas paints them all.
  QWidget* view = View == 0 ? b.rateGrid.viewport() : b.panel.widget();
  for (const TTickRecord& tick : b.ticks) {
    b.rateGrid.ApplyTick(tick);
    b.panel.ApplyTick(tick);
  }
  QApplication::processEvents();
  for (auto _ : state) {
    view->repaint();
  }
}
BENCHMARK(BM_FullRepaint<0>)->Name("BM_FullRepaint/RateGrid40Rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint<1>)->Name("BM_FullRepaint/TilePanel40Tiles")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  board = std::make_unique<TBoard>();
  Board().rateGrid.show();
  Board().panel.show();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  board.reset();
  return 0;
}
