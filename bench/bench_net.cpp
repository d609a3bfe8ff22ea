// Request round trip over loopback against an in-process echo peer, and
// ticks through the price store with 40 symbols and four observers.
//   build/bench/bench_net
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Public/ULog.h"
#include "net/UIPTrading.h"
#include "net/UTickContainer.h"
#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"

namespace {

// Answers every framed request with the same body: the tag comes back.
class TEchoPeer {
 public:
  // Listening on port 0 lets the system pick a free loopback port, which Port() reads back for the
  // client.
  TEchoPeer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        QByteArray bytes = socket->readAll();
        // The splitter keeps a partial frame across readyRead calls, so a frame split over two
        // reads is echoed only once it is whole; each complete frame goes back with the delimiter
        // appended, so the client sees a full frame.
        splitter_.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       [&](std::string_view frame) {
                         std::string reply(frame);
                         reply.append(kFrameDelimiter);
                         socket->write(reply.data(), static_cast<qint64>(reply.size()));
                       });
        // One flush per read covers every frame echoed from that batch.
        socket->flush();
      });
    });
  }
  int Port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
  TFrameSplitter splitter_;
};

// Takes the samples by value, so sorting leaves the caller's vector in order. The index is rounded
// down from p × (n − 1): with 100 samples, p = 0.99 gives 98.01, so index 98. The vector must not
// be empty, which the caller checks.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_RequestRoundTrip(benchmark::State& state) {
  TEchoPeer peer;
  TIPClientTrading client;
  // The benchmark argument picks the mode: 0 runs uncompressed, 1 compressed.
  client.Compress = state.range(0) != 0;
  client.RemoteHost = "127.0.0.1";
  client.RemotePort = peer.Port();
  client.SetConnected(true);
  std::string payload(200, 'r');  // a typical record
  std::vector<double> micros;
  for (auto _ : state) {
    // Each request is timed separately, so the median and p99 counters can be added next to the
    // benchmark's own mean.
    auto start = std::chrono::steady_clock::now();
    int16_t code;
    std::string_view reply;
    if (!client.SendData(306, payload, code, reply)) state.SkipWithError("no reply");
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (!micros.empty()) {
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
  }
}
BENCHMARK(BM_RequestRoundTrip)->Arg(0)->Arg(1)->ArgName("compress");

// Gives the store observers that do very little per tick: each one only adds the bid, under the
// collection's mutex.
class TCountingObserver : public TCollectionEx {
 public:
  TCountingObserver()
      : TCollectionEx("TCountingObserver", [] { return std::make_unique<TCollectionItemEx>(); }) {}
  void UpdateTick(const TTickRecord& tick) override {
    std::lock_guard guard(Mutex());
    sum += tick.Bid;
  }
  double sum = 0;
};

void BM_TicksThroughStore(benchmark::State& state) {
  // The listening server only gives the store an address and port to connect to; nothing is ever
  // sent from it.
  QTcpServer priceServer;
  priceServer.listen(QHostAddress::LocalHost, 0);
  TTickContainer store;
  std::vector<TTickRecord> ticks;
  for (int i = 0; i < 40; ++i) {
    std::string symbol = "SYM" + std::to_string(100 + i);
    store.AddSymbol(symbol, symbol, 0.01, 10);
    ticks.push_back(TTickRecord{symbol, 100.0 + i, 100.5 + i, 101.0 + i, 99.0 + i, 0, 1});
  }
  TCountingObserver observers[4];
  for (auto& o : observers) store.AddObserver(&o);
  store.TickHost = "127.0.0.1";
  store.TickPort = priceServer.serverPort();
  store.SetActive(true);
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the 40 prepared ticks in turn, so every symbol is updated equally often.
    store.UpdateTick(ticks[i]);
    i = (i + 1) % ticks.size();
  }
  state.SetItemsProcessed(state.iterations());
  // DoNotOptimize keeps the observer's sum in use, so its work cannot be optimised away.
  benchmark::DoNotOptimize(observers[0].sum);
}
BENCHMARK(BM_TicksThroughStore);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SetLogFileName("/dev/null");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
