// The dealer's throughput: orders executed with their pushes (database on
// disk), and ticks fanned out to 50 connected price clients.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <atomic>
#include <filesystem>
#include <thread>

#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"
#include "server/UDealerBook.h"
#include "server/UDealerServer.h"
#include "server/UDealerStore.h"
#include "server/UPriceEngine.h"
#include "server/UStreamServers.h"
#include "server/UTradeDispatcher.h"

namespace {
// Frames every message as it would go on the wire.
class TFramingSession : public TTradeSessionBase {
 public:
  void Send(uint32_t tag, uint16_t code, std::string_view payload, int) override {
    bytes += EncodeFrame(EncodeEnvelope(tag, code, payload), true).size();
  }
  void Malformed(const std::string&) override {}
  size_t bytes = 0;
};

std::string Record(const TCollectionItemEx& r) {
  return RecordBytes(r);
}

void BM_OrdersWithPushes(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("corvanta-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  SetLogFileName((dir / "bench.log").string());
  TDealerStore store;
  std::string error;
  if (!store.Open((dir / "dealer.db").string(), error)) return state.SkipWithError(error.c_str());
  TDealerBook book(store);
  if (!book.Load(error)) return state.SkipWithError(error.c_str());
  TFramingSession session;
  book.OnPush = [&](const TBookPush& p) { session.Send(0, p.Code, p.Payload, 0); };
  TTradeDispatcher dispatcher(book);
  session.Account = book.FindAccount("8001");
  TTickRecord tick;
  tick.Symbol = "EURUSD";
  tick.Bid = 1.0850;
  tick.Ask = 1.0852;
  book.ApplyTick(tick);

  TCustBillItem order;
  order.CustId = "8001";
  order.Symbol = "EURUSD";
  order.itype = 1;
  order.stype = "MO";
  order.Qty = 1;
  const std::string openBody = EncodeEnvelope(0, trade_code::kNewOrder, Record(order));
  int64_t executed = 0;
  for (auto _ : state) {
    dispatcher.Handle(session, openBody);
    TCustBillItem* position =
        session.Account->Positions.Items(session.Account->Positions.Count() - 1);
    TCustBillItem close;
    close.CustId = "8001";
    close.stype = "CT";
    close.RefBillId = position->BillId;
    close.Qty = 1;
    dispatcher.Handle(session, EncodeEnvelope(0, trade_code::kCloseOrder, Record(close)));
    executed += 2;
  }
  state.counters["orders/s"] =
      benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
  state.counters["push bytes/order"] =
      static_cast<double>(session.bytes) / static_cast<double>(std::max<int64_t>(executed, 1));
  store.Close();
  fs::remove_all(dir);
}
BENCHMARK(BM_OrdersWithPushes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TickFanOutTo50Clients(benchmark::State& state) {
  constexpr int kClients = 50;
  TPriceServer server;
  QString error;
  if (!server.Listen(QHostAddress::LocalHost, 0, error))
    return state.SkipWithError(error.toStdString().c_str());
  std::atomic<bool> stop{false};
  std::atomic<int64_t> received{0};
  std::vector<std::thread> readers;
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return state.SkipWithError("connect failed");
    fds.push_back(fd);
    readers.emplace_back([fd, &stop, &received] {
      char buffer[1 << 16];
      while (!stop) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received += n;
      }
    });
  }
  while (server.ClientCount() < kClients) QCoreApplication::processEvents();
  TPriceEngine engine(1, 0.2);
  int64_t now = UnixNow();
  int64_t records = 0;
  for (auto _ : state) {
    const std::vector<TTickRecord>& ticks = engine.Step(++now);
    server.Publish(ticks);
    do QCoreApplication::processEvents();
    while (server.PendingOutput() > 0);
    records += static_cast<int64_t>(ticks.size()) * kClients;
  }
  state.counters["tick records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  stop = true;
  for (int fd : fds) ::shutdown(fd, SHUT_RDWR);
  for (std::thread& t : readers) t.join();
  for (int fd : fds) ::close(fd);
}
BENCHMARK(BM_TickFanOutTo50Clients)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  TuneDealerMemory();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
