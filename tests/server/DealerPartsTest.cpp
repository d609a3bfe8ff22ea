// The dealer's parts in process: bar boundaries, the seeded history, the
// price walk, the web side's start and stop, and the books on a database
// that refuses writes.
#include <gtest/gtest.h>

#include "Public/UDateTime.h"
#include "Public/UHashing.h"
#include "Public/UNumbers.h"
#include "server/UDealerBook.h"
#include "server/UDealerStore.h"
#include "server/UHttpSite.h"
#include "server/UMinuteHistory.h"
#include "server/UPriceEngine.h"
#include "server/USimProducts.h"
#include "support/TestSupport.h"

namespace {
int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeToUnix(EncodeDateTime(y, mo, d, h, mi, s));
}

TEST(PeriodStart, BoundariesOfEveryKindOfPeriod) {
  struct Case {
    int64_t Time;
    int Period;
    int64_t Start;
  };
  const Case cases[] = {
      {At(2024, 3, 6, 10, 29, 59), 30, At(2024, 3, 6, 10, 0)},
      {At(2024, 3, 6, 10, 30, 0), 30, At(2024, 3, 6, 10, 30)},
      {At(2024, 3, 6, 13, 15), 240, At(2024, 3, 6, 12, 0)},
      {At(2024, 3, 6, 15, 59), 240, At(2024, 3, 6, 12, 0)},
      {At(2024, 3, 6, 23, 59), 1440, At(2024, 3, 6)},
      {At(2024, 3, 9, 23, 0), 10080, At(2024, 3, 3)},      // Saturday: week of Sunday the 3rd
      {At(2024, 3, 10, 0, 0, 1), 10080, At(2024, 3, 10)},  // Sunday starts a week
      {At(2024, 2, 29, 12), 43200, At(2024, 2, 1)},
      {At(2024, 3, 1), 43200, At(2024, 3, 1)},
      {At(2024, 3, 6, 10, 17), 5, At(2024, 3, 6, 10, 15)},
      {At(2024, 3, 6, 11, 17), 120, At(2024, 3, 6, 10, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(PeriodStart(c.Time, c.Period), c.Start) << c.Period;
}

TEST(MinuteHistory, SeededPastEndsAtTheLivePriceAndTicksExtendIt) {
  const TSimProduct& gold = *FindSimProduct("XAUUSD");
  const int64_t now = At(2024, 3, 6, 10, 30, 20);
  TMinuteHistory h(gold, 7, now, 2035.50);
  EXPECT_EQ(h.MinuteCount(), size_t{kSeededHistoryDays} * 1440 + 1);
  std::vector<THistoryBar> m1 = h.Bars(1);
  ASSERT_EQ(m1.size(), kMaxHistoryBars);
  EXPECT_EQ(m1.back().Time, At(2024, 3, 6, 10, 30));
  EXPECT_DOUBLE_EQ(m1.back().Close, 2035.50);
  EXPECT_DOUBLE_EQ(m1[m1.size() - 2].Close, 2035.50) << "the past joins the live price";

  h.AddTick(now + 30, 2036.00);   // same minute
  h.AddTick(now + 200, 2034.10);  // three minutes on: the gap repeats the close
  m1 = h.Bars(1);
  EXPECT_EQ(m1.back().Time, At(2024, 3, 6, 10, 33));
  EXPECT_DOUBLE_EQ(m1.back().Close, 2034.10);
  const THistoryBar& first = m1[m1.size() - 4];
  EXPECT_DOUBLE_EQ(first.High, 2036.00);
  EXPECT_DOUBLE_EQ(first.Close, 2036.00);
  EXPECT_DOUBLE_EQ(m1[m1.size() - 2].Open, 2036.00);

  std::vector<THistoryBar> h4 = h.Bars(240);
  EXPECT_EQ(h4.back().Time, At(2024, 3, 6, 8, 0));
  EXPECT_DOUBLE_EQ(h4.back().Close, 2034.10);
  EXPECT_GE(h4.back().High, 2036.00);
  EXPECT_TRUE(h.Bars(7).empty()) << "not a chart period";
  // The same seed gives the same past.
  TMinuteHistory again(gold, 7, now, 2035.50);
  EXPECT_DOUBLE_EQ(again.Bars(1440).front().Open, h.Bars(1440).front().Open);
}

TEST(PriceEngine, SeededWalkWithSpreadHighLowAndDirection) {
  TPriceEngine a(42, 0.5), b(42, 0.5);
  const int64_t t = At(2024, 3, 6, 10);
  for (int i = 0; i < 100; ++i) {
    const std::vector<TTickRecord>& ta = a.Step(t + i);
    const std::vector<TTickRecord>& tb = b.Step(t + i);
    ASSERT_EQ(ta.size(), SimProducts().size());
    for (size_t k = 0; k < ta.size(); ++k) {
      const TSimProduct& sim = SimProducts()[k];
      EXPECT_DOUBLE_EQ(ta[k].Bid, tb[k].Bid);
      EXPECT_NEAR(ta[k].Ask - ta[k].Bid, sim.SpreadPips * sim.DUnit, sim.DUnit / 2);
      EXPECT_DOUBLE_EQ(ta[k].Bid, RoundTo(ta[k].Bid, -sim.Digit));
      EXPECT_LE(ta[k].Low, ta[k].Bid);
      EXPECT_GE(ta[k].High, ta[k].Bid);
    }
  }
  TTickRecord before, after;
  ASSERT_TRUE(a.Quote("eurusd", before));
  ASSERT_TRUE(a.Shock("EURUSD", 25, t + 100, after));
  EXPECT_NEAR(after.Bid - before.Bid, 0.0025, 0.00011);
  EXPECT_EQ(after.Direction, 1);
  ASSERT_TRUE(a.Shock("EURUSD", -50, t + 101, after));
  EXPECT_EQ(after.Direction, 0);
  EXPECT_FALSE(a.Shock("NOPE", 1, t, after));
}
TEST(HttpSite, StoppedRightAfterItsStartEndsPromptly) {
  // A stop that came before the listening thread ran used to be lost, and
  // the join then waited for ever.
  for (int i = 0; i < 200; ++i) {
    THttpSite site;
    std::string error;
    ASSERT_TRUE(site.Start("127.0.0.1", 0, error)) << error;
  }
}

TEST(DealerBook, AChangeTheDatabaseRefusesIsReportedAndPushesNothing) {
  TempDir dir;
  TDealerStore store;
  std::string error;
  ASSERT_TRUE(store.Open(dir.File("dealer.db"), error)) << error;
  TDealerBook book(store);
  ASSERT_TRUE(book.Load(error)) << error;
  const int32_t now = static_cast<int32_t>(UnixNow());
  for (const TSimProduct& sim : SimProducts()) {
    TTickRecord quote;
    quote.Symbol = sim.Symbol;
    quote.Time = now;
    quote.Bid = sim.StartPrice;
    quote.Ask = sim.StartPrice + sim.SpreadPips * sim.DUnit;
    book.ApplyTick(quote);
  }
  std::vector<TBookPush> pushes;
  book.OnPush = [&](const TBookPush& push) { pushes.push_back(push); };
  TAccount& account = *book.FindAccount("8001");
  const double balance = account.Customer.Balance;
  const int positions = account.Positions.Count();

  TCustBillItem order;
  order.CustId = "8001";
  order.Symbol = "EURUSD";
  order.itype = 1;
  order.Qty = 1;
  order.stype = "MO";
  TCustomerItem login;
  login.CustId = "8001";
  login.password = HashPassword("8001");
  // Gold at a tenth of its price puts the account far below its stop-out level.
  TTickRecord crash;
  crash.Symbol = "XAUUSD";
  crash.Time = now + 1;
  crash.Bid = book.Products().FindItem("XAUUSD")->Bid / 10;
  crash.Ask = crash.Bid + 0.5;

  ASSERT_TRUE(store.RefuseWrites(true));
  EXPECT_EQ(book.TakeUnsentMails(account), "") << "the welcome waits until it can be marked seen";
  const TTradeResult refused = book.NewOrder(account, order);
  EXPECT_EQ(refused.Status, kTradeStatusRefused);
  EXPECT_EQ(refused.Code, result_code::kTradeError);
  TAccount* in = nullptr;
  EXPECT_EQ(book.Login(login, "127.0.0.1", in), result_code::kSystemError);
  EXPECT_EQ(in, nullptr);
  book.ApplyTick(crash);
  EXPECT_TRUE(pushes.empty());
  EXPECT_EQ(account.Positions.Count(), positions) << "memory follows what was committed";
  EXPECT_DOUBLE_EQ(account.Customer.Balance, balance);

  // Writable again, the next price stops the account out and pushes it.
  ASSERT_TRUE(store.RefuseWrites(false));
  crash.Time += 1;
  book.ApplyTick(crash);
  EXPECT_LT(account.Positions.Count(), positions);
  EXPECT_FALSE(pushes.empty());
  EXPECT_EQ(book.Login(login, "127.0.0.1", in), 0);
  EXPECT_NE(book.TakeUnsentMails(account), "");
  EXPECT_EQ(book.TakeUnsentMails(account), "") << "handed out once";
}

}  // namespace
