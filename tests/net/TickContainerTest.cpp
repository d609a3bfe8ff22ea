/*
 * Checks TTickContainer, the per-symbol tick store. Ticks reach it either as price messages from a
 * loopback TNetPeer or through direct UpdateTick calls. The store checks each tick and matches it
 * to a symbol added beforehand, ignoring letter case. It keeps a bounded history and passes each
 * stored tick to the registered observers in registration order. Before each test the fixture adds
 * XAUUSD and EURUSD, points the store at the peer and activates it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include "NetPeer.h"
#include "net/UTickContainer.h"
#include "protocol/UEnvelope.h"
#include "protocol/UTickWire.h"

namespace {

// Builds a tick around bid: ask is bid+0.5, high is bid+1 and low is bid-1. Tick("XAUUSD", 1900)
// therefore has ask 1900.5 and is stored.
TTickRecord Tick(const std::string& symbol, double bid, int32_t time = 7, uint8_t direction = 1) {
  return TTickRecord{symbol, bid, bid + 0.5, bid + 1, bid - 1, time, direction};
}

// An observer list that records what it is given, or throws.
class TRecordingObserver : public TCollectionEx {
 public:
  TRecordingObserver(std::string name, std::vector<std::string>* order, bool throws = false)
      : TCollectionEx(std::move(name), [] { return std::make_unique<TCollectionItemEx>(); }),
        order_(order),
        throws_(throws) {}
  std::vector<TTickRecord> ticks;
  // Records the tick first and only then throws, so a failing observer still lists the tick and
  // keeps its place in the order.
  void UpdateTick(const TTickRecord& tick) override {
    ticks.push_back(tick);
    if (order_) order_->push_back(ClassName() + ":" + tick.Symbol);
    if (throws_) throw std::runtime_error("observer failed");
  }

 private:
  std::vector<std::string>* order_;
  bool throws_;
};

// A store started against an in-process price server.
struct TStoreFixture : testing::Test {
  // Declared first so the log is redirected before the store exists, and restored only after the
  // store and the peer are destroyed.
  TLogCapture log;
  TNetPeer priceServer{true};
  TTickContainer store;
  void SetUp() override {
    store.AddSymbol("XAUUSD", "XAU", 0.01, 50);
    store.AddSymbol("EURUSD", "EUR", 0.0001, 10);
    store.TickHost = "127.0.0.1";
    store.TickPort = priceServer.Port();
    store.SetActive(true);
    ASSERT_TRUE(store.Client().Connected());
    // The client can report being connected before the peer's event loop has accepted the socket.
    // Waiting here makes sure later SendBody calls have a socket to write to.
    ASSERT_TRUE(WaitUntil([&] { return priceServer.HasClient(); }));
  }
  int Count(const std::string& symbol) {
    TSymbolTicks* item = nullptr;
    // Returns -1 for an unknown symbol, which tells it apart from a known symbol with no ticks.
    return store.FindSymbol(symbol, item) ? item->TickCount() : -1;
  }
};

}  // namespace

TEST_F(TStoreFixture, PriceMessageStoresEachTickAndNotifiesInRecordOrder) {
  std::vector<std::string> order;
  TRecordingObserver first("First", &order), second("Second", &order);
  store.AddObserver(&first);
  store.AddObserver(&second);
  // A second registration of the same observer is ignored, so four notifications are expected, not
  // six.
  store.AddObserver(&first);  // once only
  std::string payload = EncodeTickPayload({Tick("EURUSD", 1.1), Tick("xauusd", 1900)});
  // Two records of 45 bytes each: 8 symbol bytes, four doubles, a 4-byte time and a direction
  // byte.
  ASSERT_EQ(payload.size(), 90u);
  priceServer.SendBody(EncodePriceMessage(kTickMessageCode, payload));
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<std::string>{"First:EURUSD", "Second:EURUSD", "First:xauusd",
                                             "Second:xauusd"}));
  EXPECT_EQ(Count("XAUUSD"), 1);
  EXPECT_EQ(Count("EURUSD"), 1);
  // The local clock replaces the server's time.
  EXPECT_NEAR(first.ticks[0].Time, static_cast<double>(UnixNow()), 2);
  EXPECT_EQ(first.ticks[1].Direction, 1);
}

TEST_F(TStoreFixture, MalformedOrForeignMessagesStoreNothing) {
  // Neither 44 nor 46 bytes is a whole number of 45-byte records.
  for (size_t size : {44u, 46u}) {
    priceServer.SendBody(EncodePriceMessage(kTickMessageCode, std::string(size, 'A')));
  }
  priceServer.SendBody(EncodePriceMessage(402, EncodeTickPayload({Tick("XAUUSD", 1)})));
  priceServer.SendBody(EncodePriceMessage(kTickMessageCode, ""));
  // A good tick behind them: once it is stored, all before it were handled.
  priceServer.SendBody(EncodePriceMessage(kTickMessageCode, EncodeTickPayload({Tick("EURUSD", 1)})));
  // Messages on one connection are handled in order, so waiting for the good tick covers all four
  // bad messages. Only two of them write the failure line.
  ASSERT_TRUE(WaitUntil([&] { return Count("EURUSD") == 1; }));
  EXPECT_EQ(log.Count("TTickContainer.OnIPClientRecvDataX  Failed"), 2);
  EXPECT_EQ(Count("XAUUSD"), 0);
}

TEST_F(TStoreFixture, WhichTicksAreStored) {
  TRecordingObserver observer("Obs", nullptr);
  store.AddObserver(&observer);
  struct Case {
    TTickRecord tick;
    bool active;
    int xauAfter;
  } cases[] = {
      {Tick("XAUUSD", 0), true, 0},                         // zero bid: dropped
      {Tick("GBPUSD", 1.3), true, 0},                       // unknown symbol
      {Tick("XAUUSD", 1900), false, 0},                     // store not active
      {Tick("xAuUsD", 1900), true, 1},                      // any letter case
      {Tick(std::string("XAUUSD\0zz", 9), 1901), true, 2},  // text ends at NUL
      {Tick("XAUUSD12", 1902), true, 2},                    // a different 8-character symbol
  };
  int notified = 0;
  for (const auto& c : cases) {
    if (store.Active() != c.active) {
      store.SetActive(c.active);
    }
    store.UpdateTick(c.tick);
    // notified counts the cases that grew the history. It must equal the number of ticks the
    // observer saw, since only stored ticks are passed on.
    if (Count("XAUUSD") > notified) ++notified;
    EXPECT_EQ(Count("XAUUSD"), c.xauAfter) << c.tick.Symbol << " " << c.tick.Bid;
  }
  EXPECT_EQ(static_cast<int>(observer.ticks.size()), notified);
}

TEST_F(TStoreFixture, TicksOutOfRangeAreRefusedWithOneLinePerSymbol) {
  // Clears the record of keys already logged, so this test's first refusal is written even if an
  // earlier test logged XAUUSD.
  ForgetLoggedKeys();
  TRecordingObserver observer("Obs", nullptr);
  store.AddObserver(&observer);
  const double nan = std::nan(""), inf = INFINITY;
  // Each XAUUSD tick fails a different check: negative bid, NaN bid, infinite ask, values too
  // large, ask below bid, zero ask and NaN high. The EURUSD tick has its ask below its bid.
  const TTickRecord refused[] = {
      {"XAUUSD", -1900, 1901, 0, 0, 0, 1},   {"XAUUSD", nan, 1901, 0, 0, 0, 1},
      {"XAUUSD", 1900, inf, 0, 0, 0, 1},     {"XAUUSD", 1e308, 1e308, 0, 0, 0, 1},
      {"XAUUSD", 1900, 1899.5, 0, 0, 0, 1},  {"XAUUSD", 1900, 0, 0, 0, 0, 1},
      {"XAUUSD", 1900, 1901, nan, 0, 0, 1},  {"EURUSD", 1.1, 1.0, 0, 0, 0, 1},
  };
  for (const TTickRecord& tick : refused) store.UpdateTick(tick);
  EXPECT_TRUE(observer.ticks.empty());
  EXPECT_EQ(Count("XAUUSD"), 0);
  EXPECT_EQ(log.Count("TTickContainer.UpdateTick refused a tick of XAUUSD: bid out of range"), 1);
  // The bare prefix also counts only one, so the seven XAUUSD refusals write a single line, which
  // gives the first reason.
  EXPECT_EQ(log.Count("TTickContainer.UpdateTick refused a tick of XAUUSD"), 1);
  EXPECT_EQ(log.Count("TTickContainer.UpdateTick refused a tick of EURUSD: ask below bid"), 1);
  // A sane tick still passes, with an ask equal to the bid too.
  store.UpdateTick({"XAUUSD", 1900, 1900, 1905, 1890, 0, 1});
  EXPECT_EQ(Count("XAUUSD"), 1);
}

TEST_F(TStoreFixture, HistoryKeepsTheLastThirty) {
  // Thirty-one ticks go into a history of 30, so the first tick, with bid 1, is dropped.
  for (int i = 1; i <= 31; ++i) store.UpdateTick(Tick("XAUUSD", i));
  TSymbolTicks* item = nullptr;
  ASSERT_TRUE(store.FindSymbol("xauusd", item));
  EXPECT_EQ(item->TickCount(), 30);
  TTickRecord last;
  ASSERT_TRUE(item->GetLastTick(last));
  EXPECT_EQ(last.Bid, 31);
  EXPECT_GT(item->LastUpdate(), 0);
  item->ClearHistory();
  EXPECT_EQ(item->TickCount(), 0);
}

TEST_F(TStoreFixture, LastTicks) {
  TTickRecord untouched = Tick("KEEP", 42);
  // A known symbol with no ticks returns true but leaves the output as it was.
  EXPECT_TRUE(store.GetLastTick("XAUUSD", untouched));  // known, not ticked yet
  EXPECT_EQ(untouched.Symbol, "KEEP");
  EXPECT_FALSE(store.GetLastTick("GBPUSD", untouched));

  store.UpdateTick(Tick("EURUSD", 1.1));
  store.UpdateTick(Tick("XAUUSD", 1900));
  store.UpdateTick(Tick("XAUUSD", 1901));
  TTickRecord last;
  ASSERT_TRUE(store.GetLastTick("xauusd", last));
  EXPECT_EQ(last.Bid, 1901);

  uint8_t buffer[3 * kTickRecordSize];
  size_t length = 0;
  // Room for 89 bytes holds one whole 45-byte record, and length counts only that record.
  ASSERT_TRUE(store.GetLastTicks(buffer, kTickRecordSize + 44, length));
  EXPECT_EQ(length, kTickRecordSize);  // only whole records that fit
  ASSERT_TRUE(store.GetLastTicks(buffer, sizeof buffer, length));
  // Records come in the order the symbols were added, not the order they were ticked; EURUSD was
  // ticked first.
  ASSERT_EQ(length, 2 * kTickRecordSize);  // list order: XAUUSD, EURUSD
  TTickRecord a, b;
  DecodeTickRecord(buffer, a);
  DecodeTickRecord(buffer + kTickRecordSize, b);
  EXPECT_EQ(a.Bid, 1901);
  EXPECT_EQ(b.Symbol, "EURUSD");
}

TEST_F(TStoreFixture, FailingObserverIsLoggedAndTheOthersStillRun) {
  std::vector<std::string> order;
  TRecordingObserver good1("Good1", &order), bad("TBadList", &order, true), good2("Good2", &order);
  store.AddObserver(&good1);
  store.AddObserver(&bad);
  store.AddObserver(&good2);
  TTickUpdateObserver window;
  std::vector<double> seen;
  window.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRecord& t) { seen.push_back(t.Bid); };
  store.AddObserver(&window);

  store.UpdateTick(Tick("XAUUSD", 1900));
  EXPECT_EQ(order, (std::vector<std::string>{"Good1:XAUUSD", "TBadList:XAUUSD", "Good2:XAUUSD"}));
  EXPECT_EQ(seen, std::vector<double>{1900});
  // The log line names the class of the observer that threw.
  EXPECT_EQ(log.Count("!!! Except TTickContainer.DoUpdateTick  TBadList"), 1);
  EXPECT_EQ(Count("XAUUSD"), 1);

  store.RemoveObserver(&bad);
  store.RemoveObserver(&window);
  store.UpdateTick(Tick("XAUUSD", 1901));
  // With bad and window removed, only Good1 and Good2 see the second tick: 3 + 2 entries.
  EXPECT_EQ(order.size(), 5u);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(TickContainer, AddSymbolKeepsTheFirstValuesAndDerivesDigits) {
  TTickContainer store;
  store.HistoryDepth = 5;
  TSymbolTicks* first = store.AddSymbol("XAGUSD", "XAG", 0.001, 10);
  // A second AddSymbol call, in any letter case, returns the first item unchanged.
  TSymbolTicks* again = store.AddSymbol("xagusd", "other", 1, 99);
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->Pips, 10);
  EXPECT_EQ(again->DSymbol, "XAG");
  EXPECT_EQ(again->Digit, 3);
  // Depth is copied from the store's HistoryDepth when the symbol is added.
  EXPECT_EQ(again->Depth, 5);
  EXPECT_EQ(store.Count(), 1);

  struct Case {
    double unit;
    int digit;
  } cases[] = {{0.01, 2},  {1, 0},      {100, 0},     {0.1, 1},
               {0.001, 3}, {0.0001, 4}, {0.00001, 4}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(TSymbolTicks::DigitOfUnit(c.unit), c.digit) << c.unit;
}
