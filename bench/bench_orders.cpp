// A market order through the new-order dialog against a local
// corvanta-dealer: from "提交" to the done page, one order per repetition.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_orders   (median of 50 orders)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <memory>
#include <string>

#include "BenchDealer.h"
#include "Public/UClientConfig.h"
#include "Public/ULog.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "ui/orders/UOrderNewDlg.h"

namespace {

// Set in main only after login, the initial data and a first EURUSD price, just before the
// benchmarks run.
TAppDM* gCore = nullptr;

// Runs the event loop until `done` holds or `timeoutMs` pass.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  // Polls the condition every 5 ms rather than waiting on a signal; the single-shot timer ends the
  // loop at the timeout, and done() is checked again so the result reflects the final state either
  // way.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

void BM_MarketOrderSubmitToDonePage(benchmark::State& state) {
  int order = 0;
  for (auto _ : state) {
    // A fresh dialog for each order; the sides alternate, with order 1 a buy and order 2 a sell.
    TfrmOrderNewDlg dialog(*gCore);
    dialog.PrepareMarket("EURUSD", ++order % 2 ? TTradeType::ttBuy : TTradeType::ttSell);
    dialog.show();
    auto* pages = dialog.findChild<QStackedWidget*>("pcPages");
    auto* submit = dialog.findChild<QPushButton*>("btnMarketSubmit");
    QEventLoop loop;
    // Connected before the click, so a page change during the click is not missed; the loop ends
    // only once the dialog has stopped waiting.
    QObject::connect(pages, &QStackedWidget::currentChanged, &loop, [&] {
      if (!dialog.IsWaiting()) loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    submit->click();
    // If the dialog has already stopped waiting after the click, exec is skipped, since
    // currentChanged may already have fired and the loop would never quit.
    if (dialog.IsWaiting()) loop.exec();
    // Manual time counts only submit to done page, leaving out building the dialog and any closing
    // of positions.
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (dialog.CurrentPage()->objectName() != "pgDone") {
      state.SkipWithError("the order was not executed");
      break;
    }
    // Keep the margin free for the next orders.
    if (gCore->Bills->Count() > 20) {
      gCore->Trading->CloseAll(gCore->Customer->CustId);
      RunUntil([] { return gCore->Bills->Count() == 0; }, 10000);
    }
  }
}
// One order per repetition and 50 repetitions; only the aggregates, such as the median, are
// reported.
BENCHMARK(BM_MarketOrderSubmitToDonePage)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TLocalDealer dealer;
  if (!dealer.Start()) {
    std::fprintf(stderr, "bench_orders: corvanta-dealer did not start\n");
    return 1;
  }
  SetLogFileName(dealer.dir_.filePath("bench.log").toStdString());
  SetDebugSwitch(true);  // the configured host and ports, not the profile's
  TAppDM core(dealer.dir_.path().toStdString());
  // Points the client at the local dealer's trade and tick ports instead of the configured ones.
  core.Config->CVT_Host = "127.0.0.1";
  core.Config->Trade_Port = dealer.ports.at("trade");
  core.Config->Tick_Port = dealer.ports.at("tick");
  std::string error;
  int server = 0, line = 0;
  if (!core.LoginAccount("8001", "8001", error, server, line, 0) || !core.LoadInitData(error)) {
    std::fprintf(stderr, "bench_orders: %s\n", error.c_str());
    return 1;
  }
  // Observers are registered before ticks start, so no early price misses the model.
  core.RegisterTickObservers();
  core.StartTicks(true);
  core.Trading->ClientReady();
  TProductItem* euro = core.Products->FindItem("EURUSD");
  // Benchmarking starts only once EURUSD has a bid, so the first order never goes out before a
  // price has arrived.
  if (!euro || !RunUntil([&] { return euro->Bid > 0; }, 10000)) {
    std::fprintf(stderr, "bench_orders: no prices\n");
    return 1;
  }
  gCore = &core;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
