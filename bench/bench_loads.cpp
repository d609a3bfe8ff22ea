// Large lists through the trading service: a product list loaded as the
// initial load asks for it (request, compressed reply over loopback, reading,
// the record rules, the symbols registered with the price store), and the
// position pushes that reload and merge the bills and rebuild the summaries.
// Linear loads show as a time per item that stays flat as the lists grow.
//   build/bench/bench_loads
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>

#include "Public/ULog.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "client/UClientTrading.h"
#include "net/UTickContainer.h"
#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"

namespace {

std::string ListBytes(TCollectionEx& list) {
  std::string bytes(size_t{2000} * static_cast<size_t>(list.Count()) + 4096, '\0');
  size_t length = 0;
  list.WriteToBuf(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), length);
  bytes.resize(length);
  return bytes;
}

std::string Products(int count) {
  TProducts list;
  list.MaxCount = 0;
  for (int i = 0; i < count; ++i) {
    TProductItem* p = list.Add();
    p->Symbol = "P" + std::to_string(i);
    p->DSymbol = p->Symbol;
    p->sName = "Product " + std::to_string(i);
    p->Digit = 4;
    p->dUnit = 0.0001;
    p->itype = 1;
    p->DAmount = 100000;
  }
  return ListBytes(list);
}

// `count` open positions over 5,000 symbols.
std::string Positions(int count, const char* prefix = "B") {
  TCustBills list(false);
  for (int i = 0; i < count; ++i) {
    TCustBillItem* b = list.Add();
    b->BillId = prefix + std::to_string(i);
    b->CustId = "8001";
    b->Symbol = "P" + std::to_string(i % 5000);
    b->itype = i % 2;
    b->State = 1;
    b->Qty = 1;
    b->Amount = 100000;
    b->OpenPrice = 1.1;
    b->dUnit = 0.0001;
  }
  return ListBytes(list);
}

// Answers every request with one scripted reply, compressed, as the dealer does.
class TOneReplyServer {
 public:
  TOneReplyServer(uint16_t code, std::string payload) : code_(code), payload_(std::move(payload)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        const QByteArray bytes = socket->readAll();
        splitter_.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       [&](std::string_view frame) {
                         std::string body, error;
                         TEnvelope request;
                         if (!DecodeFrameBody(frame, true, body, error) ||
                             !DecodeEnvelope(body, request) || request.Tag == 0)
                           return;
                         const std::string reply =
                             EncodeFrame(EncodeEnvelope(request.Tag, code_, payload_), true);
                         socket->write(reply.data(), static_cast<qint64>(reply.size()));
                       });
      });
    });
  }
  int Port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
  TFrameSplitter splitter_;
  uint16_t code_;
  std::string payload_;
};

void BM_LoadProducts(benchmark::State& state) {
  TOneReplyServer server(trade_code::kProducts, Products(static_cast<int>(state.range(0))));
  TClientTrading trading;
  TTickContainer ticks;
  trading.Ticks = &ticks;
  trading.TimeOut = 60000;
  trading.Channel().RemoteHost = "127.0.0.1";
  trading.Channel().RemotePort = server.Port();
  trading.Channel().TimeOut = 60000;
  std::unique_ptr<TProducts> products;
  for (auto _ : state) {
    state.PauseTiming();  // freeing the last list is not part of the load
    products = std::make_unique<TProducts>();
    state.ResumeTiming();
    std::string error;
    if (!trading.LoadProducts(*products, error) || products->Count() != state.range(0)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadProducts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The wiring the pushes need.
struct TWired {
  TWired() {
    Products.MaxCount = 0;
    Bills.Products = &Products;
    Summs.Products = &Products;
    Summs.Positions = &Bills;
    Trading.Products = &Products;
    Trading.Bills = &Bills;
    Trading.BillSumms = &Summs;
    std::string products = ::Products(5000);
    Products.ReadFromBuf(reinterpret_cast<const uint8_t*>(products.data()), products.size(), true,
                         false);
  }
  TProducts Products;
  TCustBills Bills{false};
  TCustBillSumms Summs;
  TClientTrading Trading;
};

// Push 6030: every position reloaded, then the summaries rebuilt.
void BM_ReloadPositions(benchmark::State& state) {
  TWired wired;
  const std::string payload = Positions(static_cast<int>(state.range(0)));
  for (auto _ : state) wired.Trading.HandlePush(trade_code::kBillsReload, payload);
  if (wired.Bills.Count() != state.range(0)) state.SkipWithError("positions refused");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadPositions)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Push 5105 of as many new positions as the list holds: merged by ticket.
void BM_MergePositions(benchmark::State& state) {
  TWired wired;
  const std::string held = Positions(static_cast<int>(state.range(0)));
  const std::string update = Positions(static_cast<int>(state.range(0)), "N");
  for (auto _ : state) {
    state.PauseTiming();
    wired.Trading.HandlePush(trade_code::kBillsReload, held);
    state.ResumeTiming();
    wired.Trading.HandlePush(trade_code::kBillsUpdate, update);
  }
  if (wired.Bills.Count() != 2 * state.range(0)) state.SkipWithError("merge lost positions");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergePositions)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SetLogFileName("/dev/null");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
