// The dealer's parts in process: bar boundaries, the minute history and its
// stored minutes, the password verifier, the price walk, the web side's start
// and stop, and the books on a database that refuses writes.
#include <gtest/gtest.h>

#include <map>

#include "Public/UDateTime.h"
#include "Public/UHashing.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "server/UDealerBook.h"
#include "server/UDealerStore.h"
#include "server/UHttpSite.h"
#include "server/UMinuteHistory.h"
#include "server/UPasswordVerifier.h"
#include "server/UPriceEngine.h"
#include "server/USimProducts.h"
#include "support/TestSupport.h"

namespace {
// Time fields default to 0, so At(2024, 3, 6) is midnight.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeToUnix(EncodeDateTime(y, mo, d, h, mi, s));
}

// Each case gives a time, a period in minutes and the start expected. For example, 13:15 with 240
// falls in the four-hour block from 12:00, and 11:17 with 120 in the block from 10:00. Weeks
// (10080) start on Sunday and months (43200) on the 1st.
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
  // The period is printed to say which case failed.
  for (const Case& c : cases) EXPECT_EQ(PeriodStart(c.Time, c.Period), c.Start) << c.Period;
}

TEST(MinuteHistory, SeededPastEndsAtTheLivePriceAndTicksExtendIt) {
  const TSimProduct& gold = *FindSimProduct("XAUUSD");
  const int64_t now = At(2024, 3, 6, 10, 30, 20);
  // Seed 7, at 10:30:20, with a live price of 2035.50. The count is the seeded days in minutes
  // plus the current minute.
  TMinuteHistory h(gold, 7, now, 2035.50);
  EXPECT_EQ(h.MinuteCount(), size_t{kSeededHistoryDays} * 1440 + 1);
  std::vector<THistoryBar> m1 = h.Bars(1);
  ASSERT_EQ(m1.size(), kMaxHistoryBars);
  EXPECT_EQ(m1.back().Time, At(2024, 3, 6, 10, 30));
  EXPECT_DOUBLE_EQ(m1.back().Close, 2035.50);
  EXPECT_DOUBLE_EQ(m1[m1.size() - 2].Close, 2035.50) << "the past joins the live price";

  // +30 s is 10:30:50, the same minute, so high and close become 2036. +200 s is 10:33:40, and
  // 10:31 and 10:32 are filled with 2036, so the 10:30 bar is fourth from the end.
  h.AddTick(now + 30, 2036.00);   // same minute
  h.AddTick(now + 200, 2034.10);  // three minutes on: the gap repeats the close
  m1 = h.Bars(1);
  EXPECT_EQ(m1.back().Time, At(2024, 3, 6, 10, 33));
  EXPECT_DOUBLE_EQ(m1.back().Close, 2034.10);
  const THistoryBar& first = m1[m1.size() - 4];
  EXPECT_DOUBLE_EQ(first.High, 2036.00);
  EXPECT_DOUBLE_EQ(first.Close, 2036.00);
  EXPECT_DOUBLE_EQ(m1[m1.size() - 2].Open, 2036.00);

  // The four-hour bar from 08:00 holds 10:33. Its high is only bounded below, because seeded
  // minutes may be higher.
  std::vector<THistoryBar> h4 = h.Bars(240);
  EXPECT_EQ(h4.back().Time, At(2024, 3, 6, 8, 0));
  EXPECT_DOUBLE_EQ(h4.back().Close, 2034.10);
  EXPECT_GE(h4.back().High, 2036.00);
  // 7 is not a supported period, so the result is empty.
  EXPECT_TRUE(h.Bars(7).empty()) << "not a chart period";
  // The same seed gives the same past.
  TMinuteHistory again(gold, 7, now, 2035.50);
  EXPECT_DOUBLE_EQ(again.Bars(1440).front().Open, h.Bars(1440).front().Open);
}

TEST(MinuteHistory, StoredMinutesComeBackWithTheSamePast) {
  const TSimProduct& gold = *FindSimProduct("XAUUSD");
  const int64_t start = At(2024, 3, 6, 10, 30, 20);
  TMinuteHistory live(gold, 7, start, 2035.50);
  // What the dealer stores: the minute of the start, then every minute a tick touched.
  std::map<uint32_t, THistoryBar> stored{{live.LastMinute().Time, live.LastMinute()}};
  // Offsets 10, 75, 80 and 400 touch 10:30, 10:31 (twice, so the map keeps its last state) and
  // 10:37, leaving a last close of 2033.00.
  for (auto [offset, bid] :
       {std::pair{10, 2036.00}, {75, 2034.20}, {80, 2037.10}, {400, 2033.00}}) {
    live.AddTick(start + offset, bid);
    stored[live.LastMinute().Time] = live.LastMinute();
  }
  std::vector<THistoryBar> rows;
  for (const auto& [time, bar] : stored) rows.push_back(bar);
  // A restart 20 minutes later: every earlier bar as it was, then the last
  // close repeated up to the minute of the restart. Damaged rows are skipped.
  const int64_t restart = start + 1200;
  const THistoryBar good = rows.back();
  // Each bad row is the last good row moved 60 × rows.size() seconds on. rows grows every round,
  // so each bad row gets its own minute before one fault is applied.
  for (auto damage : std::initializer_list<void (*)(THistoryBar&)>{
           [](THistoryBar& b) { b.Low = b.High + 1; },
           [](THistoryBar& b) { b.Close = std::nan(""); }, [](THistoryBar& b) { b.High = 1e12; },
           [](THistoryBar& b) { b.Time += 30; },
           [](THistoryBar& b) { b.Time += 86400; }}) {  // after the restart: a clock gone back
    THistoryBar bad = good;
    bad.Time += static_cast<uint32_t>(60 * rows.size());
    damage(bad);
    rows.push_back(bad);
  }
  // The live price of 1000.0 must not show. The repeated close comes from the stored rows.
  TMinuteHistory again(gold, 7, restart, 1000.0, rows);
  const std::vector<THistoryBar> before = live.Bars(1), after = again.Bars(1);
  EXPECT_EQ(after.back().Time, PeriodStart(restart, 1));
  // Here shift is 10:50 minus 10:37, which is 13 minutes. Both lists are capped at the same
  // length, so the old bars are compared 13 places earlier.
  const size_t shift = (after.back().Time - before.back().Time) / 60;
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i + shift < before.size(); ++i) {
    const THistoryBar &b = before[i + shift], &a = after[i];
    ASSERT_EQ(a.Time, b.Time) << i;
    EXPECT_EQ(a.Open, b.Open) << i;
    EXPECT_EQ(a.High, b.High) << i;
    EXPECT_EQ(a.Low, b.Low) << i;
    EXPECT_EQ(a.Close, b.Close) << i;
  }
  for (size_t i = after.size() - shift; i < after.size(); ++i)
    for (double price : {after[i].Open, after[i].High, after[i].Low, after[i].Close})
      EXPECT_EQ(price, 2033.00) << "minute " << i << " repeats the last close";
  // The weekly bars' first open shows the stored rows left the seeded past as it was.
  EXPECT_EQ(again.Bars(10080).front().Open, live.Bars(10080).front().Open) << "the seeded past";
}

