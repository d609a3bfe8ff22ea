// The dealer's throughput: orders executed with their pushes (database on
// disk), one price step's commit with and without its minute bars, the
// password check of a first log-in, and ticks fanned out to 50 connected
// price clients.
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
#include "Public/UHashing.h"
#include "Public/ULog.h"
#include "protocol/UEnvelope.h"
#include "protocol/UFraming.h"
#include "server/UDealerBook.h"
#include "server/UDealerServer.h"
#include "server/UDealerStore.h"
#include "server/UPasswordVerifier.h"
#include "server/UPriceEngine.h"
#include "server/USimProducts.h"
#include "server/UStreamServers.h"
#include "server/UTradeDispatcher.h"

namespace {
// Frames every message as it would go on the wire.
class TFramingSession : public TTradeSessionBase {
 public:
  // Only the size of the encoded frame is kept. The frame is discarded and the last argument is
  // ignored.
  void Send(uint32_t tag, uint16_t code, std::string_view payload, int) override {
    bytes += EncodeFrame(EncodeEnvelope(tag, code, payload), true).size();
  }
  void Malformed(const std::string&) override {}
  size_t bytes = 0;
};

std::string Record(const TCollectionItemEx& r) {
  return RecordBytes(r);
}

// A dealer database on disk in a folder of its own, removed afterwards.
class TBenchDatabase {
 public:
  // Clearing first means a folder of the same name left behind earlier does not give the store old
  // data.
  TBenchDatabase() {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetLogFileName((dir_ / "bench.log").string());
    opened_ = store_.Open((dir_ / "dealer.db").string(), error_);
  }
  // The store is closed before its files are removed.
  ~TBenchDatabase() {
    store_.Close();
    std::filesystem::remove_all(dir_);
  }
  // False with the benchmark skipped when the database did not open.
  bool Ready(benchmark::State& state) {
    if (!opened_) state.SkipWithError(error_.c_str());
    return opened_;
  }
  TDealerStore& Store() { return store_; }

 private:
  // The process id in the name keeps benchmark processes running at the same time from sharing a
  // folder.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("corvanta-bench-" + std::to_string(::getpid()));
  TDealerStore store_;
  std::string error_;
  bool opened_ = false;
};

void BM_OrdersWithPushes(benchmark::State& state) {
  TBenchDatabase database;
  if (!database.Ready(state)) return;
  TDealerStore& store = database.Store();
  std::string error;
  TDealerBook book(store);
  if (!book.Load(error)) return state.SkipWithError(error.c_str());
  TFramingSession session;
  // Every push the book emits is framed like a sent message, so session.bytes ends up as the push
  // traffic of all the orders.
  book.OnPush = [&](const TBookPush& p) { session.Send(0, p.Code, p.Payload, 0); };
  TTradeDispatcher dispatcher(book);
  session.Account = book.FindAccount("8001");
  TTickRecord tick;
  tick.Symbol = "EURUSD";
  tick.Bid = 1.0850;
  tick.Ask = 1.0852;
  // The book gets a EURUSD bid and ask before the first market order is handled.
  book.ApplyTick(tick);

  TCustBillItem order;
  order.CustId = "8001";
  order.Symbol = "EURUSD";
  order.itype = 1;
  order.stype = "MO";
  order.Qty = 1;
  // The open request is encoded once and reused by every iteration; the close request depends on
  // the new bill and is encoded each time.
  const std::string openBody = EncodeEnvelope(0, trade_code::kNewOrder, Record(order));
  int64_t executed = 0;
  for (auto _ : state) {
    dispatcher.Handle(session, openBody);
    // The last position is taken as the one just opened. Closing it through RefBillId keeps the
    // position list from growing across iterations.
    TCustBillItem* position =
        session.Account->Positions.Items(session.Account->Positions.Count() - 1);
    TCustBillItem close;
    close.CustId = "8001";
    close.stype = "CT";
    close.RefBillId = position->BillId;
    close.Qty = 1;
    dispatcher.Handle(session, EncodeEnvelope(0, trade_code::kCloseOrder, Record(close)));
    // Each iteration counts two executions, one open and one close.
    executed += 2;
  }
  // kIsRate divides the count by the elapsed time, which gives orders per second.
  state.counters["orders/s"] =
      benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
  state.counters["push bytes/order"] =
      static_cast<double>(session.bytes) / static_cast<double>(std::max<int64_t>(executed, 1));
}
BENCHMARK(BM_OrdersWithPushes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One price step as the dealer commits it: every product's quote and, with
// the argument 1, the minute bar each of them touched.
void BM_PriceStepCommit(benchmark::State& state) {
  TBenchDatabase database;
  if (!database.Ready(state)) return;
  TDealerStore& store = database.Store();
  // Argument 0 writes quotes only; argument 1 also writes each product's minute bar.
  const bool withMinutes = state.range(0) == 1;
  const std::string quote(45, 'q');
  THistoryBar bar{};
  bar.Time = 1700000000;
  bar.Open = bar.High = bar.Low = bar.Close = 2035.5;
  int64_t step = 0;
  for (auto _ : state) {
    // One transaction per step, so every product's writes go to disk in a single commit.
    TDealerStore::TTransaction tx(store);
    for (const TSimProduct& sim : SimProducts()) {
      store.PutBytes(kind::Quote, sim.Symbol, {}, 1, static_cast<double>(step), quote);
      if (withMinutes) store.PutMinute(sim.Symbol, bar);
    }
    if (!tx.Commit()) return state.SkipWithError("commit failed");
    // Steps 1 to 9 rewrite the minute at 1700000000. After step 10 the bar moves to 1700000060, so
    // most steps update a minute and every tenth starts a new one.
    if (++step % 10 == 0) bar.Time += 60;  // a new minute now and then, as at 10 steps a minute
  }
}
BENCHMARK(BM_PriceStepCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a first log-in (or a wrong password) costs the dealer's one thread.
void BM_PasswordCheck(benchmark::State& state) {
  TPasswordVerifier verifier;
  // The verifier is built from the hash of "8001" and checked against "8002", so every iteration
  // takes the mismatch path.
  if (!TPasswordVerifier::Make(HashPassword("8001"), verifier))
    return state.SkipWithError("no verifier");
  for (auto _ : state) benchmark::DoNotOptimize(verifier.Matches(HashPassword("8002")));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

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
    // One thread per client drains its socket and counts the bytes, so the server's writes are
    // read as they arrive.
    readers.emplace_back([fd, &stop, &received] {
      char buffer[1 << 16];
      while (!stop) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // recv returns 0 after the socket is shut down or closed and a negative value on error;
        // either ends the thread.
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
    // Each step gets the next second, so successive ticks carry increasing times.
    const std::vector<TTickRecord>& ticks = engine.Step(++now);
    server.Publish(ticks);
    // Events are pumped until the server reports no pending output, so the timing covers writing
    // every record out to all fifty sockets.
    do QCoreApplication::processEvents();
    while (server.PendingOutput() > 0);
    // Records are ticks times clients: a step of n ticks counts as 50n delivered records.
    records += static_cast<int64_t>(ticks.size()) * kClients;
  }
  state.counters["tick records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  // The order matters. The flag is set, then shutdown wakes any thread blocked in recv, the
  // threads are joined, and only then are the descriptors closed while no thread still reads them.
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
