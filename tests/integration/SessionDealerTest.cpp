// The session core against a real corvanta-dealer: a pushed tick reaches
// independent listeners with the figures already recalculated, and a
// listener that goes mid-stream is never called again.
#include <QObject>

#include <vector>

#include "CoreDealerFixture.h"
#include "support/WaitUntil.h"

namespace {

struct TFigures {
  double Equity, usedMrg, usblMrg, MTMpl, Netpl;
  bool operator==(const TFigures&) const = default;
};

TFigures FiguresOf(const TCustomerItem& c) {
  return {c.Equity, c.usedMrg, c.usblMrg, c.MTMpl, c.Netpl};
}

// A view as the windows have one: it hears the ticks that moved a position
// and reads the account's figures then.
struct TFiguresView : QObject {
  std::vector<TFigures> seen;
  TFiguresView(TTradingSession& session, const TCustomerItem& customer) {
    connect(&session, &TTradingSession::tickApplied, this,
            [this, &customer](const TTickRecord&, bool moved) {
              if (moved) seen.push_back(FiguresOf(customer));
            });
  }
};

TEST_F(TCoreDealerFixture, ATickReachesEveryListenerWithTheFiguresRecalculated) {
  LoginAndLoad();
  ASSERT_GE(dm->Bills->Count(), 1);
  TTradingSession& session = *dm->Session;
  TFiguresView first(session, *dm->Customer), second(session, *dm->Customer);
  // After both, the figures computed afresh from the same lists.
  std::vector<TFigures> fresh;
  QObject check;
  QObject::connect(&session, &TTradingSession::tickApplied, &check,
                   [&](const TTickRecord&, bool moved) {
                     if (!moved) return;
                     TCustomerItem copy;
                     copy.Assign(*dm->Customer);
                     copy.Positions = dm->Bills.get();
                     copy.PendingOrders = dm->PendBills.get();
                     copy.UsePendingMargin = dm->Customer->UsePendingMargin;
                     copy.Recalc(false);
                     fresh.push_back(FiguresOf(copy));
                   });
  StartPrices();
  ASSERT_TRUE(WaitUntil([&] { return first.seen.size() >= 8; }, 15000));
  EXPECT_EQ(first.seen, second.seen);
  EXPECT_EQ(first.seen, fresh);
  bool moved = false;
  for (const TFigures& f : first.seen) moved |= !(f == first.seen.front());
  EXPECT_TRUE(moved) << "the prices moved the figures";
}

TEST_F(TCoreDealerFixture, AListenerGoneMidStreamIsNeverCalledAgain) {
  LoginAndLoad();
  TTradingSession& session = *dm->Session;
  int ticks = 0, doomedCalls = 0;
  QObject killer;
  auto* doomed = new QObject;
  // The killer runs first and deletes the other while a tick is being announced.
  QObject::connect(&session, &TTradingSession::tickApplied, &killer, [&] {
    ++ticks;
    if (doomed && doomedCalls == 3) {
      delete doomed;
      doomed = nullptr;
    }
  });
  QObject::connect(&session, &TTradingSession::tickApplied, doomed, [&] { ++doomedCalls; });
  StartPrices();
  ASSERT_TRUE(WaitUntil([&] { return doomed == nullptr; }, 15000));
  const int gone = ticks;
  ASSERT_TRUE(WaitUntil([&] { return ticks >= gone + 5; }, 15000));
  EXPECT_EQ(doomedCalls, 3);
}

}  // namespace