TEST(PasswordVerifier, MatchesItsDigestOnlyAndReadsBackWhatItWrote) {
  const std::string digest = HashPassword("8001");
  TPasswordVerifier v, other, read;
  ASSERT_TRUE(TPasswordVerifier::Make(digest, v, 1000));
  ASSERT_TRUE(TPasswordVerifier::Make(digest, other, 1000));
  // Two verifiers of the same digest differ in text.
  EXPECT_NE(v.Text(), other.Text()) << "a salt of its own";
  EXPECT_TRUE(v.Matches(digest));
  // The digest is also accepted in upper case. Empty input, another password's digest and the
  // verifier's own text are all refused.
  EXPECT_TRUE(v.Matches(UpperCase(digest)));
  for (const std::string& wrong : {std::string(), HashPassword("8002"), v.Text()})
    EXPECT_FALSE(v.Matches(wrong)) << wrong;
  ASSERT_TRUE(TPasswordVerifier::Parse(v.Text(), read));
  EXPECT_EQ(read.Text(), v.Text());
  EXPECT_EQ(read.Iterations(), 1000);
  EXPECT_TRUE(read.Matches(digest));
  // Damage is refused, never trusted or run for ever.
  const std::string text = v.Text();
  // text.substr(19) is everything after "pbkdf2-sha256$1000$", which is 19 characters. The cases
  // cover empty text, a bare digest, another scheme, cut and extended text, iterations of 0, too
  // many or negative, and "zz" in place of the first two characters after the iterations.
  for (const std::string& bad :
       {std::string(), digest, "md5$1000$" + text.substr(19), text.substr(0, text.size() - 2),
        text + "00", "pbkdf2-sha256$0$" + text.substr(19),
        "pbkdf2-sha256$99999999999$" + text.substr(19), "pbkdf2-sha256$-5$" + text.substr(19),
        "pbkdf2-sha256$1000$zz" + text.substr(21)})
    EXPECT_FALSE(TPasswordVerifier::Parse(bad, read)) << bad;
}

TEST(PriceEngine, SeededWalkWithSpreadHighLowAndDirection) {
  // Two engines with the same arguments, stepped with the same times, must give identical bids.
  // The spread must be within half a unit of SpreadPips × DUnit, the bid rounded to Digit
  // decimals, and the bid inside Low and High.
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
  // A lower-case symbol is still found.
  ASSERT_TRUE(a.Quote("eurusd", before));
  ASSERT_TRUE(a.Shock("EURUSD", 25, t + 100, after));
  // 25 pips up moves EURUSD's bid by about 0.0025 and sets Direction to 1. 50 pips down gives 0,
  // and an unknown symbol gives false.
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
  // Every simulated product gets a quote at its start price plus spread. OnPush is set only
  // afterwards, so these ticks' pushes are not counted.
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
  // A market order for 1 of EURUSD.
  order.stype = "MO";
  TCustomerItem login;
  login.CustId = "8001";
  login.password = HashPassword("8001");
  // Gold at a tenth of its price puts the account far below its stop-out level.
  TTickRecord crash;
  crash.Symbol = "XAUUSD";
  crash.Time = now + 1;
  // Gold at a tenth of the book's current bid.
  crash.Bid = book.Products().FindItem("XAUUSD")->Bid / 10;
  crash.Ask = crash.Bid + 0.5;

  // While writes are refused, the mail is kept back, the order is refused with kTradeError, and
  // the log-in gives kSystemError and leaves `in` null. The crash tick pushes nothing and changes
  // neither positions nor balance.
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
  // One second later, so the same crash price arrives as a newer tick.
  crash.Time += 1;
  book.ApplyTick(crash);
  EXPECT_LT(account.Positions.Count(), positions);
  EXPECT_FALSE(pushes.empty());
  // The log-in now succeeds, and the mail is handed out once, then empty.
  EXPECT_EQ(book.Login(login, "127.0.0.1", in), 0);
  EXPECT_NE(book.TakeUnsentMails(account), "");
  EXPECT_EQ(book.TakeUnsentMails(account), "") << "handed out once";
}

}  // namespace
